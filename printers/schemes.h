// What each way of reaching a printer provides; the table of schemes in destination.cpp
// holds one row of these per URI scheme.
#pragma once

#include <memory>
#include <optional>

#include "printers/destination.h"

namespace quern {

std::unique_ptr<DirectJob> StartSocketJob(const Destination& dest, const DirectOptions& options);
std::unique_ptr<DirectJob> StartIppJob(const Destination& dest, const DirectOptions& options);
std::unique_ptr<DirectJob> StartLpdJob(const Destination& dest, const DirectOptions& options);

// A socket or LPD printer through SNMP (nullopt when the URI turns SNMP off).
std::optional<PrinterStatus> SnmpStatus(const Destination& dest, const DirectOptions& options);
std::optional<PrinterStatus> IppStatus(const Destination& dest, const DirectOptions& options);

}  // namespace quern
