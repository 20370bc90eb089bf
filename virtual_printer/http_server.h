// The web view's HTTP server: the library's request handling behind connections of our own,
// so that every one is bounded. A request's header must arrive whole within a deadline (not
// only each read), a client address holds a bounded number of connections, the server holds
// a bounded number in all, and its port is shared with nobody.
#pragma once

#include <httplib.h>

#include <atomic>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "virtual_printer/web_view.h"

namespace quern {

class HttpServer final : public httplib::Server {
  public:
    // Listens on host:port (port 0: any free port); raises when it cannot.
    HttpServer(const std::string& host, int port, const WebViewLimits& limits);
    ~HttpServer() override;

    int Port() const { return port_; }
    // Serves until Shutdown(); then cuts every connection off and returns.
    void Serve();
    // Any thread may call it.
    void Shutdown();

  private:
    struct Connection {
        std::thread thread;
        std::atomic<bool> done{false};
        int fd = -1;  // -1 once closed; changed under mutex_
        std::string host;
    };

    void Answer(Connection& connection);
    void Reap(bool all);

    WebViewLimits limits_;
    int listenFd_ = -1;
    int port_ = 0;
    int wakeRead_ = -1, wakeWrite_ = -1;
    std::list<Connection> connections_;  // the serving thread's own
    std::mutex mutex_;
    std::map<std::string, int> perHost_;  // open connections per client address
};

}  // namespace quern
