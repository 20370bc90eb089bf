// Printers reached directly, without a local print queue: a destination URI names the way
// (socket://, ipp://, ipps://, lpd://) and the printer, and one table of schemes says how each
// takes a job, tells its state and follows a job to its end.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message.h"
#include "platform/printsystem.h"

namespace quern {

enum class Scheme { kSocket, kIpp, kIpps, kLpd };

// A destination URI taken apart. Host names and addresses are kept as given (an IPv6 address
// without its brackets); `path` is the IPP resource ("/printers/x", "/ipp/print") or the LPD
// queue.
struct Destination {
    Scheme scheme = Scheme::kSocket;
    std::string uri;  // as given, for messages
    std::string host;
    int port = 0;
    std::string path;
    bool waitEof = false;              // socket: wait for the printer to close its side
    std::string community = "public";  // SNMP community for status
    int snmpPort = 161;
    bool snmp = true;            // ?snmp=false: do not ask the printer over SNMP
    bool snmpVersion2c = false;  // ?snmp-version=2c; else version 1
};

// Whether TEXT starts like a destination URI ("socket://", "ipp://", "ipps://", "lpd://",
// letter case aside).
bool LooksLikeDestination(std::string_view text);

// The URI taken apart, or the reason it is not one we take (in the message language).
struct ParsedDestination {
    std::optional<Destination> destination;
    std::optional<Message> mistake;  // Q030, when there is no destination
};
ParsedDestination ParseDestination(std::string_view text);

// The members of a pool: TEXT split at its commas (a comma inside brackets stays).
std::vector<std::string> SplitPool(std::string_view text);

// "30", "0.5": seconds of a time-out, for messages.
std::string SecondsText(std::chrono::milliseconds time);

// The part "incomplete" of a message on a job cut off after BYTES of it went to the printer
// (empty when none did).
MessagePart IncompletePart(std::uint64_t bytes);

// How long a status question may take where it only helps to choose (a pool's next
// printer, a job's end over SNMP): a printer without an agent must not hold the run up.
inline constexpr std::chrono::milliseconds kStatusPatience{3000};

// What a run asks of the printers it reaches directly.
struct DirectOptions {
    std::chrono::milliseconds timeout{30000};  // connecting, and every read or write
    std::string title;                         // the job's name; empty: the program's
    std::string user;                          // who sends it (LPD); empty: the login name
};

// A printer's state and the conditions it reports, each named by its printer-state-reasons
// keyword ("media-empty", "door-open", ...) with the printer's own words where it gives any.
struct PrinterCondition {
    std::string keyword;
    std::string text;
};
struct PrinterStatus {
    std::string state;  // "idle", "processing", "stopped", "unknown"
    std::vector<PrinterCondition> conditions;
    // Ready to print: not stopped, and no condition that stops printing.
    bool Ready() const;
};
// Whether a printer-state-reasons keyword (its -error / -warning / -report suffix aside) stops
// printing. "none" and warnings or reports do not.
bool ConditionStopsPrinting(std::string_view keyword);

// How a job ended, as far as the printer tells.
enum class JobEnd { kCompleted, kAborted, kCancelled, kTimedOut };

// A job on its way to a destination. Bytes go in order; Finish hands the end over and
// raises when the printer did not take it. Destroyed unfinished, the job is abandoned: the
// connection is broken off (reset) before the end, so that the printer cannot take it for a
// whole job.
class DirectJob : public JobSink {
  public:
    // Once part of the job may print (bytes on a raw port or in an IPP request the printer did
    // not refuse, an LPD control file on its way), a failure can no longer be taken back: a
    // pool does not send the job elsewhere then.
    virtual bool Delivering() const = 0;
    // How many bytes of the job reached the printer's connection.
    virtual std::uint64_t BytesDelivered() const = 0;
    // The printer's own number for the job ("12"), when it gives one; "" otherwise.
    virtual std::string JobName() const { return {}; }
    // After Finish: follows the job until it ended or DEADLINE.
    virtual JobEnd Wait(std::chrono::steady_clock::time_point deadline) = 0;
};

// Opens a job to the destination: connects, and raises with a message naming the destination
// when it cannot.
std::unique_ptr<DirectJob> StartDirectJob(const Destination& dest, const DirectOptions& options);

// Asks the destination how it is; nullopt when it has no way to tell (a socket printer with
// SNMP turned off). Raises when asking fails.
std::optional<PrinterStatus> QueryStatus(const Destination& dest, const DirectOptions& options);

}  // namespace quern
