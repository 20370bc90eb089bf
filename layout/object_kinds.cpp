/*
 * Maps the name of a label section to the class that loads it. Both lookups rest on one constant
 * table of name prefixes: KindOfSection scans it for the best match, and MakeObjectForSection
 * calls the factory stored in the row it gets back. The new object is still empty, so its Load
 * must run before it holds anything from the layout.
 */
#include "layout/object_kinds.h"

#include "layout/objects/copy_area.h"
#include "layout/objects/data_bar_code.h"
#include "layout/objects/data_matrix.h"
#include "layout/objects/drawn_ean13.h"
#include "layout/objects/host_font_text.h"
#include "layout/objects/image_file.h"
#include "layout/objects/line_or_box.h"
#include "layout/objects/micro_pdf417.h"
#include "layout/objects/pdf417.h"
#include "layout/objects/printer_barcode.h"
#include "layout/objects/qr_code.h"
#include "layout/objects/raster_font_text.h"
#include "layout/objects/resident_font_text.h"
#include "layout/objects/reverse_area.h"
#include "layout/objects/rfid_tag.h"
#include "layout/objects/scalable_font_text.h"
#include "layout/objects/variable_ratio_barcode.h"

namespace quern {

namespace {

// Gives each class a plain function with the same signature, so that the table can hold its
// address. The result converts to a pointer to LabelObject and is deleted through that type, which
// requires a virtual destructor there.
template <typename T>
std::unique_ptr<LabelObject> Make() {
    return std::make_unique<T>();
}

// The longest prefix that matches wins, so "EU" names the DataBar code and any other "E" a
// variable-ratio barcode. A new kind is its own file pair and one row here.
constexpr ObjectKind kObjectKinds[] = {
    {"A", &Make<RasterFontText>, "raster-font text", true},
    {"B", &Make<PrinterBarcode>, "barcode", true},
    {"C", &Make<DrawnEan13>, "EAN-13", true},
    {"E", &Make<VariableRatioBarcode>, "barcode", true},
    {"EU", &Make<DataBarCode>, "GS1 DataBar", true},
    {"G", &Make<ImageFile>, "image", false},
    {"I", &Make<ResidentFontText>, "resident-font text", true},
    {"L", &Make<LineOrBox>, "line", false},
    {"M", &Make<DataMatrix>, "Data Matrix", true},
    {"O", &Make<CopyArea>, "copied area", false},
    {"P", &Make<Pdf417>, "PDF417", true},
    {"p", &Make<MicroPdf417>, "MicroPDF417", true},
    {"Q", &Make<QrCode>, "QR Code", true},
    {"R", &Make<ReverseArea>, "reverse area", false},
    {"T", &Make<HostFontText>, "TrueType text", true},
    {"U", &Make<RfidTag>, "RFID tag", false},
    {"V", &Make<ScalableFontText>, "outline-font text", true},
};

}  // namespace

// The span views a table with static lifetime, so it and pointers to its rows stay valid for the
// whole run.
std::span<const ObjectKind> ObjectKinds() {
    return kObjectKinds;
}

const ObjectKind* KindOfSection(std::string_view name) {
    const ObjectKind* best = nullptr;
    for (const ObjectKind& kind : kObjectKinds) {
        // Row order does not decide the match: for "EU1" the row "E" matches first and "EU" then
        // replaces it because 2 > 1, while "E1" stays with "E". Case counts, so "P1" and "p1" give
        // different kinds. An empty name matches no row.
        if (name.starts_with(kind.prefix) &&
            (best == nullptr || kind.prefix.size() > best->prefix.size())) {
            best = &kind;
        }
    }
    return best;
}

std::unique_ptr<LabelObject> MakeObjectForSection(std::string_view name) {
    const ObjectKind* kind = KindOfSection(name);
    return kind != nullptr ? kind->make() : nullptr;
}

}  // namespace quern
