// The address of the command line, apart from the virtual printer so that the program reads
// its command line without the module that serves.
#include "fields/numtext.h"
#include "virtual_printer/virtual_printer.h"

namespace quern {

std::optional<NetAddress> ParseNetAddress(std::string_view text, std::string_view defaultHost) {
    NetAddress address{std::string(defaultHost), 0};
    std::string_view port = text;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find("]:");
        if (close == std::string_view::npos || close == 1)
            return std::nullopt;
        address.host = std::string(text.substr(1, close - 1));
        port = text.substr(close + 2);
    } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        if (colon == 0 || text.substr(0, colon).find(':') != std::string_view::npos)
            return std::nullopt;  // an IPv6 address needs its brackets
        address.host = std::string(text.substr(0, colon));
        port = text.substr(colon + 1);
    }
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const auto number = ParseIntText(port);
    if (!number || *number > 65535)
        return std::nullopt;
    address.port = *number;
    return address;
}

}  // namespace quern
