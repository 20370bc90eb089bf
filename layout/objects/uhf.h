#pragma once

#include "fields/kirofnc.h"
#include "layout/kirolibs.h"

namespace quern {

// A UHF RFID tag that the printer writes into the label. Only the section name of the common
// fields is used. The access and kill codes are secrets: they go to the printer and nowhere else.
class TKiroUHF : public TKiroObject {
  public:
    TKiroUHF() : TKiroObject(ObjectKind::UHF) {}

    ValueTemplate EPC;
    ValueTemplate UserData;  // loaded; no command carries it
    ValueTemplate TID;
    ValueTemplate AccessCode;
    ValueTemplate KillCode;  // loaded; no command carries it
    char ValueType = 'C';
    // Whether the section has the key at all: an absent key sends no element.
    bool HasTID = false;
    bool HasAccessCode = false;
};

}  // namespace quern
