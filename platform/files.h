// Files: existence, whole-file reads as bytes, small text files, the program's own folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quern {

bool FileExists(const std::string& path);

// What tells one version of a file from another: its size and modification time.
struct FileStamp {
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
// None when FileExists would say false.
std::optional<FileStamp> StampOf(const std::string& path);
// Every byte of the file, 0x00 included. Raises "Cannot open file ..." when it cannot be read.
std::string ReadWholeFile(const std::string& path);
// Creates or replaces the file with the bytes.
void WriteWholeFile(const std::string& path, std::string_view bytes);
// Replaces the file with the lines, each followed by CR LF.
void WriteLinesFile(const std::string& path, const std::vector<std::string>& lines);
// The folder of the running executable, with its trailing "/".
std::string ProgramFolder();
// The text after the last "/".
std::string_view FileNamePart(std::string_view path);
// The file name part's text from its last ".", the dot included; empty when it has none.
std::string_view ExtensionPart(std::string_view path);

}  // namespace quern
