// The layout reader over any text: every section and key is read back in every type.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "layout/layout_file.h"
#include "platform/error.h"

namespace {

// Results are dropped: a run fails only by a crash, a sanitizer report or an exception other than
// QuernError.
void ReadEverything(const quern::LayoutFile& layout) {
    for (const std::string& section : layout.ReadSections()) {
        layout.ReadSectionValues(section);
        for (const std::string& key : layout.ReadSection(section)) {
            layout.ValueExists(section, key);
            layout.ReadString(section, key, "");
            layout.ReadBool(section, key, false);
            layout.ReadFloat(section, key, 0);
            layout.ReadDate(section, key, 0);
            layout.ReadTime(section, key, 0);
            layout.ReadDateTime(section, key, 0);
            // Caught for each key, so that a value refused as an integer does not end the walk; a
            // QuernError from the other reads goes to the caller and skips the remaining keys.
            try {
                layout.ReadInteger(section, key, 0);
            } catch (const quern::QuernError&) {
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        // The temporary layout lives until the call returns, so the reference stays valid
        // throughout the walk.
        ReadEverything(quern::LayoutFile("fuzz.ini", {reinterpret_cast<const char*>(data), size}));
    } catch (const quern::QuernError&) {
    }
    // Refused text also returns 0, which lets libFuzzer keep it in the corpus; -1 would bar it.
    return 0;
}
