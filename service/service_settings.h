// The settings of `quern serve`: a configuration file of `key = value` lines and the options of
// the command line, which win over the file. Every setting is checked here, before the service
// opens anything.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "virtual_printer/web_view.h"

namespace quern {

// A printer the service drives: its name in the API and where its jobs go (a print queue,
// socket://, ipp://, ipps://, lpd://, or file:PATH, a file each job is appended to).
// A DEST of "site:SITE" names a printer that the instance at that site drives: this instance
// takes and queues its jobs (the queue is shared through the database) but never prints them.
struct ServicePrinter {
    std::string name;
    std::string destination;
    std::string site;  // not empty: driven by the instance at this site, not here

    bool DrivenHere() const { return site.empty(); }
};

struct ServiceSettings {
    NetAddress listen{"127.0.0.1", 8631};
    std::string layouts = "./layouts";
    std::vector<ServicePrinter> printers;
    std::string database;  // empty: a SQLite file in stateDir
    std::string stateDir = "./quern-state";
    std::string token;     // empty: none (only on a loopback address)
    std::string instance;  // empty: the host's name and the process's number
    std::int64_t maxBody = std::int64_t{16} << 20;
};

// The most bytes of a client's Idempotency-Key, and of a layout's or printer's name.
inline constexpr std::size_t kMaxIdempotencyKey = 200;
inline constexpr std::size_t kMaxNameBytes = 200;

// Whether NAME may name a layout or a printer: not empty, at most kMaxNameBytes, without '/',
// '\\', NUL, control characters or "..", and not starting with '.'.
bool IsSafeName(std::string_view name);

// The settings of ARGS (the arguments after `serve`), with the file of --config read first and
// ENVTOKEN ($QUERN_TOKEN, may be null) as the token when neither gives one. Raises a
// QuernError for a mistake: an unknown option, a value that does not read, a file that cannot
// be read, a non-loopback address without a token.
ServiceSettings ReadServiceSettings(const std::vector<std::string>& args, const char* envToken);

// The usage text of `quern serve --help`.
std::string ServeUsageText();

// "NAME=DEST" taken apart; raises when it is not that.
ServicePrinter ParsePrinterSetting(std::string_view text);

}  // namespace quern
