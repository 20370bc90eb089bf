// What the two-dimensional codes (QR Code, PDF417, MicroPDF417, Data Matrix) share: the symbol
// data, written inline with "&h" escapes or read whole from a data file, and the position part
// that starts each of their commands.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quern {

class JobContext;
struct DotPosition;
struct Rotation;

// "&h01" to "&h1F" (any case of the "h" and of the hex digits) become the byte they name;
// "&h00" and codes from 0x20 up stay as written.
std::string ReplaceControlEscapes(std::string_view value);

// Whether the data holds anything besides blanks and control bytes.
bool HasSymbolData(std::string_view data);

// Every byte of the data file NAME, looked for in WHERE ("" for the current folder) and then
// in the layout's folder; raises Q109 and the places looked at when no file is there.
std::string ReadDataFile(const JobContext& job, const std::string& name,
                         const std::string& where = "");

// The symbol data of one record: the value with its escapes replaced, or, when the value names
// a data file, the file's bytes. Nothing when the file holds only blanks and control bytes.
std::optional<std::string> SymbolData(const JobContext& job, bool fromFile,
                                      const std::string& value);

// ESC "%" and the rotation, ESC "H" and ESC "V" at the position the commands send (at least
// four digits).
void AppendSymbolPosition(std::string& out, const Rotation& rotation, const DotPosition& at);

}  // namespace quern
