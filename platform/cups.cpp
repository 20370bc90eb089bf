// Print queues through CUPS.
#include "platform/error.h"
#include "platform/printsystem.h"

namespace quern {

namespace {

class CupsPrintSystem final : public PrintSystem {
  public:
    std::vector<std::string> PrinterNames() override { return {}; }
    std::optional<int> ResolutionDpi(const std::string&) override { return std::nullopt; }
    std::unique_ptr<JobSink> StartJob(const std::string& printer) override {
        throw QuernError("RAW Print 找不到印表機:" + printer);
    }
};

}  // namespace

std::unique_ptr<PrintSystem> MakeCupsPrintSystem() {
    return std::make_unique<CupsPrintSystem>();
}

}  // namespace quern
