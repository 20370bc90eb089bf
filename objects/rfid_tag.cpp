#include "objects/rfid_tag.h"

#include "commands/writer.h"
#include "fields/numtext.h"
#include "objects/job_context.h"
#include "platform/error.h"

namespace quern {

void RfidTag::Load(const SectionReader& s) {
    epc = s.Template("EPC");
    userData = s.Template("UserData");
    tid = s.Template("TID");
    accessCode = s.Template("AccessCode");
    killCode = s.Template("KillCode");
    valueType = s.ValueType();
    hasTid = s.Has("TID");
    hasAccessCode = s.Has("AccessCode");
}

namespace {

// An optional element: left out when its value is only blanks and control bytes.
void AppendTagElement(std::string& out, const std::string& value) {
    if (Trim(value).empty())
        return;
    out += ",i:";
    out += value;
}

}  // namespace

void RfidTag::AppendCommands(const JobContext& job, std::string_view record,
                             std::string& out) const {
    AppendCommand(out, code::kRfidWrite);
    out += "e:z,d:";
    out += job.ComposeCommandText(epc, valueType, record);
    if (hasTid)
        AppendTagElement(out, job.ComposeCommandText(tid, valueType, record));
    if (hasAccessCode) {
        std::string composed;
        try {
            composed = job.ComposeCommandText(accessCode, valueType, record);
        } catch (const QuernError&) {
            // The message of a failed composition may quote the template or the value; the
            // code must not appear on screen.
            throw QuernError("Q110");
        }
        AppendTagElement(out, composed);
    }
    out += ';';
}

}  // namespace quern
