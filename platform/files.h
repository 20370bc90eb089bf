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
// Replaces the file with the lines, each followed by CR LF.
void WriteLinesFile(const std::string& path, const std::vector<std::string>& lines);
// The folder of the running executable, with its trailing "/".
std::string ProgramFolder();
// The text after the last "/".
std::string_view FileNamePart(std::string_view path);

}  // namespace quern
