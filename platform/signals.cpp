#include "platform/signals.h"

#include <signal.h>

#include <csignal>

#include "platform/error.h"

namespace quern {

namespace {

// The program's one piece of global mutable state: a signal handler can only tell the rest of
// the program through a flag of this type. Written by the handler, read between writes and
// records.
volatile std::sig_atomic_t stopSignal = 0;

void OnStopSignal(int signal) {
    stopSignal = signal;
}

}  // namespace

void InstallSignalHandling() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
    // No SA_RESTART: a read or write that waits returns EINTR, and the caller looks at the flag.
    struct sigaction stop {};
    stop.sa_handler = OnStopSignal;
    stop.sa_flags = SA_RESETHAND;
    sigemptyset(&stop.sa_mask);
    for (const int signal : {SIGINT, SIGTERM}) {
        // A signal ignored on entry (a background job of a shell, nohup) stays ignored.
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            ::sigaction(signal, &stop, nullptr);
    }
}

int StopSignal() {
    return stopSignal;
}

Message StopMessage(int signal) {
    const char* name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "?";
    return Message("Q901", {{"signal", name}});
}

void ThrowIfStopped() {
    if (const int signal = stopSignal)
        throw QuernError(StopMessage(signal));
}

}  // namespace quern
