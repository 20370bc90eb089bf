// A folder held open: files made in it are named relative to the open folder, so that a
// folder renamed or replaced under its path after it was opened is never written into, and a
// symbolic link planted in it is never followed.
#pragma once

#include <sys/stat.h>
#include <optional>
#include <string>
#include <string_view>

namespace quern {

class OpenFolder {
  public:
    // Opens the folder at `path` (empty: the current folder); raises when it cannot. Without
    // `followLink`, a symbolic link to a folder is refused.
    static OpenFolder Open(const std::string& path, bool followLink = false);
    // The same, or nullopt with errno set.
    static std::optional<OpenFolder> TryOpen(const std::string& path, bool followLink = false);

    OpenFolder() = default;
    ~OpenFolder();
    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    const std::string& Path() const { return path_; }
    // The path of NAME in it, for messages.
    std::string PathOf(std::string_view name) const;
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
    // Renames FROM to TO, both in it; raises with TO's path when it cannot.
    void Rename(std::string_view from, std::string_view to) const;
    // Removes the file NAME (a link itself, never what it points to); false when it cannot.
    bool Remove(std::string_view name) const;
    // Takes the lock of the lock file NAME (made when missing) for as long as the returned
    // descriptor stays open; -1 when another process holds it.
    int TryLock(std::string_view name) const;

  private:
    OpenFolder(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

    std::string path_;
    int fd_ = -1;
};

}  // namespace quern
