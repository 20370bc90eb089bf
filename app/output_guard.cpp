#include "app/output_guard.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/error.h"
#include "platform/files.h"

namespace quern {

void RefuseOutputOverInputs(const std::string& output, const std::vector<std::string>& inputs) {
    struct stat st {};
    const bool found =
        output == "-" ? ::fstat(STDOUT_FILENO, &st) == 0 : ::stat(output.c_str(), &st) == 0;
    // A device or a pipe is not replaced by the job.
    if (!found || !S_ISREG(st.st_mode))
        return;
    const FileIdentity target{static_cast<std::uint64_t>(st.st_dev),
                              static_cast<std::uint64_t>(st.st_ino)};
    for (const std::string& input : inputs) {
        if (IdentityOf(input) == target) {
            throw QuernError("輸出檔 \"" + output + "\" 就是輸入檔 \"" + input +
                             "\"，寫入工作會毀掉它");
        }
    }
}

}  // namespace quern
