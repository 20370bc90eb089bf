#include "objects/object_kinds.h"

#include "objects/copy_area.h"
#include "objects/data_bar_code.h"
#include "objects/data_matrix.h"
#include "objects/drawn_ean13.h"
#include "objects/host_font_text.h"
#include "objects/image_file.h"
#include "objects/line_or_box.h"
#include "objects/micro_pdf417.h"
#include "objects/pdf417.h"
#include "objects/printer_barcode.h"
#include "objects/qr_code.h"
#include "objects/raster_font_text.h"
#include "objects/resident_font_text.h"
#include "objects/reverse_area.h"
#include "objects/rfid_tag.h"
#include "objects/scalable_font_text.h"
#include "objects/table_maker.h"
#include "objects/variable_ratio_barcode.h"

namespace quern {

namespace {

// The longest prefix that matches wins, so "EU" names the DataBar code and any other "E" a
// variable-ratio barcode. A new kind is its own file pair and one row here. The last column
// is what the kind's commands add to the object's position in dots: the printer counts from
// 1 for most kinds, a line's V from 2, and some kinds send the position as it is.
constexpr ObjectKind kObjectKinds[] = {
    {"A", &Make<RasterFontText>, "raster-font text", true, {1, 1}},
    {"B", &Make<PrinterBarcode>, "barcode", true, {1, 1}},
    {"C", &Make<DrawnEan13>, "EAN-13", true, {1, 1}},
    {"E", &Make<VariableRatioBarcode>, "barcode", true, {0, 0}},
    {"EU", &Make<DataBarCode>, "GS1 DataBar", true, {1, 1}},
    {"G", &Make<ImageFile>, "image", false, {1, 1}},
    {"I", &Make<ResidentFontText>, "resident-font text", true, {1, 1}},
    {"L", &Make<LineOrBox>, "line", false, {1, 2}},
    {"M", &Make<DataMatrix>, "Data Matrix", true, {1, 1}},
    {"O", &Make<CopyArea>, "copied area", false, {1, 1}},
    {"P", &Make<Pdf417>, "PDF417", true, {1, 1}},
    {"p", &Make<MicroPdf417>, "MicroPDF417", true, {1, 1}},
    {"Q", &Make<QrCode>, "QR Code", true, {1, 1}},
    {"R", &Make<ReverseArea>, "reverse area", false, {1, 1}},
    {"T", &Make<HostFontText>, "TrueType text", true, {1, 1}},
    {"U", &Make<RfidTag>, "RFID tag", false, {0, 0}},
    {"V", &Make<ScalableFontText>, "outline-font text", true, {0, 0}},
};

}  // namespace

std::span<const ObjectKind> ObjectKinds() {
    return kObjectKinds;
}

const ObjectKind* KindOfSection(std::string_view name) {
    const ObjectKind* best = nullptr;
    for (const ObjectKind& kind : kObjectKinds) {
        if (name.starts_with(kind.prefix) &&
            (best == nullptr || kind.prefix.size() > best->prefix.size())) {
            best = &kind;
        }
    }
    return best;
}

std::unique_ptr<LabelObject> MakeObjectForSection(std::string_view name) {
    const ObjectKind* kind = KindOfSection(name);
    if (kind == nullptr)
        return nullptr;
    std::unique_ptr<LabelObject> object = kind->make();
    object->positionAdds = kind->positionAdds;
    return object;
}

}  // namespace quern
