#include "layout/objects/uhf.h"

#include "layout/kirolabel.h"
#include "platform/error.h"

namespace quern {

void TKiroLabel::LoadUHF(const std::string& section) {
    const TKiroIniFile& ini = Ini();
    auto object = std::make_unique<TKiroUHF>();
    object->Name = section;
    object->EPC = ReadTemplate(section, "EPC");
    object->UserData = ReadTemplate(section, "UserData");
    object->TID = ReadTemplate(section, "TID");
    object->AccessCode = ReadTemplate(section, "AccessCode");
    object->KillCode = ReadTemplate(section, "KillCode");
    object->ValueType = ReadValueType(section);
    object->HasTID = ini.ValueExists(section, "TID");
    object->HasAccessCode = ini.ValueExists(section, "AccessCode");
    Objects.Add(std::move(object));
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

std::string TKiroGIN::UHFCommands(const TKiroUHF& o, std::string_view record) const {
    std::string out{ESC, 'I', 'P', '0', 'e', ':', 'z', ',', 'd', ':'};
    out += ComposeValue(o.EPC, o.ValueType, record);
    if (o.HasTID)
        AppendTagElement(out, ComposeValue(o.TID, o.ValueType, record));
    if (o.HasAccessCode) {
        std::string code;
        try {
            code = ComposeValue(o.AccessCode, o.ValueType, record);
        } catch (const QuernError&) {
            // The message of a failed composition may quote the template or the value; the
            // code must not appear on screen.
            throw QuernError("無法組成 RFID 存取碼 (AccessCode)");
        }
        AppendTagElement(out, code);
    }
    out += ';';
    return out;
}

}  // namespace quern
