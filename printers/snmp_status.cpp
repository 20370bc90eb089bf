// A printer's state over SNMP (v1, or v2c with ?snmp-version=2c), from the standard Host
// Resources and Printer MIBs: hrPrinterStatus and hrPrinterDetectedErrorState of the first
// device, the alert table for the printer's own words, and the supplies and input tables
// where the printer has them. Net-SNMP's single-session API keeps everything in the session.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "platform/error.h"
#include "platform/messages.h"
#include "printers/schemes.h"

namespace quern {

namespace {

using Oid = std::vector<oid>;

// The OIDs asked for (RFC 2790, RFC 3805).
const Oid kHrDeviceStatus = {1, 3, 6, 1, 2, 1, 25, 3, 2, 1, 5, 1};
// A plain GET reads the three hr values, since their OIDs end in the device index 1.
const Oid kHrPrinterStatus = {1, 3, 6, 1, 2, 1, 25, 3, 5, 1, 1, 1};
const Oid kHrPrinterDetectedErrorState = {1, 3, 6, 1, 2, 1, 25, 3, 5, 1, 2, 1};
// From here on the OIDs stop at the column: Column walks the rows below each, and what follows the
// column in a returned name is the row's index.
const Oid kPrtAlertCode = {1, 3, 6, 1, 2, 1, 43, 18, 1, 1, 7};
const Oid kPrtAlertDescription = {1, 3, 6, 1, 2, 1, 43, 18, 1, 1, 8};
const Oid kPrtMarkerSuppliesDescription = {1, 3, 6, 1, 2, 1, 43, 11, 1, 1, 6};
const Oid kPrtMarkerSuppliesLevel = {1, 3, 6, 1, 2, 1, 43, 11, 1, 1, 9};
const Oid kPrtInputCurrentLevel = {1, 3, 6, 1, 2, 1, 43, 8, 2, 1, 10};
const Oid kPrtInputDescription = {1, 3, 6, 1, 2, 1, 43, 8, 2, 1, 18};

// The rows of a table looked at, at most: a printer has a handful.
constexpr int kMaxRows = 64;

// hrPrinterDetectedErrorState: bit 0 is the high bit of the first byte.
struct ErrorBit {
    int bit;
    const char* keyword;
};
// Two bits may share a keyword, as 1 and 13 do; AddCondition then keeps one condition for both.
constexpr ErrorBit kErrorBits[] = {
    {0, "media-low"},
    {1, "media-empty"},
    {2, "marker-supply-low"},
    {3, "marker-supply-empty"},
    {4, "door-open"},
    {5, "media-jam"},
    {6, "offline"},
    {7, "service-requested-warning"},
    {8, "input-tray-missing"},
    {9, "output-tray-missing"},
    {10, "marker-supply-missing"},
    {11, "output-area-almost-full"},
    {12, "output-area-full"},
    {13, "media-empty"},  // inputTrayEmpty
    {14, "maintenance-overdue-warning"},
};

// prtAlertCode values whose alert describes one of those conditions.
struct AlertCode {
    long code;
    const char* keyword;
};
// A code not listed here adds no condition, so its alert text is not shown either.
constexpr AlertCode kAlertCodes[] = {
    {3, "door-open"},               // coverOpen
    {5, "door-open"},               // interlockOpen
    {501, "door-open"},             // doorOpen
    {8, "media-jam"},               // jam
    {807, "media-low"},             // inputMediaSupplyLow
    {808, "media-empty"},           // inputMediaSupplyEmpty
    {1101, "marker-supply-empty"},  // markerTonerEmpty
    {1102, "marker-supply-empty"},  // markerInkEmpty
    {1103, "marker-supply-empty"},  // markerPrintRibbonEmpty
    {1104, "marker-supply-low"},    // markerTonerAlmostEmpty
    {1105, "marker-supply-low"},    // markerInkAlmostEmpty
    {1106, "marker-supply-low"},    // markerPrintRibbonAlmostEmpty
};

// A text of the printer: printable bytes only, at most 255.
std::string PrinterText(const netsnmp_variable_list& v) {
    std::string text;
    if (v.type != ASN_OCTET_STR)
        return text;
    // Control bytes become blanks, so a text with line breaks stays on one line; bytes from 0x80
    // up pass unchanged, which keeps UTF-8 letters whole unless the limit cuts one.
    for (std::size_t i = 0; i < v.val_len && text.size() < 255; ++i) {
        const auto byte = v.val.string[i];
        text += byte < 0x20 || byte == 0x7F ? ' ' : static_cast<char>(byte);
    }
    // A text of nothing but blanks ends up empty, and AddCondition then lets a later text take its
    // place.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// One SNMP session and the store behind the values it hands out. Get and Column both send through
// Ask and return copies whose pointers lead into texts_ and numbers_, so a value must not be used
// after its session is gone. Copying the session is forbidden because two objects would close the
// same handle.
class SnmpSession {
  public:
    SnmpSession(const Destination& dest, const DirectOptions& options) : dest_(dest.uri) {
        netsnmp_session settings;
        // Fills in the library's defaults and so has to come before the fields set below.
        snmp_sess_init(&settings);
        // A colon in the host can only be an IPv6 literal here. The brackets keep its colons apart
        // from the one before the port; a host "printer" with port 161 gives "udp:printer:161".
        const bool v6 = dest.host.find(':') != std::string::npos;
        peer_ = (v6 ? "udp6:[" + dest.host + "]" : "udp:" + dest.host) + ":" +
                std::to_string(dest.snmpPort);
        settings.peername = peer_.data();
        settings.version = dest.snmpVersion2c ? SNMP_VERSION_2c : SNMP_VERSION_1;
        settings.community = reinterpret_cast<u_char*>(const_cast<char*>(dest.community.data()));
        settings.community_len = dest.community.size();
        // The time-out is for the whole question: one try and one more, each half of it.
        settings.retries = 1;
        // Net-SNMP counts in microseconds: a time-out of 5000 ms becomes 2500000 for each of the
        // two tries, 5 seconds together.
        settings.timeout = static_cast<long>(options.timeout.count()) * 1000 / 2;
        session_ = snmp_sess_open(&settings);
        // Throwing here skips the destructor, so snmp_sess_close is not called with a null
        // session.
        if (session_ == nullptr)
            throw QuernError("Q517", {{"printer", dest_}, {"reason", "SNMP " + peer_}});
    }
    ~SnmpSession() { snmp_sess_close(session_); }
    SnmpSession(const SnmpSession&) = delete;
    SnmpSession& operator=(const SnmpSession&) = delete;

    // The values of OIDS (nullopt where the printer has none); raises when the printer does
    // not answer.
    std::vector<std::optional<netsnmp_variable_list>> Get(const std::vector<Oid>& oids) {
        netsnmp_pdu* request = snmp_pdu_create(SNMP_MSG_GET);
        for (const Oid& o : oids)
            snmp_add_null_var(request, o.data(), o.size());
        netsnmp_pdu* response = Ask(request);
        std::vector<std::optional<netsnmp_variable_list>> values(oids.size());
        // An error status stands for the whole response, and then each value stays nullopt. Under
        // v2c a single missing value is marked by its type instead, and the others are still
        // taken.
        if (response->errstat == SNMP_ERR_NOERROR) {
            std::size_t i = 0;
            // Values are matched to OIDS by position, as a response keeps the order of its
            // request; the bound on i guards against a response with more variables than were
            // asked for.
            for (netsnmp_variable_list* v = response->variables; v != nullptr && i < oids.size();
                 v = v->next_variable, ++i) {
                if (v->type != SNMP_NOSUCHOBJECT && v->type != SNMP_NOSUCHINSTANCE &&
                    v->type != SNMP_ENDOFMIBVIEW)
                    values[i] = Copy(*v);
            }
        }
        snmp_free_pdu(response);
        return values;
    }

    // The column COLUMN of a table: its rows' values by the index after the column's OID.
    std::map<Oid, netsnmp_variable_list> Column(const Oid& column) {
        std::map<Oid, netsnmp_variable_list> rows;
        // AT is the last name seen. GETNEXT returns the first name after it, so starting with the
        // bare column yields its first row.
        Oid at = column;
        for (int i = 0; i < kMaxRows; ++i) {
            netsnmp_pdu* request = snmp_pdu_create(SNMP_MSG_GETNEXT);
            snmp_add_null_var(request, at.data(), at.size());
            netsnmp_pdu* response = Ask(request);
            const netsnmp_variable_list* v = response->variables;
            // The walk ends at the first name outside the column. Its length is compared before
            // std::equal, which reads as many numbers of the name as the column has. A v1 printer
            // reports the end of its data by errstat, a v2c printer by the type.
            bool inside = response->errstat == SNMP_ERR_NOERROR && v != nullptr &&
                          v->type != SNMP_ENDOFMIBVIEW && v->name_length > column.size() &&
                          std::equal(column.begin(), column.end(), v->name);
            if (inside) {
                Oid next(v->name, v->name + v->name_length);
                // Names must grow from step to step; a printer that repeats one or goes back would
                // otherwise be asked the same thing until kMaxRows is reached.
                if (next <= at)
                    inside = false;
                else {
                    // The key is the name without the column: below the 11 numbers of
                    // kPrtAlertCode, a name ending in 1, 5 gives {1, 5}. The same row of
                    // kPrtAlertDescription gets the same key, which is how the two are joined.
                    // This has to precede the move of NEXT.
                    rows.emplace(Oid(next.begin() + static_cast<long>(column.size()), next.end()),
                                 Copy(*v));
                    at = std::move(next);
                }
            }
            // V points into the response, so it may be freed only after Copy has taken the value.
            snmp_free_pdu(response);
            if (!inside)
                break;
        }
        return rows;
    }

  private:
    // Sends REQUEST, which the library frees whether or not sending succeeds, and returns a
    // response the caller must free. The time-out holds for one such question, so a walk over many
    // rows can take several times as long.
    netsnmp_pdu* Ask(netsnmp_pdu* request) {
        netsnmp_pdu* response = nullptr;
        if (snmp_sess_synch_response(session_, request, &response) != STAT_SUCCESS ||
            response == nullptr) {
            // A failed exchange may still leave a response, and nobody else would free it.
            if (response != nullptr)
                snmp_free_pdu(response);
            throw QuernError("Q517", {{"printer", dest_},
                                      {"reason", Message("snmp-no-answer", {{"what", peer_}})}});
        }
        return response;
    }

    // A value kept past its response: the numbers and a text of at most 255 bytes.
    netsnmp_variable_list Copy(const netsnmp_variable_list& v) {
        texts_.emplace_back();
        netsnmp_variable_list copy{};
        copy.type = v.type;
        // VAL is a union, so the type decides which pointer is read. A value that is neither a
        // text nor at least as wide as a long keeps a null pointer, which is why callers test
        // val.integer first.
        if (v.type == ASN_OCTET_STR) {
            texts_.back().assign(reinterpret_cast<const char*>(v.val.string),
                                 std::min<std::size_t>(v.val_len, 255));
            copy.val.string = reinterpret_cast<u_char*>(texts_.back().data());
            copy.val_len = texts_.back().size();
        } else if (v.val.integer != nullptr && v.val_len >= sizeof(long)) {
            numbers_.push_back(*v.val.integer);
            copy.val.integer = &numbers_.back();
            copy.val_len = sizeof(long);
        }
        return copy;
    }

    std::string dest_;
    std::string peer_;
    void* session_ = nullptr;
    // Deques, because adding at the end leaves the existing elements where they are. A vector
    // would move them as it grows and leave earlier copies pointing at freed memory.
    std::deque<std::string> texts_;
    std::deque<long> numbers_;
};

// Gives 0 for a missing value, a null pointer or a text, whose bytes must not be read as a long.
// No status compared in SnmpStatus is 0, so a missing one matches none of them.
long Number(const std::optional<netsnmp_variable_list>& v) {
    return v && v->val.integer != nullptr && v->type != ASN_OCTET_STR ? *v->val.integer : 0;
}

// Keeps one condition per keyword, with the first text that is not empty. Error bit 4 adds
// "door-open" without a text; an alert with code 3 then supplies its words, and a later one with
// code 501 changes nothing.
void AddCondition(PrinterStatus& status, const std::string& keyword, const std::string& text) {
    for (PrinterCondition& c : status.conditions) {
        if (c.keyword == keyword) {
            if (c.text.empty())
                c.text = text;
            return;
        }
    }
    status.conditions.push_back({keyword, text});
}

}  // namespace

// Gathers the conditions from the error bits, the alerts and the empty supplies and trays, in that
// order, and only then settles the state, which depends on them.
std::optional<PrinterStatus> SnmpStatus(const Destination& dest, const DirectOptions& options) {
    if (!dest.snmp)
        return std::nullopt;
    SnmpSession snmp(dest, options);
    // The indexes used below follow this order: 0 printer status, 1 error bits, 2 device status.
    const auto values = snmp.Get({kHrPrinterStatus, kHrPrinterDetectedErrorState, kHrDeviceStatus});
    // One of the three is enough to go on; a printer that has none of them is reported like one
    // that did not answer.
    if (!values[0] && !values[1] && !values[2])
        throw QuernError("Q517",
                         {{"printer", dest.uri},
                          {"reason", Message("snmp-no-answer", {{"what", "hrPrinterStatus"}})}});
    PrinterStatus status;
    if (values[1] && values[1]->type == ASN_OCTET_STR) {
        for (const ErrorBit& e : kErrorBits) {
            // Bit 9 is in byte 1 under the mask 0x80 >> 1, which is 0x40. A printer may send fewer
            // bytes than the table covers; bits beyond the end count as not set.
            const std::size_t byte = static_cast<std::size_t>(e.bit / 8);
            if (byte < values[1]->val_len &&
                (values[1]->val.string[byte] & (0x80 >> (e.bit % 8))) != 0)
                AddCondition(status, e.keyword, {});
        }
    }
    // The printer's own words: its alerts, then what its supplies and inputs say is empty.
    const auto codes = snmp.Column(kPrtAlertCode);
    // This is a second walk, so an alert may have come or gone since the codes were read; a code
    // without a description still adds its condition, with an empty text.
    const auto descriptions = snmp.Column(kPrtAlertDescription);
    for (const auto& [index, code] : codes) {
        const auto found = descriptions.find(index);
        const std::string text = found != descriptions.end() ? PrinterText(found->second) : "";
        for (const AlertCode& a : kAlertCodes) {
            if (code.val.integer != nullptr && *code.val.integer == a.code)
                AddCondition(status, a.keyword, text);
        }
    }
    const struct {
        const Oid& level;
        const Oid& description;
        const char* keyword;
    } kTables[] = {
        {kPrtMarkerSuppliesLevel, kPrtMarkerSuppliesDescription, "marker-supply-empty"},
        {kPrtInputCurrentLevel, kPrtInputDescription, "media-empty"},
    };
    for (const auto& table : kTables) {
        const auto levels = snmp.Column(table.level);
        // The descriptions cost a question per row, so they are fetched only when some level is
        // exactly 0. Negative levels are not amounts and do not count as empty.
        if (std::none_of(levels.begin(), levels.end(), [](const auto& row) {
                return row.second.val.integer != nullptr && *row.second.val.integer == 0;
            }))
            continue;
        const auto names = snmp.Column(table.description);
        for (const auto& [index, level] : levels) {
            if (level.val.integer != nullptr && *level.val.integer == 0) {
                const auto found = names.find(index);
                // With two empty supplies the first row's description is kept, unless an alert has
                // already given the keyword a text.
                AddCondition(status, table.keyword,
                             found != names.end() ? PrinterText(found->second) : "");
            }
        }
    }
    // hrPrinterStatus: other(1), unknown(2), idle(3), printing(4), warmup(5); hrDeviceStatus
    // down(5) is a printer that cannot print.
    const long printer = Number(values[0]);
    const bool stopping =
        std::any_of(status.conditions.begin(), status.conditions.end(),
                    [](const PrinterCondition& c) { return ConditionStopsPrinting(c.keyword); });
    // These two outrank hrPrinterStatus: a printer reporting idle(3) while its device is down(5)
    // is "stopped". SocketJob goes on waiting while the state is "stopped" or "processing" and
    // ends its wait on "idle" or "unknown".
    if (stopping || Number(values[2]) == 5)
        status.state = "stopped";
    else if (printer == 3)
        status.state = "idle";
    else if (printer == 4 || printer == 5)
        status.state = "processing";
    else
        status.state = "unknown";
    return status;
}

}  // namespace quern
