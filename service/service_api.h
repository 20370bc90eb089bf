// The service's HTTP API (/v1/...), its metrics (/metrics) and the routes of its pages, on one
// server. Every answer of the API is JSON; an error is {"error": {"code", "message"}} with
// its HTTP status.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <httplib.h>

#include "service/service_runs.h"
#include "service/service_settings.h"
#include "service/service_workers.h"
#include "service/store/service_store.h"

namespace quern {

// The OpenAPI 3 document of the API (service/openapi.json, built in).
std::string_view OpenApiDocument();

// Whether A and B are the same secret, in a time that does not depend on where they differ.
bool SameSecret(std::string_view a, std::string_view b);

// What the routes work with; all of it outlives the server.
struct ServiceParts {
    const ServiceSettings& settings;
    ServiceStore& store;
    ServiceRuns& runs;
    ServiceWorkers& workers;
    JobTimes& times;
    std::string instance;
    std::string database;  // "sqlite" or "postgresql"
};

class ServiceApi {
  public:
    explicit ServiceApi(ServiceParts parts) : parts_(std::move(parts)) {}
    ServiceApi(const ServiceApi&) = delete;
    ServiceApi& operator=(const ServiceApi&) = delete;

    // Puts every route and guard on SERVER.
    void Install(httplib::Server& server);

    // Label pictures drawn at once; more wait their turn, then are refused with 503.
    static constexpr int kPreviewsAtOnce = 2;

  private:
    struct Status {
        std::chrono::steady_clock::time_point at;
        std::optional<PrinterStatus> status;
    };

    void PostJob(const httplib::Request& req, httplib::Response& res);
    void GetJob(const httplib::Request& req, httplib::Response& res);
    void ListJobs(const httplib::Request& req, httplib::Response& res);
    void Cancel(const httplib::Request& req, httplib::Response& res);
    void Reprint(const httplib::Request& req, httplib::Response& res);
    void Resolve(const httplib::Request& req, httplib::Response& res);
    void LabelPicture(const httplib::Request& req, httplib::Response& res);
    void Printers(const httplib::Request& req, httplib::Response& res);
    void Health(const httplib::Request& req, httplib::Response& res);
    void Metrics(const httplib::Request& req, httplib::Response& res);
    void Pages(httplib::Server& server);

    // The job with the id of the path, or a 404 raised.
    ServiceJob JobOfPath(const httplib::Request& req);
    // Adds ORDER (checked) and answers 202, or 409 for a key used with another request.
    void Accept(JobOrder order, httplib::Response& res);
    std::optional<PrinterStatus> StatusOf(const ServicePrinter& printer);
    // Whether the request brings the token: as a bearer, or (COOKIE) in the pages' cookie.
    bool Authorized(const httplib::Request& req, bool cookieToo, bool* byCookie = nullptr) const;

    ServiceParts parts_;
    std::mutex previewMutex_;
    std::condition_variable previewFree_;
    int previews_ = 0;  // pictures being drawn, under previewMutex_
    std::mutex statusMutex_;
    std::map<std::string, Status> statuses_;
};

}  // namespace quern
