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
// Caps on the inputs read whole, far beyond what any label needs: a picture file, and the
// data of one two-dimensional symbol.
inline constexpr std::int64_t kMaxPictureFileBytes = std::int64_t{256} << 20;
inline constexpr std::int64_t kMaxSymbolDataFileBytes = std::int64_t{1} << 20;
// A layout file, and a job file for the preview (streamed, so only its length is capped).
inline constexpr std::int64_t kMaxLayoutFileBytes = std::int64_t{16} << 20;
inline constexpr std::int64_t kMaxJobFileBytes = std::int64_t{4} << 30;
// ReadWholeFile for an input that must be a regular file (a symbolic link to one is fine): a
// FIFO, a device or a folder is refused before a byte is read, and so is a file of more than
// maxBytes bytes, each with a message that names the file.
std::string ReadRegularFile(const std::string& path, std::int64_t maxBytes);

// Which file a name stands for: its device and inode, after symbolic links.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
// None when there is no such file.
std::optional<FileIdentity> IdentityOf(const std::string& path);
// The regular file that writing the job to `output` (a path, or "-" for standard output)
// replaces; none for a device, a pipe or a file not there yet.
std::optional<FileIdentity> OutputFileIdentity(const std::string& output);
// Raises when `input` is the file `outputFile`, which the output named `outputName` replaces:
// writing the job would destroy the input.
void RefuseInputThatIsOutput(const std::string& input, const std::string& outputName,
                             const FileIdentity& outputFile);
// Writes every byte to the open file; raises "Write error on PATH" when it cannot.
void WriteAll(int fd, std::string_view bytes, const std::string& path);
// The same for the check's report file `reportFile`, named `reportName`.
void RefuseInputThatIsReport(const std::string& input, const std::string& reportName,
                             const FileIdentity& reportFile);
// Creates or replaces the file with the bytes.
void WriteWholeFile(const std::string& path, std::string_view bytes);
// Replaces the file with the lines, each followed by CR LF.
void WriteLinesFile(const std::string& path, const std::vector<std::string>& lines);
// The folder of the running executable, with its trailing "/".
std::string ProgramFolder();
// Where a file name was looked for, and what was found.
struct FileLookup {
    std::string path;                // the first place that holds the file; empty when none
    std::vector<std::string> tried;  // every place looked at, in order
    bool Found() const { return !path.empty(); }
    // The places looked at, for the places of a "not found" message: "a, b".
    std::string TriedText() const;
};
// Looks for the file NAME in each folder in turn ("" is the name as it is, so relative to the
// current folder; other folders end in "/"). A name that starts with "/" is looked for only as
// it is. The same place is not looked at twice.
FileLookup FindFile(const std::string& name, const std::vector<std::string>& folders);
// The text up to and with the last "/"; empty when there is none.
std::string_view FolderPart(std::string_view path);
// The text after the last "/".
std::string_view FileNamePart(std::string_view path);
// The file name part's text from its last ".", the dot included; empty when it has none.
std::string_view ExtensionPart(std::string_view path);

}  // namespace quern
