// Job output to a file, a device or standard output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/printsystem.h"
#include "platform/signals.h"

namespace quern {

namespace {

[[noreturn]] void ThrowWriteError(const std::string& path, int err) {
    throw QuernError("Q207", {{"file", path}, {"reason", std::strerror(err)}});
}

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
    ThrowIfStopped();
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            ThrowIfStopped();
            continue;
        }
        if (n < 0)
            ThrowWriteError(path, errno);
        if (n == 0)
            ThrowWriteError(path, EIO);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// A device or standard output: streamed as the job goes.
class StreamSink final : public JobSink {
  public:
    StreamSink(int fd, std::string path, bool owned)
        : fd_(fd), path_(std::move(path)), owned_(owned) {}
    ~StreamSink() override {
        if (owned_ && fd_ >= 0)
            ::close(fd_);
    }
    void Write(std::string_view bytes) override { WriteAll(fd_, bytes, path_); }
    void Finish() override {
        if (owned_) {
            const int fd = fd_;
            fd_ = -1;
            if (::close(fd) != 0)
                ThrowWriteError(path_, errno);
        }
    }

  private:
    int fd_;
    std::string path_;
    bool owned_;
};

// A regular file: written to a temporary file beside it, which replaces it only when the
// job finished. A job that stops leaves the file as it was.
class FileSink final : public JobSink {
  public:
    explicit FileSink(std::string path) : path_(std::move(path)) {
        temp_ = path_ + ".XXXXXX";
        fd_ = ::mkstemp(temp_.data());
        if (fd_ < 0)
            throw QuernError("Q205", {{"file", path_}, {"reason", std::strerror(errno)}});
        // A file replaced keeps its permissions, and its owner and group where the system
        // lets us (a job may hold codes that only its owner may read); another user's file
        // becomes ours. A new file gets the usual mode.
        struct stat old {};
        if (::stat(path_.c_str(), &old) == 0) {
            const bool sameOwner = ::fchown(fd_, old.st_uid, old.st_gid) == 0 ||
                                   ::fchown(fd_, static_cast<uid_t>(-1), old.st_gid) == 0;
            static_cast<void>(sameOwner);
            ::fchmod(fd_, old.st_mode & 0777);
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd_, 0666 & ~mask);
        }
    }
    ~FileSink() override {
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(temp_.c_str());
        }
    }
    void Write(std::string_view bytes) override { WriteAll(fd_, bytes, path_); }
    void Finish() override {
        ThrowIfStopped();
        if (::fsync(fd_) != 0 && errno != EINVAL)
            ThrowWriteError(path_, errno);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            ::unlink(temp_.c_str());
            ThrowWriteError(path_, errno);
        }
        if (::rename(temp_.c_str(), path_.c_str()) != 0) {
            const int err = errno;
            ::unlink(temp_.c_str());
            ThrowWriteError(path_, err);
        }
    }

  private:
    std::string path_;
    std::string temp_;
    int fd_ = -1;
};

// The file a symbolic link leads to, through any chain of links: the job replaces that file
// and the links stay. A link to nothing yet leads to the file it names, which the job
// creates. A name that is no link is itself.
std::string LinkTarget(const std::string& path) {
    constexpr int kMaxLinks = 40;  // as the system's own limit on a chain
    std::string target = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return target;
        std::string next(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(target.c_str(), next.data(), next.size());
        if (n < 0)
            throw QuernError("Q205", {{"file", path}, {"reason", std::strerror(errno)}});
        next.resize(static_cast<std::size_t>(n));
        target = next.starts_with('/') ? next : std::string(FolderPart(target)) + next;
    }
    throw QuernError("Q205", {{"file", path}, {"reason", std::strerror(ELOOP)}});
}

}  // namespace

std::unique_ptr<JobSink> OpenOutputSink(const std::string& path) {
    if (path == "-")
        return std::make_unique<StreamSink>(STDOUT_FILENO, "-", false);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            throw QuernError("Q206", {{"file", path}, {"reason", std::strerror(errno)}});
        return std::make_unique<StreamSink>(fd, path, true);
    }
    return std::make_unique<FileSink>(LinkTarget(path));
}

[[noreturn]] void ThrowPrinterNotFound(const std::string& printer,
                                       const std::vector<std::string>& names) {
    std::string queues;
    for (const auto& name : names)
        queues += name + "\r\n";
    throw QuernError("Q502", {{"name", printer}, {"queues", queues}});
}

}  // namespace quern
