/*
 * Reads, writes, identifies and finds files by path through POSIX calls. Failures to open, read or
 * write are raised as QuernError, while the queries (existence, stamp, identity, lookup) report a
 * missing file in their result. Both readers open the file their own way and then share one loop,
 * and the writers all end in WriteAll. Identities are compared to stop a run from overwriting a
 * file it also reads.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

#include "platform/error.h"

namespace quern {

namespace {

[[noreturn]] void ThrowOpenError(const std::string& path, int err) {
    throw QuernError("Q201", {{"file", path}, {"reason", std::strerror(err)}});
}

}  // namespace

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The time is in nanoseconds: 2 s and 5 ns give 2'000'000'005. A change of either size or time
// makes a different stamp.
std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return std::nullopt;
    return FileStamp{
        static_cast<std::int64_t>(st.st_size),
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

namespace {

[[noreturn]] void ThrowTooLarge(const std::string& path, std::int64_t maxBytes) {
    throw QuernError("Q212", {{"file", path}, {"limit", static_cast<long long>(maxBytes)}});
}

// Reads the open file to its end and closes it; more than maxBytes raises the size message.
std::string ReadToEnd(int fd, const std::string& path, std::int64_t maxBytes,
                      std::size_t expected) {
    // Closes the descriptor on return and on each throw, so callers must not close it after
    // handing it over.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    std::string data;
    // Only a hint to save reallocations; the loop reads to the end whatever the size was.
    data.reserve(expected);
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw QuernError("Q202", {{"file", path}, {"reason", std::strerror(errno)}});
        }
        if (n == 0)
            return data;
        data.append(buf, static_cast<std::size_t>(n));
        // Also a file that grows while it is read.
        if (static_cast<std::int64_t>(data.size()) > maxBytes)
            ThrowTooLarge(path, maxBytes);
    }
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        ThrowOpenError(path, errno);
    // Takes pipes and devices too, as the size is neither asked for nor limited.
    return ReadToEnd(fd, path, std::numeric_limits<std::int64_t>::max(), 0);
}

std::string ReadRegularFile(const std::string& path, std::int64_t maxBytes) {
    // Not blocking, so that opening a FIFO without a writer returns at once to be refused.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        ThrowOpenError(path, errno);
    struct stat st {};
    // Asks the open descriptor, not the path, so the file checked is the file read even if the
    // path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw QuernError("Q213", {{"file", path}});
    }
    // Refuses by the stated size before reading anything; ReadToEnd repeats the check on the bytes
    // that really arrive.
    if (st.st_size > maxBytes) {
        ::close(fd);
        ThrowTooLarge(path, maxBytes);
    }
    return ReadToEnd(fd, path, maxBytes, static_cast<std::size_t>(st.st_size));
}

// Device and inode together name the file itself, so a symbolic link, a hard link and another
// spelling of the path compare equal.
std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
}

// "-" is standard output, which the shell may have redirected to a file. A terminal, a pipe or an
// output that does not exist yet has no identity here.
std::optional<FileIdentity> OutputFileIdentity(const std::string& output) {
    struct stat st {};
    const bool found =
        output == "-" ? ::fstat(STDOUT_FILENO, &st) == 0 : ::stat(output.c_str(), &st) == 0;
    if (!found || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
}

void RefuseInputThatIsOutput(const std::string& input, const std::string& outputName,
                             const FileIdentity& outputFile) {
    // An input that cannot be found yields nullopt, which never equals an identity, so it passes
    // here.
    if (IdentityOf(input) == outputFile)
        throw QuernError("Q211", {{"output", outputName}, {"input", input}});
}

void RefuseInputThatIsReport(const std::string& input, const std::string& reportName,
                             const FileIdentity& reportFile) {
    if (IdentityOf(input) == reportFile)
        throw QuernError("Q208", {{"report", reportName}, {"input", input}});
}

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part: after 4 of 10 bytes the next one starts at offset 4 with 6
        // left.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw QuernError("Q204", {{"file", path}, {"reason", std::strerror(errno)}});
        done += static_cast<std::size_t>(n);
    }
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
    // Opening already empties an existing file, so a write that fails later leaves it cut short
    // and the old content gone.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw QuernError("Q203", {{"file", path}, {"reason", std::strerror(errno)}});
    try {
        WriteAll(fd, bytes, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // Some file systems report a failed write only at close, so its result counts as well.
    if (::close(fd) != 0)
        throw QuernError("Q204", {{"file", path}, {"reason", std::strerror(errno)}});
}

void WriteLinesFile(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    // The last line ends in CR LF too; an empty list gives an empty file.
    WriteWholeFile(path, text);
}

std::string ProgramFolder() {
    std::string path(4096, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
            return "./";
        // readlink cuts a long path without an error and adds no terminator. A completely filled
        // buffer may therefore be a cut one, and is doubled and tried again.
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.rfind('/') + 1);
}

std::string FileLookup::TriedText() const {
    std::string text;
    for (std::size_t i = 0; i < tried.size(); ++i)
        text += (i > 0 ? ", " : "") + tried[i];
    return text;
}

// Folders are tried in order and the first hit wins. They are joined to the name as they stand, so
// each needs its closing slash: "data/" and "a.txt" give "data/a.txt".
FileLookup FindFile(const std::string& name, const std::vector<std::string>& folders) {
    FileLookup lookup;
    const auto look = [&](std::string path) {
        // "a.txt" and "./a.txt" are one place.
        const std::filesystem::path place = std::filesystem::path(path).lexically_normal();
        for (const auto& seen : lookup.tried) {
            if (std::filesystem::path(seen).lexically_normal() == place)
                return false;
        }
        // Recorded before the test, so that tried also lists the places where nothing was found.
        lookup.tried.push_back(path);
        // A name with a zero byte in it names no file (the system would cut it there).
        if (path.find('\0') == std::string::npos && FileExists(path)) {
            lookup.path = std::move(path);
            return true;
        }
        return false;
    };
    // An absolute name is looked for at that one place and ignores the folders.
    if (name.starts_with('/')) {
        look(name);
        return lookup;
    }
    for (const auto& folder : folders) {
        if (look(folder + name))
            break;
    }
    return lookup;
}

// Keeps the slash, so that FolderPart and FileNamePart joined give the path again: "a/b.txt"
// splits into "a/" and "b.txt". The views point into the caller's text and must not outlive it.
std::string_view FolderPart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

std::string_view FileNamePart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view ExtensionPart(std::string_view path) {
    // Searching the name alone keeps a folder's dot out: "v1.2/readme" has no extension.
    // "x.tar.gz" gives ".gz", and ".profile" gives all of itself.
    const std::string_view name = FileNamePart(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

}  // namespace quern
