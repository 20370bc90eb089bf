/*
 * Converts the text of one layout section into the typed values that label objects load, and keeps
 * the finished objects in a list. A SectionReader is tied to one section: the layout file answers
 * its look-ups, while the layout supplies the dots per millimetre and the code page. The list owns
 * its objects and numbers them in the order they were added.
 */
#include "layout/label_object.h"

#include <algorithm>
#include <cmath>

#include "fields/numtext.h"
#include "layout/label_layout.h"
#include "layout/layout_file.h"
#include "platform/error.h"

namespace quern {

// Only 90, 180 and 270 are translated; any other number is kept as it stands, so 0 to 3 pass
// through as ready codes.
Rotation Rotation::FromDegrees(std::int32_t degrees) {
    switch (degrees) {
        case 90:
            return Rotation{1};
        case 180:
            return Rotation{2};
        case 270:
            return Rotation{3};
        default:
            return Rotation{degrees};
    }
}

std::string SectionReader::String(std::string_view key, std::string_view def) const {
    return file_.ReadString(section_, key, def);
}

// Differs from String only in cutting the value, or the default, to 255 bytes.
std::string SectionReader::Text(std::string_view key, std::string_view def) const {
    return file_.ReadString(section_, key, def).substr(0, 255);
}

std::int32_t SectionReader::Integer(std::string_view key, std::int32_t def) const {
    // The range check below sees the default too, so a default outside the limits would also raise
    // the error.
    const std::int32_t value = file_.ReadInteger(section_, key, def);
    // Far beyond any size, count or code an object takes, and small enough that the sums and
    // products made of it stay inside 32 bits.
    if (capIntegers_ && (value < -kMaxObjectInteger || value > kMaxObjectInteger))
        throw QuernError("Q113", {{"section", section_},
                                  {"key", key},
                                  {"value", value},
                                  {"min", -kMaxObjectInteger},
                                  {"max", kMaxObjectInteger}});
    return value;
}

double SectionReader::Float(std::string_view key, double def) const {
    return file_.ReadFloat(section_, key, def);
}

// Fractions are dropped toward zero: 2.6 mm at 8 dots per millimetre is 20.8, so 20. NaN is
// replaced and the rest clamped before the cast, because converting a double that does not fit in
// 32 bits is undefined.
std::int32_t SectionReader::TruncatedDots(std::string_view key) const {
    const double dots = std::trunc(Float(key, 0.0) * layout_.dotsPerMm);
    constexpr double lo = -LabelLayout::kMaxDots;
    constexpr double hi = LabelLayout::kMaxDots;
    return static_cast<std::int32_t>(std::isnan(dots) ? 0.0 : std::clamp(dots, lo, hi));
}

double SectionReader::DotsPerMm() const {
    return layout_.dotsPerMm;
}

bool SectionReader::Bool(std::string_view key, bool def) const {
    return file_.ReadBool(section_, key, def);
}

bool SectionReader::Has(std::string_view key) const {
    return file_.ValueExists(section_, key);
}

// A key that is present but empty also gives the default, where String would return the empty
// text.
char SectionReader::Letter(std::string_view key, char def) const {
    const std::string value = file_.ReadString(section_, key, std::string(1, def));
    return value.empty() ? def : value[0];
}

// The default is parsed as a template just like a value from the file.
ValueTemplate SectionReader::Template(std::string_view key, std::string_view def) const {
    return ParseValueTemplate(file_.ReadString(section_, key, def), layout_.Code());
}

char SectionReader::ValueType() const {
    return ValueTypeLetter(file_.ReadString(section_, "ValueType", "C"));
}

void LabelObject::LoadPosition(const SectionReader& section, double defMm) {
    horizontalMm = section.Float("Horizontal", defMm);
    verticalMm = section.Float("Vertical", defMm);
}

std::int32_t ObjectList::Add(std::unique_ptr<LabelObject> object) {
    items_.push_back(std::move(object));
    return Count() - 1;
}

// The list keeps ownership; the reference lasts only as long as the object stays in it. A negative
// or too large index raises an error.
LabelObject& ObjectList::Items(std::int32_t index) const {
    if (index < 0 || index >= Count())
        ThrowListIndex(index);
    return *items_[static_cast<std::size_t>(index)];
}

}  // namespace quern
