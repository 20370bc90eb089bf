// Signals: a write into a closed pipe or past the file-size limit is an error to report, not a
// silent death; an interrupt or a termination request stops the run at its next write or
// record, so that its temporary file is removed and its print job cancelled.
#pragma once

#include <string>

#include "platform/message.h"

namespace quern {

// Ignores SIGPIPE and SIGXFSZ (the failed write then says why) and catches SIGINT and SIGTERM
// once: the second one ends the program at once. Calls that wait (reads, writes) return early
// when one arrives.
void InstallSignalHandling();
// The signal that asked the run to stop; 0 when none did.
int StopSignal();
// Raises StopMessage when a signal asked the run to stop.
void ThrowIfStopped();
// Q901, with the signal's name.
Message StopMessage(int signal);

}  // namespace quern
