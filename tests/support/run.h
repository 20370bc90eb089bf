// Test helpers: temporary folders, files, and runs of the real quern binary.
#pragma once

#include <string>
#include <vector>

#include "platform/printsystem.h"

namespace quern::test {

// A fresh folder that is removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Writes the file (bytes as given) and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;

  private:
    std::string path_;
};

std::string ReadFile(const std::string& path);

struct RunResult {
    int status = -1;  // exit status
    std::string out;
    std::string err;
};

// Runs the quern binary with the arguments, in the folder `cwd` (current folder when empty),
// with extra environment entries "NAME=value" (they replace inherited ones of that name).
RunResult RunQuern(const std::vector<std::string>& args, const std::string& cwd = "",
                   const std::vector<std::string>& env = {});
// The same for any program, given by its path.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& cwd = "", const std::vector<std::string>& env = {});

// A print system for tests: a fixed list of queues whose jobs are kept in memory.
class FakePrintSystem : public PrintSystem {
  public:
    std::vector<std::string> names;
    int dpi = 0;                      // 0: the queues report no resolution
    std::vector<std::string> writes;  // every Write of the last job, in order
    bool finished = false;
    bool cancelled = false;
    std::string startedOn;

    std::vector<std::string> PrinterNames() override { return names; }
    std::optional<int> ResolutionDpi(const std::string&) override {
        return dpi > 0 ? std::optional<int>(dpi) : std::nullopt;
    }
    std::string startedTitle;
    std::unique_ptr<JobSink> StartJob(const std::string& printer,
                                      const std::string& title) override;
    std::string Job() const;  // all writes joined
};

// A sink that keeps its writes.
class MemorySink : public JobSink {
  public:
    std::vector<std::string> writes;
    bool finished = false;
    void Write(std::string_view bytes) override { writes.emplace_back(bytes); }
    void Finish() override { finished = true; }
    std::string Job() const;
};

}  // namespace quern::test
