#include "objects/symbol_data.h"

#include "commands/writer.h"
#include "fields/numtext.h"
#include "objects/job_context.h"
#include "objects/label_object.h"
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

std::string ReadDataFile(const JobContext& job, const std::string& name, const std::string& where) {
    const FileLookup file = job.FindFile(name, where);
    if (!file.Found())
        throw QuernError("Q109", {{"name", where + name}, {"places", file.TriedText()}});
    // The job's own output file is no input: writing the job would replace it.
    job.RefuseOutputFile(file.path);
    return ReadRegularFile(file.path, kMaxSymbolDataFileBytes);
}

std::optional<std::string> SymbolData(const JobContext& job, bool fromFile,
                                      const std::string& value) {
    if (!fromFile)
        return ReplaceControlEscapes(value);
    std::string data = ReadDataFile(job, value);
    if (!HasSymbolData(data))
        return std::nullopt;
    return data;
}

void AppendSymbolPosition(std::string& out, const Rotation& rotation, const DotPosition& at) {
    AppendDirection(out, rotation.code);
    AppendPosition(out, at.h, at.v);
}

}  // namespace quern
