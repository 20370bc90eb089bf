/*
 * Gives tests temporary folders, runs child programs with their output captured, and records print
 * jobs in memory. RunQuern passes its work to RunProgram and then checks the error text for a
 * message code and for its language. RunProgram has a shell send both output streams to files in a
 * TempDir, waits for the end and reads the files back. FakePrintSystem hands out a FakeSink that
 * writes into the print system's own fields, where the test inspects them.
 */
#include "support/run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "platform/messages.h"
#include "support/messages.h"

extern char** environ;

namespace quern::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quern-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's writable buffer.
    if (::mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // The error code keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
    const std::string path = *this / name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

RunResult RunQuern(const std::vector<std::string>& args, const std::string& cwd,
                   const std::vector<std::string>& env) {
    RunResult r = RunProgram(QUERN_BINARY, args, cwd, env);
    // Every error path a test reaches says its message's code first, in any language, and
    // under an English locale nothing of it is Chinese. A job that went to a printer before
    // the wait for its end failed has said so first, in the line said on success.
    if (r.status != 0 && !r.err.empty()) {
        EXPECT_TRUE(
            std::regex_search(r.err, std::regex("^(quern: [0-9]+ [^\n]*\n)?quern: Q[0-9]{3}: ")))
            << "a message without its code: " << r.err;
        // The run has the locale variables the test gives it, and none of the shell's.
        const auto value = [&](const std::string& name) -> const char* {
            for (const std::string& e : env) {
                if (e.starts_with(name + "="))
                    return e.c_str() + name.size() + 1;
            }
            // Null means the test did not set the variable, which differs from setting it to an
            // empty value.
            return nullptr;
        };
        if (WantsEnglish(value("LANGUAGE"), value("LC_ALL"), value("LC_MESSAGES"), value("LANG"))) {
            EXPECT_FALSE(HasCjk(r.err)) << "Chinese under an English locale: " << r.err;
        }
    }
    return r;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& cwd, const std::vector<std::string>& env) {
    TempDir io;
    const std::string outPath = io / "stdout", errPath = io / "stderr";
    std::string script = cwd.empty() ? "" : "cd '" + cwd + "' && ";
    // The program and its arguments arrive as $0 and $@, so they need no quoting. exec puts the
    // program in the shell's place, so the status waited for is its own. With files instead of
    // pipes, large output cannot block it, and a server left running in the background does not
    // hold up the reader.
    script += "exec \"$0\" \"$@\" </dev/null >'" + outPath + "' 2>'" + errPath + "'";
    std::vector<std::string> argv = {"/bin/sh", "-c", script, program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);

    std::vector<std::string> envStore = env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry = *e;
        // The name keeps its equals sign so that only whole names match: a test's LANGUAGE= entry
        // does not count as LANG=.
        const std::string_view name = entry.substr(0, entry.find('=') + 1);
        // The messages' language is the one a test asks for, not the one of the shell.
        const bool language =
            name == "LANGUAGE=" || name == "LC_ALL=" || name == "LC_MESSAGES=" || name == "LANG=";
        if (!language && std::none_of(env.begin(), env.end(), [&](const std::string& own) {
                return own.starts_with(name);
            })) {
            envStore.emplace_back(entry);
        }
    }
    // Pointers are taken only once envStore is complete, because growing it could move the
    // strings.
    std::vector<char*> cenv;
    for (auto& e : envStore)
        cenv.push_back(e.data());
    cenv.push_back(nullptr);

    pid_t pid;
    if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, cargv.data(), cenv.data()) != 0) {
        throw std::runtime_error("posix_spawn failed");
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    RunResult r;
    // A program ended by a signal gets the shell's usual number: signal 9 gives 128 + 9 = 137.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    return r;
}

namespace {

class FakeSink : public JobSink {
  public:
    explicit FakeSink(FakePrintSystem& owner) : owner_(owner) {}
    // A sink dropped without Finish counts as a cancelled job; what it wrote stays recorded.
    ~FakeSink() override {
        if (!owner_.finished)
            owner_.cancelled = true;
    }
    // Each call is stored as an entry of its own, so a test can see how the job was split as well
    // as its joined bytes.
    void Write(std::string_view bytes) override { owner_.writes.emplace_back(bytes); }
    void Finish() override { owner_.finished = true; }

  private:
    FakePrintSystem& owner_;
};

std::string Join(const std::vector<std::string>& parts) {
    std::string all;
    for (const auto& p : parts)
        all += p;
    return all;
}

}  // namespace

std::unique_ptr<JobSink> FakePrintSystem::StartJob(const std::string& printer,
                                                   const std::string& title) {
    startedOn = printer;
    startedTitle = title;
    // The record holds one job at a time. An earlier sink must be gone by now, or its destructor
    // would mark the new job as cancelled.
    writes.clear();
    finished = cancelled = false;
    return std::make_unique<FakeSink>(*this);
}

std::string FakePrintSystem::Job() const {
    return Join(writes);
}
std::string MemorySink::Job() const {
    return Join(writes);
}

}  // namespace quern::test
