// Label bodies of fixed-length records: a label the program builds is the label the general
// way builds, byte for byte. The first two bytes are the value types of a resident-font text
// and of a Code 128 symbol, then come their templates, each ended by a line break, and the
// records, one a line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "commands/codes.h"
#include "fields/code128.h"
#include "layout/label_commands.h"
#include "platform/error.h"

namespace {

std::string_view TakeLine(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

// Template text as a layout key's value holds it: up to a line break, no NUL.
std::string KeyValue(std::string_view text) {
    std::string value(text.substr(0, 40));
    std::erase(value, '\0');
    std::erase(value, '\r');
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const char textType = static_cast<char>(data[0]);
    const char symbolType = static_cast<char>(data[1]);
    std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::string textTemplate = KeyValue(TakeLine(rest));
    const std::string symbolTemplate = KeyValue(TakeLine(rest));

    quern::LabelCommandBuilder commands{quern::LabelEnvironment{}};
    try {
        commands.layout.LoadFromText(
            "[Printer]\nDevice=NR-Fuzz\n[L1]\nHThickness=2\nHLength=20\n[I1]\nText=" +
            textTemplate + "\nValueType=" + std::string(1, textType) +
            "\n[V1]\nText=" + textTemplate + "\n[B1]\nBARCODE=G\nText=" + symbolTemplate +
            "\nValueType=" + std::string(1, symbolType) + "\n");
    } catch (const quern::QuernError&) {
        return 0;
    }
    const quern::LabelProgram* program = commands.Program();
    if (program == nullptr)
        return 0;
    quern::OutputBlock block;
    while (!rest.empty()) {
        const std::string_view record = TakeLine(rest);
        // What the reader's scan tells of a line.
        quern::RecordScan scan;
        scan.noEscape = record.find(quern::code::kEsc) == std::string_view::npos;
        scan.code128Text = quern::IsCode128Text(record);
        block.Clear();
        if (!program->Append(record, scan, block))
            continue;
        std::string general;
        try {
            commands.AppendLabelBody(record, general);
        } catch (const quern::QuernError&) {
            std::abort();  // the program built a label the general way refuses
        }
        if (general != block.View())
            std::abort();
    }
    return 0;
}
