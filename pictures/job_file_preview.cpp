/*
 * Reads a job file, or standard input, in pieces and feeds them to a JobPreview that draws into a
 * PreviewFolder. JobFileReader owns the descriptor and the buffer, and PreviewJobFile runs the
 * loop until the input ends. Failures travel as exceptions through all of it.
 */
#include "pictures/job_file_preview.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fields/numtext.h"
#include "interpreter/interpreter.h"
#include "pictures/contact_sheet.h"
#include "pictures/job_preview.h"
#include "platform/cores.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/signals.h"

namespace quern {

PreviewGeometry JobFileGeometry(const PreviewRequest& request) {
    const int dpi = request.dpi > 0 ? request.dpi : 203;
    PreviewGeometry geometry;
    // Dots per millimetre are rounded before the size is worked out: 203 dpi gives 8, so 100 mm is
    // 800 dots, and 300 dpi gives 12, so 1200.
    geometry.dotsPerMm = RoundHalfAway(dpi / 25.4);
    geometry.width =
        RoundHalfAway(static_cast<long double>(request.labelWidthMm) * geometry.dotsPerMm);
    geometry.height =
        RoundHalfAway(static_cast<long double>(request.labelHeightMm) * geometry.dotsPerMm);
    geometry.labelSizeGiven = request.labelSizeGiven;
    return geometry;
}

JobFileReader::JobFileReader(std::string path) : path_(std::move(path)) {
    // Standard input is duplicated, so the destructor closes a descriptor of its own and leaves
    // the process's input open.
    fd_ = path_ == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                       : ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) {
        const int err = errno;
        ThrowIfStopped();  // a FIFO without a writer yet waits in open
        if (!FileExists(path_))
            throw QuernError("Q601", {{"file", path_}});
        throw QuernError("Q201", {{"file", path_}, {"reason", std::strerror(err)}});
    }
    buffer_.resize(1 << 16);
}

JobFileReader::~JobFileReader() {
    ::close(fd_);
}

// The piece points into buffer_ and holds only until the next call. Pieces end wherever read
// stopped, so a command may be split between two.
bool JobFileReader::Next(std::string_view& piece) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
        const int err = errno;
        ThrowIfStopped();
        // A signal that doesn't stop the run just repeats the read.
        if (n < 0 && err == EINTR)
            continue;
        if (n < 0)
            throw QuernError("Q202", {{"file", path_}, {"reason", std::strerror(err)}});
        if (n == 0)
            return false;
        total_ += n;
        // The same message as for any other input over its cap.
        if (total_ > kMaxJobFileBytes)
            throw QuernError(
                "Q212", {{"file", path_}, {"limit", static_cast<long long>(kMaxJobFileBytes)}});
        piece = std::string_view(buffer_.data(), static_cast<std::size_t>(n));
        return true;
    }
}

void PreviewJobFile(const PreviewRequest& request) {
    // Opened before the folder is made, so a missing job file leaves an earlier preview untouched.
    JobFileReader file(request.jobFile);
    PreviewFolder folder(request.folder, std::string(FileNamePart(request.jobFile)), false,
                         UsableCores());
    JobPreview preview(request, folder);
    std::string_view piece;
    while (file.Next(piece))
        preview.Feed(piece);
    preview.Finish();
}

}  // namespace quern
