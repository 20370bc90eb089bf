// The virtual printer's web view: a page with the newest jobs first and their labels, a page
// per job, the job's bytes and a PDF of its labels, and a JSON API beside them
// (/api/jobs, /api/jobs/N). Every text that comes from a job reaches the browser as text,
// never as markup.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace quern {

class JobStore;
struct NetAddress;

// The job page, with every text from the job escaped.
std::optional<std::string> JobPageHtml(const JobStore& store, std::int64_t number);

class WebView {
  public:
    // Binds the address (port 0: any free port); raises when it cannot.
    WebView(const JobStore& store, const NetAddress& address);
    ~WebView();
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    int Port() const { return port_; }
    void Start();
    void Stop();

  private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace quern
