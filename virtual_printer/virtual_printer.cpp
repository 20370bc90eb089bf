#include "virtual_printer/virtual_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "fields/numtext.h"
#include "interpreter/interpreter.h"
#include "pictures/contact_sheet.h"
#include "pictures/job_preview.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/net.h"
#include "virtual_printer/web_view.h"

namespace quern {

namespace {

// The bytes of a message's parts, its nested messages' included.
std::size_t PartBytes(const Message& message) {
    std::size_t bytes = 0;
    for (const MessagePart& part : message.Parts())
        bytes += part.name.size() + (part.message ? PartBytes(*part.message) : part.value.size());
    return bytes + (message.Context() != nullptr ? PartBytes(*message.Context()) : 0);
}

// A text of the job, its code and its message.
void SetText(std::string& text, std::string& code, std::optional<Message>& kept,
             const Message& message) {
    text = message.Text();
    code = message.Code();
    kept = message;
}

using Clock = std::chrono::steady_clock;

// The labels' legends a job keeps, in bytes of text and of their messages' parts.
constexpr std::size_t kMaxLegendBytes = std::size_t{1} << 20;
// Passes the preview's labels to the job's folder and to the store, up to the limit.
class JobRecorder final : public PreviewLabelSink {
  public:
    JobRecorder(JobStore& store, std::int64_t number, std::int64_t maxLabels,
                std::int64_t maxPictureBytes)
        : store_(store),
          number_(number),
          maxLabels_(maxLabels),
          maxPictureBytes_(maxPictureBytes),
          folder_(store.FolderOf(number), JobFolderName(number)) {}

    void Label(const PreviewLabel& label) override {
        if (drawn_ >= maxLabels_) {
            full_ = true;
            return;
        }
        if (folder_.PictureBytes() >= maxPictureBytes_) {
            picturesFull_ = true;
            return;
        }
        folder_.Label(label);
        ++drawn_;
        StoredLabel stored;
        stored.number = label.number;
        stored.quantity = label.quantity;
        stored.widthDots = label.canvas->Width();
        stored.heightDots = label.canvas->Height();
        // The legends of a job are kept up to a limit; the labels past it keep none.
        // A line counts with the parts of its message, which the job keeps too.
        std::size_t bytes = 0;
        for (const auto& line : label.legend)
            bytes += line.size();
        for (const Message& message : label.legendMessages)
            bytes += PartBytes(message);
        const bool room = legendBytes_ + bytes <= kMaxLegendBytes;
        if (room) {
            legendBytes_ += bytes;
            stored.legend = label.legend;
            for (const Message& message : label.legendMessages) {
                stored.legendCodes.emplace_back(message.Code());
                stored.legendMessages.emplace_back(message);
            }
        }
        store_.Update(number_, [&](StoredJob& job) {
            job.labels.push_back(std::move(stored));
            if (!room && !legendsCut_) {
                NoteOn(job, Message("Q812", {{"limit", static_cast<long long>(kMaxLegendBytes)},
                                             {"label", label.number}}));
            }
        });
        legendsCut_ = legendsCut_ || !room;
    }
    // Once only: a second call (after the first failed) finds the sheet closed.
    void Finish(const std::vector<std::string>& notes) override { FinishCoded(notes, {}); }
    void FinishCoded(const std::vector<std::string>& notes,
                     const std::vector<Message>& messages) override {
        if (finished_)
            return;
        finished_ = true;
        folder_.Finish(notes);
        sheetWritten_ = true;
        store_.Update(number_, [&](StoredJob& job) {
            for (std::size_t i = 0; i < notes.size(); ++i) {
                if (i < messages.size()) {
                    NoteOn(job, messages[i]);
                } else {
                    job.notes.push_back(notes[i]);
                    job.noteCodes.emplace_back();
                    job.noteMessages.emplace_back();
                }
            }
        });
    }
    bool Full() const { return full_; }
    bool PicturesFull() const { return picturesFull_; }
    // Whether the pictures stay: a folder whose sheet was not written removes them.
    bool SheetWritten() const { return sheetWritten_; }

  private:
    JobStore& store_;
    std::int64_t number_;
    std::int64_t maxLabels_;
    std::int64_t maxPictureBytes_;
    bool picturesFull_ = false;
    std::int64_t drawn_ = 0;
    std::size_t legendBytes_ = 0;
    bool legendsCut_ = false;
    bool full_ = false;
    bool finished_ = false;
    bool sheetWritten_ = false;
    PreviewFolder folder_;
};

// One job as its bytes arrive: they go to its job.prn and, while the drawing lasts, through
// the preview. The job is made when its first byte arrives: a connection that sends nothing
// (a monitor's check, a port scan) is no job. NUMBER is set to its number as soon as it is
// made, so that an error on its way can still mark the job.
class ArrivingJob {
  public:
    ArrivingJob(JobStore& store, const VirtualPrinterOptions& options, MonoFace* face,
                const std::string& sender, std::int64_t& number)
        : store_(store),
          options_(options),
          face_(face),
          sender_(sender),
          number_(number),
          geometry_(JobFileGeometry(options.preview)),
          labelLimit_("Q820", {{"limit", options.maxLabels}}),
          pictureLimit_("Q813", {{"limit", options.maxPictureBytes}}) {}

    // Writes the bytes and draws them; the job has TOTAL bytes with them.
    void Take(std::string_view bytes, std::int64_t total) {
        if (number_ == 0)
            Begin();
        if (!bytes.empty() &&
            std::fwrite(bytes.data(), 1, bytes.size(), prn_.get()) != bytes.size())
            throw QuernError("Q207", {{"file", prnPath_}, {"reason", std::strerror(errno)}});
        store_.Update(number_, [&](StoredJob& job) { job.bytes = total; });
        Draw([&] { preview_->Feed(bytes); });
        if (const Message* limit = LimitReached(); limit != nullptr && drawing_) {
            drawing_ = false;
            drawError_ = *limit;
        }
    }

    // After the last byte: closes the file, draws the last label and ends the job in the
    // store, saying how the connection ended or where the job was cut off.
    void End(const std::optional<Message>& ending, const std::optional<Message>& cutOff) {
        if (std::fflush(prn_.get()) != 0 || std::fclose(prn_.release()) != 0)
            throw QuernError("Q207", {{"file", prnPath_}, {"reason", std::strerror(errno)}});
        if (drawing_) {
            // The last label may end only here, when the reader knows no more bytes come.
            Draw([&] { preview_->Finish(); });
            if (const Message* limit = LimitReached(); drawing_ && limit != nullptr)
                drawError_ = *limit;
        }
        if (!drawing_) {
            // What was drawn stays; the contact sheet closes with the reason.
            try {
                const Message stopped("Q821", {{"reason", *drawError_}});
                recorder_->FinishCoded({stopped.Text()}, {stopped});
            } catch (const std::exception&) {
            }
        }
        store_.Update(number_, [&](StoredJob& job) {
            job.receiving = false;
            if (ending)
                SetText(job.ending, job.endingCode, job.endingMessage, *ending);
            if (cutOff)
                SetText(job.cutOff, job.cutOffCode, job.cutOffMessage, *cutOff);
            else if (drawError_)
                SetText(job.cutOff, job.cutOffCode, job.cutOffMessage,
                        Message("Q821", {{"reason", *drawError_}}));
            if (!recorder_->SheetWritten())
                job.labels.clear();
        });
        store_.End(number_);
    }

  private:
    void Begin() {
        number_ = store_.Begin(sender_, geometry_.dotsPerMm);
        prnPath_ = store_.FolderOf(number_) + "/job.prn";
        const int fd = store_.CreateJobFile(number_, "job.prn");
        prn_.reset(::fdopen(fd, "wb"));
        if (!prn_) {
            const int err = errno;
            ::close(fd);
            throw QuernError("Q207", {{"file", prnPath_}, {"reason", std::strerror(err)}});
        }
        recorder_.emplace(store_, number_, options_.maxLabels, options_.maxPictureBytes);
        preview_.emplace(options_.preview, *recorder_);
        if (face_ != nullptr)
            preview_->ShareFace(*face_);
    }

    const Message* LimitReached() const {
        return recorder_->Full()           ? &labelLimit_
               : recorder_->PicturesFull() ? &pictureLimit_
                                           : nullptr;
    }

    // A drawing that fails stops the drawing, not the job.
    template <typename Step>
    void Draw(Step&& step) {
        if (!drawing_)
            return;
        try {
            step();
        } catch (const std::exception& e) {
            drawing_ = false;
            drawError_ = MessageOf(e);
        }
    }

    JobStore& store_;
    const VirtualPrinterOptions& options_;
    MonoFace* face_;
    const std::string& sender_;
    std::int64_t& number_;  // 0 until the first byte
    const PreviewGeometry geometry_;
    const Message labelLimit_, pictureLimit_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> prn_{nullptr, std::fclose};
    std::string prnPath_;
    std::optional<JobRecorder> recorder_;
    std::optional<JobPreview> preview_;
    bool drawing_ = true;
    std::optional<Message> drawError_;
};

// The mark of a job that the printer's stop cut off.
constexpr MessageId kStopCutOff = "Q822";

std::string Seconds(std::chrono::milliseconds time) {
    const auto ms = time.count();
    return ms % 1000 == 0 ? IntText(ms / 1000) : std::to_string(static_cast<double>(ms) / 1000);
}

}  // namespace

VirtualPrinter::VirtualPrinter(VirtualPrinterOptions options)
    : options_(std::move(options)),
      store_(options_.preview.folder, options_.keepJobs, &JobSummaryText, options_.keepBytes) {
    int pipeFds[4];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw QuernError("Q902", {{"call", "pipe"}, {"reason", std::strerror(errno)}});
    if (::pipe2(pipeFds + 2, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        throw QuernError("Q902", {{"call", "pipe"}, {"reason", std::strerror(errno)}});
    }
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    cutRead_ = pipeFds[2];
    cutWrite_ = pipeFds[3];
    try {
        listenFd_ = ListenOn(options_.jobs.host, options_.jobs.port, "Q801", jobPort_);
        if (options_.webView)
            web_ = std::make_unique<WebView>(store_, options_.web, options_.webLimits);
    } catch (...) {
        if (listenFd_ >= 0)
            ::close(listenFd_);
        for (const int fd : pipeFds)
            ::close(fd);
        throw;
    }
}

VirtualPrinter::~VirtualPrinter() {
    Stop();
    StopWorkers();
    web_.reset();
    if (listenFd_ >= 0)
        ::close(listenFd_);
    for (const int fd : {wakeRead_, wakeWrite_, cutRead_, cutWrite_})
        ::close(fd);
}

int VirtualPrinter::WebPort() const {
    return web_ ? web_->Port() : 0;
}

void VirtualPrinter::Stop() {
    // The first stop ends the taking of connections and starts the grace of the jobs on their
    // way; the next one cuts them off at once.
    const char byte = 1;
    const int fd = stops_.fetch_add(1) == 0 ? wakeWrite_ : cutWrite_;
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
}

void VirtualPrinter::StartWorkers() {
    const std::size_t count = static_cast<std::size_t>(std::max(1, options_.maxConnections));
    while (workers_.size() < count)
        workers_.emplace_back([this] { Work(); });
}

void VirtualPrinter::StopWorkers() {
    {
        const std::lock_guard lock(queueMutex_);
        closing_ = true;
    }
    queueReady_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
    workers_.clear();
    // Without workers (a printer that never ran) the queue may still hold connections.
    for (const Waiting& w : waiting_)
        ::close(w.fd);
    waiting_.clear();
}

std::size_t VirtualPrinter::Pending() {
    const std::lock_guard lock(queueMutex_);
    return busy_ + waiting_.size();
}

void VirtualPrinter::Work() {
    for (;;) {
        Waiting next;
        {
            std::unique_lock lock(queueMutex_);
            queueReady_.wait(lock, [this] { return closing_ || !waiting_.empty(); });
            if (waiting_.empty())
                return;
            next = std::move(waiting_.front());
            waiting_.pop_front();
            ++busy_;
        }
        Receive(next.fd, next.sender);
        ::close(next.fd);
        const std::lock_guard lock(queueMutex_);
        --busy_;
    }
}

namespace {

// Takes the signal (or whatever made `stopFd` readable) off the descriptor, so that it can
// tell the next one.
void TakeStopSignal(int stopFd) {
    char info[sizeof(signalfd_siginfo)];
    [[maybe_unused]] const ssize_t n = ::read(stopFd, info, sizeof info);
}

}  // namespace

void VirtualPrinter::Run(int stopFd) {
    // One face for every job's resident-font text: made once, not for each connection. A
    // printer without it still serves; each job then tries a face of its own and says why
    // it cannot.
    if (face_ == nullptr) {
        try {
            face_ = std::make_unique<MonoFace>();
        } catch (const std::exception&) {
        }
    }
    StartWorkers();
    if (web_)
        web_->Start();
    bool descriptorsOut = false;
    for (;;) {
        std::size_t waiting;
        {
            const std::lock_guard lock(queueMutex_);
            waiting = waiting_.size();
        }
        // With the queue full (or the descriptors spent), new connections wait in the
        // system's queue; the loop looks again a moment later.
        const bool room = waiting < kMaxWaiting && !descriptorsOut;
        descriptorsOut = false;
        pollfd fds[3] = {
            {wakeRead_, POLLIN, 0}, {stopFd, POLLIN, 0}, {room ? listenFd_ : -1, POLLIN, 0}};
        const int ready = ::poll(fds, 3, room ? -1 : 20);
        if (ready < 0 && errno != EINTR)
            throw QuernError("Q902", {{"call", "poll"}, {"reason", std::strerror(errno)}});
        if (fds[1].revents != 0) {
            TakeStopSignal(stopFd);
            Stop();
        }
        if (fds[0].revents != 0 || fds[1].revents != 0)
            break;
        if ((fds[2].revents & POLLIN) == 0)
            continue;
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        const int client =
            ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
        if (client < 0) {
            // The client gave up, or descriptors ran out for now.
            descriptorsOut = errno == EMFILE || errno == ENFILE;
            continue;
        }
        {
            const std::lock_guard lock(queueMutex_);
            waiting_.push_back({client, AddressText(peer)});
        }
        queueReady_.notify_one();
    }
    // No new jobs; the ones on their way (being received or waiting for a worker) have the
    // grace to arrive whole, and a second stop (a second signal) cuts them off at once.
    ::close(listenFd_);
    listenFd_ = -1;
    if (const std::size_t pending = Pending(); pending > 0 && options_.reportError) {
        options_.reportError(
            Message("Q807", {{"count", pending}, {"seconds", Seconds(options_.stopGrace)}}));
    }
    while (Pending() > 0) {
        pollfd second{stopFd, POLLIN, 0};
        if (::poll(&second, 1, 50) > 0) {
            TakeStopSignal(stopFd);
            Stop();
        }
    }
    StopWorkers();
    if (web_)
        web_->Stop();
}

void VirtualPrinter::Receive(int client, const std::string& sender) {
    std::int64_t number = 0;
    try {
        ArrivingJob arriving(store_, options_, face_.get(), sender, number);
        std::optional<Message> ending, cutOff;
        std::int64_t bytes = 0;
        const auto start = Clock::now();
        auto waitingSince = start;
        // Set once the printer stops: the end of the grace the job has to arrive whole.
        std::optional<Clock::time_point> graceEnd;
        std::string buffer(1 << 16, '\0');
        for (;;) {
            const auto now = Clock::now();
            const auto idleLeft = options_.idleTimeout - (now - waitingSince);
            const auto totalLeft = options_.connectionTime - (now - start);
            if (totalLeft <= Clock::duration::zero()) {
                cutOff = Message("Q823", {{"seconds", Seconds(options_.connectionTime)}});
                break;
            }
            if (idleLeft <= Clock::duration::zero()) {
                ending = Message("Q824", {{"seconds", Seconds(options_.idleTimeout)}});
                break;
            }
            auto left = std::min<Clock::duration>(idleLeft, totalLeft);
            if (graceEnd) {
                if (now >= *graceEnd) {
                    cutOff = Message(kStopCutOff);
                    break;
                }
                left = std::min<Clock::duration>(left, *graceEnd - now);
            }
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(left);
            pollfd p[2] = {{client, POLLIN, 0}, {graceEnd ? cutRead_ : wakeRead_, POLLIN, 0}};
            const int ready = ::poll(p, 2, static_cast<int>(wait.count()));
            if (ready < 0 && errno != EINTR)
                throw QuernError("Q902", {{"call", "poll"}, {"reason", std::strerror(errno)}});
            if (ready > 0 && p[1].revents != 0) {
                if (graceEnd) {
                    cutOff = Message(kStopCutOff);
                    break;
                }
                graceEnd = Clock::now() + options_.stopGrace;
                continue;
            }
            if (ready <= 0)
                continue;
            const ssize_t n = ::recv(client, buffer.data(), buffer.size(), 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n < 0) {
                ending = Message("Q825", {{"reason", std::strerror(errno)}});
                break;
            }
            if (n == 0) {
                ending = Message("Q826");
                break;
            }
            std::size_t take = static_cast<std::size_t>(n);
            if (bytes + n > options_.maxJobBytes) {
                take = static_cast<std::size_t>(options_.maxJobBytes - bytes);
                cutOff = Message("Q827", {{"limit", options_.maxJobBytes}});
            }
            bytes += static_cast<std::int64_t>(take);
            arriving.Take(std::string_view(buffer.data(), take), bytes);
            if (cutOff)
                break;
            // Idle time counts from when the printer is ready for more, not while it draws.
            waitingSince = Clock::now();
        }
        if (number == 0) {
            // Counted, not kept: nothing arrived.
            const std::int64_t empty = ++emptyConnections_;
            if (options_.reportError) {
                options_.reportError(Message("Q806", {{"sender", sender}, {"count", empty}}));
            }
            return;
        }
        arriving.End(ending, cutOff);
    } catch (const std::exception& e) {
        // The store's own troubles (a full disk): the job is marked, the server goes on.
        if (number == 0) {
            if (options_.reportError) {
                Message error = MessageOf(e);
                error.SetContext(Message("client", {{"sender", sender}}));
                options_.reportError(error);
            }
            return;
        }
        // A picture folder that did not finish took its pictures with it: their labels go.
        const std::string folder = store_.FolderOf(number);
        store_.Update(number, [&](StoredJob& job) {
            job.receiving = false;
            NoteOn(job, MessageOf(e));
            if (job.cutOff.empty())
                SetText(job.cutOff, job.cutOffCode, job.cutOffMessage, MessageOf(e));
            std::erase_if(job.labels, [&](const StoredLabel& label) {
                return !FileExists(folder + "/" + PreviewFileName(label.number));
            });
        });
        try {
            store_.End(number);
        } catch (const std::exception&) {
        }
    }
}

void ServeVirtualPrinter(const VirtualPrinterOptions& options) {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before any thread starts, so that every thread inherits the mask and the
    // signals reach the signalfd only.
    if (const int err = ::pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr); err != 0)
        throw QuernError("Q902", {{"call", "pthread_sigmask"}, {"reason", std::strerror(err)}});
    // A file-size limit makes a write fail like a full disk does, rather than end the server.
    ::signal(SIGXFSZ, SIG_IGN);
    const int signals = ::signalfd(-1, &stopSignals, SFD_CLOEXEC);
    if (signals < 0)
        throw QuernError("Q902", {{"call", "signalfd"}, {"reason", std::strerror(errno)}});
    std::unique_ptr<int, void (*)(int*)> closer(new int(signals), [](int* fd) {
        ::close(*fd);
        delete fd;
    });
    VirtualPrinterOptions serving = options;
    serving.reportError = [](const Message& message) {
        std::cerr << "quern: " + message.CodedText() + "\n" << std::flush;
    };
    VirtualPrinter printer(serving);
    const auto host = [](const std::string& name) {
        return name.find(':') != std::string::npos ? "[" + name + "]" : name;
    };
    // Where it listens, as HOST:PORT tokens a script can pick out in either language.
    const std::string jobs = host(options.jobs.host) + ":" + std::to_string(printer.JobPort());
    const Message listening =
        options.webView
            ? Message("listening-web",
                      {{"jobs", jobs},
                       {"web", host(options.web.host) + ":" + std::to_string(printer.WebPort())}})
            : Message("listening", {{"jobs", jobs}});
    std::cout << "quern: " << listening.Text() << std::endl;
    printer.Run(signals);
}

}  // namespace quern
