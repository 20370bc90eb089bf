/*
 * Takes a destination URI apart, refuses what does not fit its scheme, and hands job starts and
 * status questions to that scheme's functions. The table kSchemes ties this together:
 * ParseDestination finds a row by the URI's prefix and takes the default port from it, and
 * StartDirectJob and QueryStatus find the row again from the URI kept in the Destination. Parsing
 * first cuts the text up, then checks host, port, path and settings in that order, and ends at the
 * first mistake with a message. The remaining functions split a pool into members and judge from
 * condition keywords whether a printer can print.
 */
#include "printers/destination.h"

#include <algorithm>
#include <charconv>

#include "printers/schemes.h"

namespace quern {

namespace {

struct SchemeRow {
    const char* prefix;
    Scheme scheme;
    int defaultPort;
    std::unique_ptr<DirectJob> (*start)(const Destination&, const DirectOptions&);
    std::optional<PrinterStatus> (*status)(const Destination&, const DirectOptions&);
};

// Every way to reach a printer directly, one row each.
constexpr SchemeRow kSchemes[] = {
    {"socket://", Scheme::kSocket, 9100, &StartSocketJob, &SnmpStatus},
    {"ipp://", Scheme::kIpp, 631, &StartIppJob, &IppStatus},
    {"ipps://", Scheme::kIpps, 631, &StartIppJob, &IppStatus},
    {"lpd://", Scheme::kLpd, 515, &StartLpdJob, &SnmpStatus},
};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
           });
}

// The pointer leads into the constant table and stays valid for the whole run; null means that no
// scheme matches.
const SchemeRow* SchemeOf(std::string_view text) {
    for (const SchemeRow& row : kSchemes) {
        if (StartsWithNoCase(text, row.prefix))
            return &row;
    }
    return nullptr;
}

// Printable ASCII without blanks: what a host, a path or a query may hold. A control byte,
// a blank or a byte above 0x7E could split a request line or a header the URI goes into.
bool Plain(std::string_view text) {
    // Bytes above 0x7F fail whether char is signed (they are negative) or unsigned (they are too
    // large). Empty text passes.
    return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

// The whole text must be a decimal number from 1 to 65535. "80x" fails because characters are left
// over, "70000" because of the range, and empty text because from_chars finds no digits.
std::optional<int> PortNumber(std::string_view text) {
    int port = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// The reason is a message of its own, nested in Q030.
ParsedDestination Mistake(std::string_view uri, MessageId why) {
    return {std::nullopt, Message("Q030", {{"uri", uri}, {"reason", Message(why)}})};
}

}  // namespace

MessagePart IncompletePart(std::uint64_t bytes) {
    if (bytes == 0)
        return {"incomplete", ""};
    return {"incomplete", Message("job-incomplete", {{"bytes", std::to_string(bytes)}})};
}

bool LooksLikeDestination(std::string_view text) {
    return SchemeOf(text) != nullptr;
}

ParsedDestination ParseDestination(std::string_view text) {
    const SchemeRow* row = SchemeOf(text);
    if (row == nullptr)
        return Mistake(text, "uri-scheme");
    if (!Plain(text))
        return Mistake(text, "uri-blank");
    Destination d;
    d.scheme = row->scheme;
    d.uri = std::string(text);
    d.port = row->defaultPort;
    std::string_view rest = text.substr(std::string_view(row->prefix).size());
    std::string_view query;
    // The query goes first, so that a "/" inside a setting's value is not taken for the start of
    // the path. For example, "host:8631/ipp/print?snmp=false" gives the query "snmp=false", the
    // authority "host:8631" and the path "/ipp/print".
    if (const std::size_t q = rest.find('?'); q != std::string_view::npos) {
        query = rest.substr(q + 1);
        rest = rest.substr(0, q);
    }
    std::string_view authority = rest.substr(0, rest.find('/'));
    const std::string_view path =
        authority.size() < rest.size() ? rest.substr(authority.size()) : std::string_view();
    if (authority.find('@') != std::string_view::npos)
        return Mistake(text, "uri-user");
    std::string_view port;
    // Brackets must be handled before any search for a port, because the colons inside them belong
    // to the IPv6 address.
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos || close == 1)
            return Mistake(text, "uri-host");
        d.host = std::string(authority.substr(1, close - 1));
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && !after.starts_with(':'))
            return Mistake(text, "uri-host");
        // An empty port means that none was given and the scheme's default stays, so a lone ":"
        // has to be refused separately.
        port = after.empty() ? after : after.substr(1);
        if (after == ":")
            return Mistake(text, "uri-port");
    } else {
        // The first colon ends the host. An IPv6 address without brackets is therefore refused:
        // "a::1" gives the host "a" and the port ":1", which is no number.
        const std::size_t colon = authority.find(':');
        d.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            port = authority.substr(colon + 1);
            if (port.empty())
                return Mistake(text, "uri-port");
        }
        if (d.host.find_first_of("[]") != std::string::npos)
            return Mistake(text, "uri-host");
    }
    if (d.host.empty())
        return Mistake(text, "uri-host");
    if (!port.empty()) {
        const auto number = PortNumber(port);
        if (!number)
            return Mistake(text, "uri-port");
        d.port = *number;
    }
    // Each scheme has its own rule for the path: a socket has none, IPP needs one and keeps its
    // leading slash, and LPD needs a single name and drops the slash. "/labels" becomes the queue
    // "labels", while "/a/b" is refused.
    switch (d.scheme) {
        case Scheme::kSocket:
            if (!path.empty() && path != "/")
                return Mistake(text, "uri-socket-path");
            break;
        case Scheme::kIpp:
        case Scheme::kIpps:
            if (path.empty() || path == "/")
                return Mistake(text, "uri-ipp-path");
            d.path = std::string(path);
            break;
        case Scheme::kLpd:
            // The queue goes into the LPD commands as it is: a name of printable bytes.
            if (path.size() < 2 || path.find('/', 1) != std::string_view::npos)
                return Mistake(text, "uri-lpd-queue");
            d.path = std::string(path.substr(1));
            break;
    }
    // Takes one "key=value" pair off the front in each pass. A repeated key overwrites the earlier
    // value, and an unknown key, a bad value or an empty pair, as in "&&", refuses the whole URI.
    // Values are used as written, without percent-decoding.
    while (!query.empty()) {
        const std::string_view pair = query.substr(0, query.find('&'));
        query = pair.size() < query.size() ? query.substr(pair.size() + 1) : std::string_view();
        const std::size_t eq = pair.find('=');
        const std::string_view key = pair.substr(0, eq);
        // A key without "=" gets an empty value, which none of the settings below accepts.
        const std::string_view value =
            eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
        const auto isBool = [&] { return value == "true" || value == "false"; };
        if (key == "waiteof" && d.scheme == Scheme::kSocket && isBool()) {
            d.waitEof = value == "true";
        } else if (key == "snmp" && isBool()) {
            d.snmp = value == "true";
        } else if (key == "community" && !value.empty() && value.size() <= 255) {
            d.community = std::string(value);
        } else if (key == "snmp-version" && (value == "1" || value == "2c")) {
            d.snmpVersion2c = value == "2c";
        } else if (key == "snmp-port" && PortNumber(value)) {
            d.snmpPort = *PortNumber(value);
        } else {
            return Mistake(text, "uri-setting");
        }
    }
    return {std::move(d), {}};
}

// Brackets stay in the members and nothing is trimmed: "[x,y],z" gives "[x,y]" and "z". Empty
// members are kept, so "a,,b" gives three and empty text gives one.
std::vector<std::string> SplitPool(std::string_view text) {
    std::vector<std::string> members;
    std::string member;
    int depth = 0;
    for (const char c : text) {
        if (c == '[')
            ++depth;
        else if (c == ']' && depth > 0)
            --depth;
        if (c == ',' && depth == 0) {
            members.push_back(std::move(member));
            // A moved-from string has an unspecified value, so it is cleared before the next
            // member is gathered.
            member.clear();
        } else {
            member += c;
        }
    }
    members.push_back(std::move(member));
    return members;
}

// DEST must come from ParseDestination: the row is looked up by its URI and used at once, so the
// URI has to start with a known prefix.
std::unique_ptr<DirectJob> StartDirectJob(const Destination& dest, const DirectOptions& options) {
    return SchemeOf(dest.uri)->start(dest, options);
}

std::optional<PrinterStatus> QueryStatus(const Destination& dest, const DirectOptions& options) {
    return SchemeOf(dest.uri)->status(dest, options);
}

bool ConditionStopsPrinting(std::string_view keyword) {
    if (keyword.ends_with("-report") || keyword.ends_with("-warning") || keyword == "none")
        return false;
    // "media-jam-error" is looked up as "media-jam" and stops printing; "media-jam-warning" has
    // already returned false above.
    if (keyword.ends_with("-error"))
        keyword.remove_suffix(6);
    // The conditions that keep a printer from printing; others (a low supply, an opened
    // cover the printer does not mind, an unknown keyword) leave it ready.
    constexpr std::string_view kStopping[] = {
        "media-empty",
        "media-jam",
        "media-needed",
        "marker-supply-empty",
        "door-open",
        "cover-open",
        "interlock-open",
        "offline",
        "paused",
        "shutdown",
        "stopped",
        "toner-empty",
        "input-tray-missing",
        "output-area-full",
        "marker-waste-full",
    };
    return std::find(std::begin(kStopping), std::end(kStopping), keyword) != std::end(kStopping);
}

// Only "stopped" counts against the printer here, so a state of "unknown" with no conditions is
// ready.
bool PrinterStatus::Ready() const {
    if (state == "stopped")
        return false;
    return std::none_of(conditions.begin(), conditions.end(), [](const PrinterCondition& c) {
        return ConditionStopsPrinting(c.keyword);
    });
}

}  // namespace quern
