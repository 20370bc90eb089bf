// Printer model settings sections ("NR20" ... "KSeries") and the job header.
#pragma once

#include <cstdint>
#include <string>

#include "layout/kirolibs.h"

namespace quern {

class TKiroLabel;

// Sections "NR20", "NR40", "NR41", "NR28": numbers.
class TKiroNRSeting : public TKiroObject {
  public:
    TKiroNRSeting() : TKiroObject(ObjectKind::NRSettings) {}

    double HeadOffset = 0.0;  // millimetres; no command sends it
    std::int32_t BackFeed = 0;
    std::int32_t PrintMode = 1;
    std::int32_t SensorType = 2;
    std::int32_t PitchOffset = 19;
    std::int32_t PrintDarkness = 200;
    std::int32_t MediaAdjustment = 3300;
    std::int32_t ClearMemory = 0;  // no command sends it
};

// Sections "NS40", "NS41", "NS48v", "NS42v": texts sent as written.
class TKiroNSSeting : public TKiroObject {
  public:
    TKiroNSSeting() : TKiroObject(ObjectKind::NSSettings) {}

    std::string PrintType = "0";
    std::string PitchOffset = "+20";
    std::string TearOffset = "+00";
    std::string SensorType = "1";
    std::string LabelSelect = "0";
    std::string PrintDarkness = "C";  // the darkness-range letter; no command sends it
};

// Sections "NU48", "NU28", "NU42": texts sent as written.
class TKiroNUSeting : public TKiroObject {
  public:
    TKiroNUSeting() : TKiroObject(ObjectKind::NUSettings) {}

    std::string PrintType = "0";
    std::string PrintMode = "0";
    std::string PitchOffset;  // empty: not sent
    std::string TearOffset;   // empty: not sent
    std::string SensorType = "1";
    std::string Reserved;  // no key fills it
    std::string PrintDarkness = "B";
};

// Section "KSeries": texts kept, none of them sent.
class TKiroNWSeting : public TKiroObject {
  public:
    TKiroNWSeting() : TKiroObject(ObjectKind::NWSettings) {}

    std::string DarkNessRange = "A";
    std::string SensorType = "1";
    std::string PrintType = "0";
    std::string PrintMode = "0";
    std::string PitchOffsetType = "3";
};

// The darkness-range letter the model sections name: the NS series' PrintDarkness, then the
// KSeries DarkNessRange, then the NU series' PrintDarkness, each later one replacing the
// earlier; empty without any of these sections. The header's darkness command does not use
// it: it keeps sending "B", which is what the printers have always received.
std::string ModelDarknessRange(const TKiroLabel& label);

}  // namespace quern
