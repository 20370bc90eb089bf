// The preflight check: every label of the job is built as for printing, drawn as the printer
// draws it and checked; nothing is printed. One line a finding goes to `out`, in label order,
// and a summary after them.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "check/gs1_applications.h"
#include "objects/render_cache.h"

namespace quern {

class JobRunner;
class LabelBodyObserver;
class LabelCommandBuilder;

struct CheckOptions {
    std::string reportPath;  // JSON Lines report; none when empty
    unsigned workers = 0;    // threads that draw and check labels; 0: one more than the cores
    // A folder for the pictures of the checked labels, their findings marked; none when empty.
    std::string previewFolder;
    std::string previewTitle;  // the job's name on the sheet (UTF-8)
    bool verify = false;       // every symbol verified too (check/verification.h)
    Gs1Application verifySpec = Gs1Application::kNone;
};

struct CheckTotals {
    std::int64_t labels = 0;
    std::int64_t labelsWithFindings = 0;
    std::map<std::string, std::int64_t> findings;  // by code
    std::int64_t symbolsDecoded = 0;
    std::int64_t symbolsNotChecked = 0;
    std::map<char, std::int64_t> verifiedGrades;  // symbols verified, by overall grade

    std::int64_t FindingCount() const;
};

// One object's commands within a label body, and what the host drew for it.
struct ObjectSpan {
    std::size_t begin = 0, end = 0;
    std::size_t object = 0;  // index in the layout's object list
    HostDrawingNote drawing;
};

// A label body (ESC "A" and the objects' commands), built as the job builds it, with where
// each object's commands are: the check knows from it which section drew what.
struct ObjectByObjectBody {
    std::string bytes;
    std::vector<ObjectSpan> spans;  // one per object, in the layout's order
};
// ALSO (when given) is told of every object as well.
ObjectByObjectBody BuildObjectByObject(LabelCommandBuilder& commands, std::string_view record,
                                       LabelBodyObserver* also = nullptr);

// Checks the job of the layout over job.dataFileName.
CheckTotals CheckJob(JobRunner& job, const CheckOptions& options, std::ostream& out);

}  // namespace quern
