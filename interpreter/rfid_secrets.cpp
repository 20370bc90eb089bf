/*
 * Says how much of each printer command in a stream may be shown. RfidSecrets::Next carries two
 * flags from command to command: a tag write sets one or both, a position command can clear the
 * first, and a label boundary clears both. It therefore has to see the commands in stream order,
 * leaving none out. ShownOfRfidWrite keeps no state and splits the parameters of a single write
 * into the EPC and a count of the rest.
 */
#include "interpreter/rfid_secrets.h"

#include <cctype>

#include "commands/codes.h"
#include "interpreter/parameters.h"

namespace quern {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// A position command the printer takes: "H" or "V" and a number, or the base reference point.
bool IsPosition(std::string_view body) {
    for (const std::string_view position : {code::kHorizontal, code::kVertical}) {
        if (StartsWith(body, position) && param::WholeNumber(body.substr(position.size())))
            return true;
    }
    if (!StartsWith(body, code::kBaseReference))
        return false;
    // Walks the body with pos, for example over "H0001V0001" after the base reference. NumberAt
    // has to move pos past the digits, as "V" is looked for right there and the second number must
    // end the body.
    std::size_t pos = code::kBaseReference.size();
    if (!StartsWith(body.substr(pos), code::kHorizontal))
        return false;
    pos += code::kHorizontal.size();
    if (!param::NumberAt(body, pos) || !StartsWith(body.substr(pos), code::kVertical))
        return false;
    pos += code::kVertical.size();
    return param::NumberAt(body, pos) && pos == body.size();
}

// A code of up to three bytes that are no digits, then digits only.
bool IsCodeAndNumber(std::string_view body) {
    // "Q12" passes with code at 1. "12" fails because code stays 0, and "ABCD1" fails because the
    // scan stops after three bytes and "D1" is not all digits.
    std::size_t code = 0;
    while (code < body.size() && code < 3 && !param::IsDigit(body[code]))
        ++code;
    return code > 0 && param::AllDigits(body.substr(code));
}

}  // namespace

RfidWriteShown ShownOfRfidWrite(std::string_view params) {
    RfidWriteShown shown;
    const std::string_view elements = params.substr(0, params.find(';'));
    std::size_t start = 0;
    // "e:z,d:1234,x,y;" gives the EPC 1234 and masked 2. A second "d:" element counts as masked,
    // an empty element is not counted, and "e:" is left out of the count only in first place.
    for (int index = 0;; ++index) {
        const std::size_t comma = elements.find(',', start);
        const std::string_view element = elements.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (!shown.epc && StartsWith(element, "d:")) {
            shown.epc = element.substr(2);
        } else if (!element.empty() && !(index == 0 && StartsWith(element, "e:"))) {
            ++shown.masked;
        }
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return shown;
}

RfidExposure RfidSecrets::Next(const RawCommand& command) {
    const std::string_view body = command.body;
    // Tested before the flags, so that a label boundary ends even the tail of an unfinished write.
    if (OpensLabelFrame(body) || StartsWith(body, code::kLabelEnd)) {
        tail_ = tailToFrameEnd_ = false;
        return RfidExposure::kWhole;
    }
    // Inside the rest of an unfinished write, even what reads as a write may be its data.
    if (tailToFrameEnd_)
        return RfidExposure::kNothing;
    if (StartsWith(body, code::kRfidWrite)) {
        tail_ = true;
        if (command.cut || body.back() != ';')
            tailToFrameEnd_ = true;
        return RfidExposure::kEpcOnly;
    }
    if (!tail_)
        return RfidExposure::kWhole;
    if (IsPosition(body)) {
        tail_ = false;
        return RfidExposure::kWhole;
    }
    return IsCodeAndNumber(body) ? RfidExposure::kWhole : RfidExposure::kNothing;
}

}  // namespace quern
