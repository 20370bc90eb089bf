/*
 * Looks up the identity of the file about to be written, then tests the inputs against it one by
 * one until one raises; a target without an identity ends the check at once, with no input looked
 * at.
 */
#include "app/output_guard.h"

#include "platform/files.h"

namespace quern {

void RefuseOutputOverInputs(const std::string& output, const std::vector<std::string>& inputs) {
    // A device or a pipe is not replaced by the job.
    const std::optional<FileIdentity> target = OutputFileIdentity(output);
    if (!target)
        return;
    for (const std::string& input : inputs)
        RefuseInputThatIsOutput(input, output, *target);
}

void RefuseReportOverInputs(const std::string& report, const std::vector<std::string>& inputs) {
    const std::optional<FileIdentity> target = OutputFileIdentity(report);
    if (!target)
        return;
    for (const std::string& input : inputs)
        RefuseInputThatIsReport(input, report, *target);
}

}  // namespace quern
