#include "layout/objects/twoddata.h"

#include "fields/numtext.h"
#include "layout/kirolabel.h"
#include "layout/objectparts.h"
#include "platform/error.h"
#include "platform/files.h"

namespace quern {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = AsciiUpper(c);
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string ReplaceControlEscapes(std::string_view value) {
    // An escape's hex digits can never be "&", so escapes do not overlap and a replaced byte
    // (0x01-0x1F) never completes a new one: one pass from the left does the whole job.
    std::string out;
    out.reserve(value.size());
    std::size_t i = 0;
    while (i < value.size()) {
        if (value[i] == '&' && i + 3 < value.size() && AsciiUpper(value[i + 1]) == 'H') {
            const int high = HexDigit(value[i + 2]);
            const int low = HexDigit(value[i + 3]);
            const int code = high * 16 + low;
            if (high >= 0 && low >= 0 && code >= 0x01 && code <= 0x1F) {
                out += static_cast<char>(code);
                i += 4;
                continue;
            }
        }
        out += value[i++];
    }
    return out;
}

bool HasSymbolData(std::string_view data) {
    return !Trim(data).empty();
}

std::string TKiroGIN::ReadStreamText(const std::string& fileName) const {
    return ReadRegularFile(fileName, kMaxSymbolDataFileBytes);
}

std::string ReadDataFile(const TKiroGIN& gin, const std::string& path) {
    // A name with a zero byte in it names no file (the system would cut it there).
    if (path.find('\0') != std::string::npos || !FileExists(path))
        throw QuernError("找不到資料檔 " + path);
    return gin.ReadStreamText(path);
}

std::optional<std::string> TwoDSymbolData(const TKiroGIN& gin, bool fromFile,
                                          const std::string& value) {
    if (!fromFile)
        return ReplaceControlEscapes(value);
    std::string data = ReadDataFile(gin, value);
    if (!HasSymbolData(data))
        return std::nullopt;
    return data;
}

void AppendTwoDPosition(const TKiroGIN& gin, const TKiroObject& object, std::string& out) {
    const DotPosition p = PositionDots(gin, object);
    AppendDirection(out, object.Rotate);
    AppendPosition(out, p.h + 1, p.v + 1);
}

}  // namespace quern
