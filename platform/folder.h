// A folder held open: files made in it are named relative to the open folder, so that a
// folder renamed or replaced under its path after it was opened is never written into, and a
// symbolic link planted in it is never followed.
#pragma once

#include <string>
#include <string_view>
#include <sys/stat.h>

namespace quern {

class OpenFolder {
  public:
    // Opens the folder at `path` itself (not a symbolic link to it); raises when it cannot.
    static OpenFolder Open(const std::string& path);

    OpenFolder() = default;
    ~OpenFolder();
    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    const std::string& Path() const { return path_; }
    int Fd() const { return fd_; }
    struct stat Stat() const;

    // Makes the folder NAME in it; false when NAME is there already (as anything at all).
    bool MakeFolder(std::string_view name, mode_t mode = 0755) const;
    // Opens the folder NAME in it.
    OpenFolder Sub(std::string_view name) const;
    // Creates the file NAME for writing: never one that is there already, never through a
    // symbolic link. Returns its descriptor (close-on-exec).
    int CreateFile(std::string_view name, mode_t mode = 0644) const;
    // Replaces the file NAME whole with the bytes: written to NAME.part first, which then
    // takes NAME's place, so that a reader never sees half a file.
    void ReplaceFile(std::string_view name, std::string_view bytes) const;
    // Takes the lock of the lock file NAME (made when missing) for as long as the returned
    // descriptor stays open; -1 when another process holds it.
    int TryLock(std::string_view name) const;

  private:
    OpenFolder(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    std::string PathOf(std::string_view name) const;

    std::string path_;
    int fd_ = -1;
};

}  // namespace quern
