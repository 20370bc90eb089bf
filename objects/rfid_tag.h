#pragma once

#include "objects/label_object.h"

namespace quern {

// A UHF RFID tag that the printer writes into the label ("U" sections). Of the common fields
// only the section name is used. The access and kill codes are secrets: they go to the printer
// and nowhere else.
class RfidTag : public LabelObject {
  public:
    void Load(const SectionReader& section) override;
    void AppendCommands(const JobContext& job, std::string_view record,
                        std::string& out) const override;

    ValueTemplate epc;
    ValueTemplate userData;  // loaded; no command carries it
    ValueTemplate tid;
    ValueTemplate accessCode;
    ValueTemplate killCode;  // loaded; no command carries it
    char valueType = 'C';
    // Whether the section has the key at all: an absent key sends no element.
    bool hasTid = false;
    bool hasAccessCode = false;
};

}  // namespace quern
