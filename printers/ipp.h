// IPP through libcups: a connection to a printer or print server with every wait bounded,
// and the requests shared by printers reached directly and the queues of the print server.
#pragma once

#include <chrono>
#include <string>

#include "printers/destination.h"

namespace quern {

// The state and conditions of the print queue QUEUE of the print server libcups is set up
// for (CUPS_SERVER, client.conf).
PrinterStatus QueueStatus(const std::string& queue, const DirectOptions& options);

// Follows job JOBID of that print server until it ended or DEADLINE.
JobEnd WaitForQueueJob(const std::string& queue, int jobId,
                       std::chrono::steady_clock::time_point deadline,
                       const DirectOptions& options);

}  // namespace quern
