/*
 * Works on files through a directory descriptor that an OpenFolder owns, so the folder's path is
 * resolved once, in TryOpen, and path_ afterwards serves only to build names for messages. Moves
 * hand the descriptor on and the destructor closes it. ReplaceFile combines CreateFile, WriteAll
 * and a rename within the folder. Apart from the outcomes reported by return value, a failed
 * system call ends in ThrowWriteError.
 */
#include "platform/folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/error.h"
#include "platform/files.h"

namespace quern {

namespace {

[[noreturn]] void ThrowWriteError(const std::string& path, int err) {
    throw QuernError("Q207", {{"file", path}, {"reason", std::strerror(err)}});
}

}  // namespace

std::optional<OpenFolder> OpenFolder::TryOpen(const std::string& path, bool followLink) {
    // An empty path is the current folder, whose files are named as they are.
    const int fd = ::open(path.empty() ? "." : path.c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return std::nullopt;
    return OpenFolder(path, fd);
}

OpenFolder OpenFolder::Open(const std::string& path, bool followLink) {
    auto folder = TryOpen(path, followLink);
    // TryOpen returns straight after the failed open, so errno still holds the reason.
    if (!folder)
        ThrowWriteError(path, errno);
    return std::move(*folder);
}

OpenFolder::~OpenFolder() {
    // A default-constructed or moved-from object holds -1 and has nothing to close.
    if (fd_ >= 0)
        ::close(fd_);
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_) {
    // Ownership passes on here; otherwise both destructors would close the same descriptor.
    other.fd_ = -1;
}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    // Without this test a self-move would close the descriptor and lose it.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

std::string OpenFolder::PathOf(std::string_view name) const {
    if (path_.empty())
        return std::string(name);
    // "out" and "out/" both give "out/a" for the name "a".
    return path_ + (path_.ends_with('/') ? "" : "/") + std::string(name);
}

void OpenFolder::Rename(std::string_view from, std::string_view to) const {
    if (::renameat(fd_, std::string(from).c_str(), fd_, std::string(to).c_str()) != 0)
        ThrowWriteError(PathOf(to), errno);
}

bool OpenFolder::Remove(std::string_view name) const {
    return ::unlinkat(fd_, std::string(name).c_str(), 0) == 0;
}

struct stat OpenFolder::Stat() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        ThrowWriteError(path_, errno);
    return st;
}

bool OpenFolder::MakeFolder(std::string_view name, mode_t mode) const {
    if (::mkdirat(fd_, std::string(name).c_str(), mode) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    ThrowWriteError(PathOf(name), errno);
}

OpenFolder OpenFolder::Sub(std::string_view name) const {
    const int fd =
        ::openat(fd_, std::string(name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        ThrowWriteError(PathOf(name), errno);
    // The result has its own descriptor, so it may outlive this folder.
    return OpenFolder(PathOf(name), fd);
}

int OpenFolder::CreateFile(std::string_view name, mode_t mode) const {
    const int fd = ::openat(fd_, std::string(name).c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        ThrowWriteError(PathOf(name), errno);
    return fd;
}

void OpenFolder::ReplaceFile(std::string_view name, std::string_view bytes) const {
    const std::string part = std::string(name) + ".part";
    // A part file left by a run that stopped half way (removing a link removes the link).
    if (::unlinkat(fd_, part.c_str(), 0) != 0 && errno != ENOENT)
        ThrowWriteError(PathOf(part), errno);
    // CreateFile refuses a name that exists, which is why the old part file had to go first.
    const int fd = CreateFile(part);
    try {
        WriteAll(fd, bytes, PathOf(part));
    } catch (...) {
        ::close(fd);
        ::unlinkat(fd_, part.c_str(), 0);
        throw;
    }
    // close can report a delayed write error; the rename is then skipped and the old file stays in
    // place.
    if (::close(fd) != 0 || ::renameat(fd_, part.c_str(), fd_, std::string(name).c_str()) != 0) {
        // Kept now, because the unlinkat below may overwrite errno.
        const int err = errno;
        ::unlinkat(fd_, part.c_str(), 0);
        ThrowWriteError(PathOf(name), err);
    }
}

int OpenFolder::TryLock(std::string_view name) const {
    // No O_EXCL: a lock file left by an earlier run is reused, since the flock and not the file's
    // existence is the lock.
    const int fd =
        ::openat(fd_, std::string(name).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        ThrowWriteError(PathOf(name), errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    const int err = errno;
    ::close(fd);
    // Only a lock held elsewhere gives -1; other failures raise.
    if (err == EWOULDBLOCK)
        return -1;
    ThrowWriteError(PathOf(name), err);
}

}  // namespace quern
