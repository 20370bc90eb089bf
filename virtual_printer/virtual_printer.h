// The virtual printer: listens on a network port as a label printer's raw port does, takes
// every connection as one job, stores the job's bytes as they arrive and draws its labels
// while they arrive, and shows the jobs in a web view. Everything received is untrusted: a
// job that breaches a limit is cut off, kept and marked, and no job stops the server.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pictures/job_file_preview.h"
#include "platform/message.h"
#include "platform/text/monoface.h"
#include "virtual_printer/job_store.h"
#include "virtual_printer/web_view.h"

namespace quern {

// "[ADDRESS:]PORT": "9100", "0.0.0.0:9100", "[::1]:9100", "localhost:9100"; port 0 takes any
// free port. Nullopt when it does not read.
std::optional<NetAddress> ParseNetAddress(std::string_view text, std::string_view defaultHost);

struct VirtualPrinterOptions {
    NetAddress jobs{"127.0.0.1", 9100};
    NetAddress web{"127.0.0.1", 8631};
    bool webView = true;
    // The folder of the jobs, and the frame and code page for jobs that do not set them.
    PreviewRequest preview;
    std::chrono::milliseconds idleTimeout{5000};
    std::chrono::milliseconds connectionTime{600000};
    std::int64_t maxJobBytes = std::int64_t{64} << 20;
    int maxConnections = 16;
    std::int64_t maxLabels = 1000;  // drawn per job
    // A job's labels are drawn until their pictures take this many bytes.
    std::int64_t maxPictureBytes = std::int64_t{256} << 20;
    int keepJobs = 1000;
    // Jobs beyond this many bytes on disk together go, oldest first (the newest stays).
    std::int64_t keepBytes = std::int64_t{4} << 30;
    // After a stop, jobs on their way have this long to arrive whole; then they are cut off.
    std::chrono::milliseconds stopGrace{5000};
    WebViewLimits webLimits;
    // Hears of troubles that no job's page can show (a job folder that cannot be made).
    std::function<void(const Message&)> reportError;
};

class VirtualPrinter {
  public:
    // Opens the job port and the web view's port; raises when either cannot be had.
    explicit VirtualPrinter(VirtualPrinterOptions options);
    ~VirtualPrinter();
    VirtualPrinter(const VirtualPrinter&) = delete;
    VirtualPrinter& operator=(const VirtualPrinter&) = delete;

    int JobPort() const { return jobPort_; }
    int WebPort() const;
    JobStore& Store() { return store_; }

    // Serves until Stop() is called or `stopFd` (a signalfd: each readable turn is one
    // signal, read off it) becomes readable; then takes no new connection, gives the jobs
    // being received the stop's grace to arrive whole, cuts off those that have not and
    // returns. A second stop or signal cuts them off at once.
    void Run(int stopFd = -1);
    // Any thread may call it.
    void Stop();
    // Connections that ended without sending a byte: counted, never kept as jobs.
    std::int64_t EmptyConnections() const { return emptyConnections_; }

    // Connections accepted and waiting for a worker, at most; more wait in the system's queue
    // of the job port.
    static constexpr std::size_t kMaxWaiting = 256;

  private:
    struct Waiting {
        int fd;
        std::string sender;
    };

    // A worker: receives the connections of the queue, one after the other, until the
    // printer closes it.
    void Work();
    // Starts the workers: as many as connections are received at once.
    void StartWorkers();
    // Closes the queue, lets the workers finish the connections in it and joins them.
    void StopWorkers();
    // Connections being received or waiting for a worker.
    std::size_t Pending();
    void Receive(int client, const std::string& sender);

    VirtualPrinterOptions options_;
    JobStore store_;
    std::unique_ptr<WebView> web_;
    int listenFd_ = -1;
    int jobPort_ = 0;
    int wakeRead_ = -1, wakeWrite_ = -1;  // readable once the printer stops
    int cutRead_ = -1, cutWrite_ = -1;    // readable once jobs on their way are cut off
    std::atomic<int> stops_{0};
    std::atomic<std::int64_t> emptyConnections_{0};
    std::unique_ptr<MonoFace> face_;  // shared by every job's drawing; none when it failed
    std::mutex queueMutex_;
    std::condition_variable queueReady_;
    std::deque<Waiting> waiting_;
    std::size_t busy_ = 0;  // connections being received
    bool closing_ = false;  // no connection joins the queue any more
    std::vector<std::thread> workers_;
};

// Serves until SIGINT or SIGTERM (read through a signalfd: the signals are blocked in every
// thread), after saying on standard output where it listens.
void ServeVirtualPrinter(const VirtualPrinterOptions& options);

}  // namespace quern
