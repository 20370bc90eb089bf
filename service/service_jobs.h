// The service's jobs as the API shows them and as their orders are kept: a job as JSON, the
// options of an order, times in RFC 3339, and the fingerprint of a request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/message.h"
#include "service/service_runs.h"
#include "service/store/service_store.h"

namespace quern {

// Milliseconds since the epoch, now.
std::int64_t NowMillis();
// "2027-01-03T10:00:00.250Z".
std::string Rfc3339(std::int64_t millis);
// An RFC 3339 time ("2027-01-03T10:00:00Z", "...T10:00:00.5+01:00") as milliseconds; none when
// it does not read.
std::optional<std::int64_t> ParseRfc3339(std::string_view text);

// The job as GET /v1/jobs/{id} gives it, its error in LANGUAGE.
nlohmann::json JobJson(const ServiceJob& job, Language language);

// A job's error as the store keeps it: its code, its text in the service's language and its
// parts, so that a reader gets it in their own language.
std::string StoredErrorText(const Message& error);
// A kept error as the API gives it, {"code", "message"}: the message made in LANGUAGE from
// its parts, or the text kept with it where there are none (an error of an older version);
// null when STORED is no error.
nlohmann::json ErrorJson(const std::string& stored, Language language);

// The options of an order, as the store keeps them (JobOrder::options), and back.
std::string OptionsText(const JobRunOptions& options);
JobRunOptions OptionsOf(const std::string& text);

// A digest of BYTES (hex), to tell two requests apart.
std::string Fingerprint(std::string_view bytes);

}  // namespace quern
