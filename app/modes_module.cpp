// The entry of quern-modes.
#include "app/module_tables.h"
#include "app/service_pictures.h"

namespace {

std::int64_t FindingCount(const quern::CheckTotals& totals) {
    return totals.FindingCount();
}

}  // namespace

QUERN_MODULE_ENTRY const void* quern_mode_runs() {
    using namespace quern;
    static constexpr ModeRuns kRuns{&CheckJob,
                                    &DumpJob,
                                    &DumpJobFile,
                                    &PreviewJobFile,
                                    &ServeVirtualPrinter,
                                    &RunPreviewedJob,
                                    &RefuseInputInPreviewFolder,
                                    &FindingCount,
                                    &DrawJobLabel};
    return &kRuns;
}
