// The label object base class, the owning object list and the shared object helpers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fields/numtext.h"

namespace quern {

// Every class that derives from TKiroObject, so that the command generator can pick the
// generator of an object by its class.
enum class ObjectKind {
    IntFont,
    VectorFont,
    RasierFont,
    Barcode,
    VarBarCode,
    EUCode,
    QRCode,
    PDF417,
    MicroPDF417,
    DataMatrix,
    UHF,
    LineBox,
    Reverse,
    CopyArea,
    Text,
    CBarCode,
    Graphy,
    NRSettings,
    NSSettings,
    NUSettings,
    NWSettings,
};

class TKiroObject {
  public:
    explicit TKiroObject(ObjectKind kind) : Kind(kind) {}
    virtual ~TKiroObject() = default;
    TKiroObject(const TKiroObject&) = delete;
    TKiroObject& operator=(const TKiroObject&) = delete;

    const ObjectKind Kind;
    std::string Name;         // the section the object was loaded from
    double Horizontal = 0.0;  // millimetres
    double Vertical = 0.0;    // millimetres
    std::int32_t Rotate = 0;  // as the object's loader stores it
};

class TKiroObjList {
  public:
    std::int32_t Add(std::unique_ptr<TKiroObject> object);
    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    // Raises the list-index error outside the list.
    TKiroObject& Items(std::int32_t index) const;
    void Clear() { items_.clear(); }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

  private:
    std::vector<std::unique_ptr<TKiroObject>> items_;
};

// 90, 180 and 270 degrees become 1, 2 and 3; every other value passes unchanged.
std::int32_t RotationCode(std::int32_t degrees);

}  // namespace quern
