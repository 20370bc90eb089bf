// A client of the print service's JSON API for the tests that drive it from outside: one
// connection (kept alive), a time-out on every request, answers with their status and JSON.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace quern::test {

struct Answer {
    int status = 0;  // 0: no answer (refused, cut off, timed out)
    std::string body;
    nlohmann::json Json() const {
        return nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    }
};

// Not shared between threads: each thread makes its own.
class ServiceClient {
  public:
    explicit ServiceClient(int port, std::string token = "", std::string host = "127.0.0.1")
        : client_(host, port), token_(std::move(token)) {
        client_.set_connection_timeout(5, 0);
        client_.set_read_timeout(30, 0);
        client_.set_write_timeout(30, 0);
        client_.set_keep_alive(true);
    }

    Answer Get(const std::string& path) { return Take(client_.Get(path.c_str(), Headers({}))); }
    Answer Post(const std::string& path, const nlohmann::json& body,
                const std::vector<std::pair<std::string, std::string>>& headers = {}) {
        return Take(client_.Post(path.c_str(), Headers(headers), body.dump(), "application/json"));
    }
    // The job once it is in one of STATES; none when it is not within WAIT.
    std::optional<nlohmann::json> WaitFor(std::int64_t id, const std::vector<std::string>& states,
                                          std::chrono::milliseconds wait) {
        const auto until = std::chrono::steady_clock::now() + wait;
        do {
            const Answer a = Get("/v1/jobs/" + std::to_string(id));
            if (a.status == 200) {
                nlohmann::json job = a.Json();
                for (const std::string& s : states) {
                    if (job.value("state", "") == s)
                        return job;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < until);
        return std::nullopt;
    }

  private:
    httplib::Headers Headers(const std::vector<std::pair<std::string, std::string>>& more) const {
        httplib::Headers h(more.begin(), more.end());
        if (!token_.empty())
            h.emplace("Authorization", "Bearer " + token_);
        return h;
    }
    static Answer Take(const httplib::Result& r) {
        Answer a;
        if (!r)
            return a;
        a.status = r->status;
        a.body = r->body;
        return a;
    }

    httplib::Client client_;
    std::string token_;
};

}  // namespace quern::test
