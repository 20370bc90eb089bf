// The entry of quern-modes.
#include "app/module_tables.h"

namespace {

// A free function around the member call, so that the table can hold it as a plain function
// pointer like the other runs.
std::int64_t FindingCount(const quern::CheckTotals& totals) {
    return totals.FindingCount();
}

}  // namespace

QUERN_MODULE_ENTRY const void* quern_mode_runs() {
    using namespace quern;
    // Filled by position, so the order must follow ModeRuns; static, because callers keep using
    // the table after this returns, through an unchecked cast from void.
    static constexpr ModeRuns kRuns{&CheckJob,
                                    &DumpJob,
                                    &DumpJobFile,
                                    &PreviewJobFile,
                                    &ServeVirtualPrinter,
                                    &RunPreviewedJob,
                                    &RefuseInputInPreviewFolder,
                                    &FindingCount};
    return &kRuns;
}
