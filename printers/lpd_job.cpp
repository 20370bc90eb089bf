// A job to a line printer daemon (RFC 1179): "receive a printer job" for the queue, the data
// file, then the control file that names it. The daemon must be told the data file's size
// first, so the job is kept in a temporary file until it is whole; the control file goes last,
// so that a job cut off before it is dropped by the daemon, not printed.
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/error.h"
#include "platform/messages.h"
#include "platform/signals.h"
#include "printers/schemes.h"
#include "printers/tcp.h"

namespace quern {

namespace {

// What goes into a line of the control file or a command: printable bytes only, so that no
// text of the job can end a line or start a command of its own; at most MAX bytes.
std::string LpdText(std::string_view text, std::size_t max, bool blanksToo) {
    std::string clean;
    for (const char c : text) {
        if (clean.size() >= max)
            break;
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || (!blanksToo && byte == ' '))
            clean += '_';
        else
            clean += c;
    }
    return clean;
}

std::string HostName() {
    char name[256] = "";
    if (::gethostname(name, sizeof name - 1) != 0 || *name == '\0')
        return "localhost";
    // The file names carry it: a short host part without blanks (RFC 1179 allows 31 bytes).
    return LpdText(std::string_view(name).substr(0, std::string_view(name).find('.')), 31, false);
}

std::string UserName() {
    if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name != nullptr)
        return LpdText(pw->pw_name, 31, false);
    return "quern";
}

// A file without a name in TMPDIR (else /tmp) that holds the job until it is whole.
int OpenSpool() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string name = folder + "/quern-lpd-XXXXXX";
        fd = ::mkstemp(name.data());
        if (fd >= 0)
            ::unlink(name.c_str());
    }
    if (fd < 0)
        throw QuernError("Q210", {{"folder", folder}, {"reason", std::strerror(errno)}});
    return fd;
}

class LpdJob final : public DirectJob {
  public:
    LpdJob(const Destination& dest, const DirectOptions& options)
        : dest_(dest),
          title_(LpdText(options.title.empty() ? "quern" : options.title, 99, true)),
          host_(HostName()),
          user_(options.user.empty() ? UserName() : LpdText(options.user, 31, false)),
          spool_(OpenSpool()),
          connection_(dest.host, dest.port, dest.uri, options.timeout) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", static_cast<int>(::getpid() % 1000));
        dataName_ = "dfA" + std::string(number) + host_;
        controlName_ = "cfA" + std::string(number) + host_;
        connection_.NoJobBytesYet();
        Command("\x02" + dest_.path + "\n");
    }
    ~LpdJob() override {
        ::close(spool_);
        if (!finished_)
            connection_.Abort();
    }

    void Write(std::string_view bytes) override {
        ThrowIfStopped();
        while (!bytes.empty()) {
            const ssize_t n = ::write(spool_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw QuernError("Q207", {{"file", "lpd"}, {"reason", std::strerror(errno)}});
            size_ += static_cast<std::uint64_t>(n);
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    void Finish() override {
        Command("\x03" + std::to_string(size_) + " " + dataName_ + "\n");
        connection_.JobBytesFromNow();
        ::lseek(spool_, 0, SEEK_SET);
        std::string buffer(65536, '\0');
        for (std::uint64_t left = size_; left > 0;) {
            const ssize_t n = ::read(spool_, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw QuernError("Q207", {{"file", "lpd"}, {"reason", std::strerror(errno)}});
            connection_.Send(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
            left -= static_cast<std::uint64_t>(n);
        }
        Acknowledged(std::string(1, '\0'));
        const std::string control = "H" + host_ + "\n" + "P" + user_ + "\n" + "J" + title_ + "\n" +
                                    "N" + title_ + "\n" + "l" + dataName_ + "\n" + "U" + dataName_ +
                                    "\n";
        // From here on the daemon may print the job.
        delivering_ = true;
        Command("\x02" + std::to_string(control.size()) + " " + controlName_ + "\n");
        Acknowledged(control + std::string(1, '\0'));
        finished_ = true;
    }

    bool Delivering() const override { return delivering_; }
    // The job is in the temporary file until it is whole; the daemon has none of it before.
    std::uint64_t BytesDelivered() const override { return delivering_ ? size_ : 0; }
    JobEnd Wait(std::chrono::steady_clock::time_point) override { return JobEnd::kCompleted; }

  private:
    // Sends BYTES and reads the daemon's answer: one 0 byte, or a refusal.
    void Acknowledged(const std::string& bytes) {
        connection_.Send(bytes);
        const std::string answer = connection_.Receive(1);
        if (answer.empty())
            throw QuernError("Q512",
                             {{"printer", dest_.uri}, {"reason", "EOF"}, connection_.Incomplete()});
        if (answer[0] != '\0') {
            throw QuernError(
                "Q516", {{"printer", dest_.uri},
                         {"reason", "LPD " + std::to_string(static_cast<unsigned char>(answer[0]))},
                         connection_.Incomplete()});
        }
    }
    void Command(const std::string& line) { Acknowledged(line); }

    Destination dest_;
    std::string title_;
    std::string host_;
    std::string user_;
    int spool_;
    TcpConnection connection_;
    std::string dataName_;
    std::string controlName_;
    std::uint64_t size_ = 0;
    bool delivering_ = false;
    bool finished_ = false;
};

}  // namespace

std::unique_ptr<DirectJob> StartLpdJob(const Destination& dest, const DirectOptions& options) {
    return std::make_unique<LpdJob>(dest, options);
}

}  // namespace quern
