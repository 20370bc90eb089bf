// The virtual printer's web view: a page with the newest jobs first and their labels, a page
// per job, the job's bytes and a PDF of its labels, and a JSON API beside them
// (/api/jobs, /api/jobs/N). Every text that comes from a job reaches the browser as text,
// never as markup.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <chrono>

#include "platform/message.h"

namespace quern {

class JobStore;
class HttpServer;
struct StoredJob;

struct NetAddress {
    std::string host;
    int port = 0;
};

// Bounds of the web view's connections.
struct WebViewLimits {
    // A request's header (and body) must arrive whole within this time.
    std::chrono::milliseconds headerTime{10000};
    int connectionsPerAddress = 8;
    int maxConnections = 64;
    // Bytes a request may bring, header and body together.
    std::size_t maxRequestBytes = (std::size_t{64} << 10) + (std::size_t{64} << 10);
};

// The job's entry in the list of jobs (/api/jobs), JSON text.
std::string JobSummaryText(const StoredJob& job, Language language);

// "localhost", "::1" or an IPv4 literal 127.x.y.z.
bool IsLoopbackName(std::string_view name);

// Whether a request whose Host header is `host` may be answered by a web view bound to
// `boundHost`. A view on a loopback address answers only to loopback names (localhost,
// 127.0.0.1, [::1], with any port), so that a web page elsewhere cannot reach it under a name
// of its own that resolves to this machine (DNS rebinding). A view bound to another address on
// purpose answers every name.
bool HostAllowed(std::string_view host, std::string_view boundHost);

// The job page, with every text from the job escaped.
std::optional<std::string> JobPageHtml(const JobStore& store, std::int64_t number,
                                       Language language = ProcessLanguage());

class WebView {
  public:
    // Binds the address (port 0: any free port); raises when it cannot.
    WebView(const JobStore& store, const NetAddress& address, const WebViewLimits& limits = {});
    ~WebView();
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    int Port() const;
    void Start();
    void Stop();

  private:
    std::unique_ptr<HttpServer> server_;
    std::thread thread_;
    // PDF documents being sent; shared with the answers that outlive a request's handler.
    std::shared_ptr<std::atomic<int>> pdfBuilds_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace quern
