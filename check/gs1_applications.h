// The GS1 applications a symbol can be verified against, and what each asks of the symbols it
// allows: X-dimension (minimum, target, maximum) and bar height. One row a symbology of an
// application; a symbol whose symbology the chosen application has no row for is graded
// against its symbology's own rules only.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "commands/symbologies.h"
#include "platform/message.h"

namespace quern {

enum class Gs1Application { kNone, kRetailPos, kGeneralDistribution, kGs1DataMatrix, kGs1Qr };

struct Gs1ApplicationName {
    Gs1Application application;
    std::string_view name;  // as --verify-spec takes it
    MessageId what;         // what it is, for the help and the report
};

// clang-format off
inline constexpr Gs1ApplicationName kGs1ApplicationNames[] = {
    {Gs1Application::kRetailPos,           "retail-pos",           "gs1-retail-pos"},
    {Gs1Application::kGeneralDistribution, "general-distribution", "gs1-general-distribution"},
    {Gs1Application::kGs1DataMatrix,       "gs1-datamatrix",       "gs1-datamatrix"},
    {Gs1Application::kGs1Qr,               "gs1-qr",               "gs1-qr"},
};
// clang-format on

struct Gs1Figures {
    Gs1Application application;
    Symbology symbology;
    bool gs1Only;  // Code 128 only as GS1-128 (FNC1 first)
    // X-dimension in millimetres; target 0 where the table gives a range in its place.
    double xMinMm, xTargetMm, xMaxMm;
    // The least bar height in millimetres: at the target X when `heightScales` (the height
    // then scales with X), else whatever X is; 0: no figure.
    double barHeightMm;
    bool heightScales;
    // The least wide:narrow ratio of a two-width symbology, where more than its own; 0: its own.
    double ratioMin;
};

// The figures are GS1's published symbol tables, one an application:
//   retail-pos            trade items scanned at general retail point of sale and not in
//                         general distribution: EAN-13, UPC-E 0.264 / 0.330 / 0.660 mm, bar
//                         height 22.85 mm at 0.330 (18.28 at 0.264); EAN-8 the same X, 18.23 mm
//                         at 0.330; GS1 DataBar 0.264 / 0.330 / 0.660 mm, its height fixed by
//                         the symbology (33 X).
//   general-distribution  trade items scanned in general distribution only: EAN/UPC 0.495 /
//                         0.660 / 0.660 mm; ITF-14 and GS1-128 0.495 / 0.495-1.016 / 1.016 mm,
//                         bar height 31.75 mm; ITF-14's wide:narrow ratio 2.25 to 3.0.
//   gs1-datamatrix        the GS1 DataMatrix row of the healthcare tables: 0.255 / 0.300 /
//                         0.615 mm.
//   gs1-qr                the GS1 QR Code row of the general retail table: 0.396 / 0.495 /
//                         0.743 mm.
// clang-format off
inline constexpr Gs1Figures kGs1Figures[] = {
    // application                        symbology                 GS1 only  X min  target  max    height  scales  ratio
    {Gs1Application::kRetailPos,           Symbology::kEan13,           false, 0.264, 0.330, 0.660, 22.85, true, 0},
    {Gs1Application::kRetailPos,           Symbology::kEan8,            false, 0.264, 0.330, 0.660, 18.23, true, 0},
    {Gs1Application::kRetailPos,           Symbology::kUpcE,            false, 0.264, 0.330, 0.660, 22.85, true, 0},
    {Gs1Application::kRetailPos,           Symbology::kDataBar,         false, 0.264, 0.330, 0.660, 0,     false, 0},
    {Gs1Application::kRetailPos,           Symbology::kDataBarStacked,  false, 0.264, 0.330, 0.660, 0,     false, 0},
    {Gs1Application::kRetailPos,           Symbology::kDataBarExpanded, false, 0.264, 0.330, 0.660, 0,     false, 0},
    {Gs1Application::kGeneralDistribution, Symbology::kEan13,           false, 0.495, 0.660, 0.660, 22.85, true, 0},
    {Gs1Application::kGeneralDistribution, Symbology::kEan8,            false, 0.495, 0.660, 0.660, 18.23, true, 0},
    {Gs1Application::kGeneralDistribution, Symbology::kUpcE,            false, 0.495, 0.660, 0.660, 22.85, true, 0},
    {Gs1Application::kGeneralDistribution, Symbology::kInterleaved2Of5, false, 0.495, 0,     1.016, 31.75, false, 2.25},
    {Gs1Application::kGeneralDistribution, Symbology::kCode128,         true,  0.495, 0,     1.016, 31.75, false, 0},
    {Gs1Application::kGs1DataMatrix,       Symbology::kDataMatrix,      false, 0.255, 0.300, 0.615, 0,     false, 0},
    {Gs1Application::kGs1Qr,               Symbology::kQrCode,          false, 0.396, 0.495, 0.743, 0,     false, 0},
};
// clang-format on

// The application of that --verify-spec name.
std::optional<Gs1Application> Gs1ApplicationNamed(std::string_view name);
std::string_view NameOf(Gs1Application application);

// The figures of the application for the symbology; null when it has none (or no application
// is chosen).
const Gs1Figures* Gs1FiguresFor(Gs1Application application, Symbology symbology, bool gs1);

}  // namespace quern
