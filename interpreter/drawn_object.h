// What the preview drew for one command: the kind of object, where it lies on the label and,
// for symbols, the data it carries, so that a label can be checked after it is drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/symbologies.h"
#include "interpreter/canvas.h"

namespace quern {

enum class DrawnClass { kText, kSymbol, kGraphic, kLine, kArea };

struct DrawnObject {
    DrawnClass drawnClass = DrawnClass::kText;
    std::string kind;  // "Code 128", "text", "box", ... (English)
    // The dots it covers on the label's picture; for a box, its outer edge.
    DotRect box;
    int direction = 0;
    // Where the command that drew it begins in the stream (its ESC).
    std::uint64_t offset = 0;
    // A box's sides are its only ink: the thickness of its vertical and horizontal sides.
    std::int64_t frameSides = 0, frameTopBottom = 0;

    // Symbols only.
    Symbology symbology = Symbology::kNone;
    std::string data;     // as the command sent it
    std::string encoded;  // what the symbol carries (subsets resolved, FNC1 as 0x1D)
    bool gs1 = false;     // Code 128 that starts with FNC1
    int moduleDots = 1;
    // The quiet zone the symbology asks for, in modules, before and after the symbol along
    // its reading direction and (2D symbols) above and below.
    int quietBefore = 0, quietAfter = 0, quietAcross = 0;
    // How the symbol was drawn, for its verification (left empty where it was not drawn).
    // Linear symbols: the elements from the first bar to the last, each as its symbology
    // counts it: modules for a one-width symbology; for a two-width one 1 narrow, 2 wide, 3
    // an element of a width of its own (a start bar) and 0 an inter-character gap, with the
    // dots the command gave each width.
    std::vector<std::uint8_t> elements;
    int narrowBarDots = 0, wideBarDots = 0, narrowSpaceDots = 0, wideSpaceDots = 0, gapDots = 0;
    double ratioAsked = 0;  // the wide:narrow ratio the command asked for; 0: widths in dots
    // Two-dimensional symbols: the modules as drawn (rows top first, 1 dark), each moduleDots
    // across and moduleAlongDots down, its dark part cellDots square (a Data Matrix cell may
    // be smaller than its pitch), and the share of codewords its error correction restores
    // (0: not known).
    int gridColumns = 0, gridRows = 0;
    std::vector<std::uint8_t> grid;
    int moduleAlongDots = 0, cellDots = 0;
    double correctable = 0;
    // Why the symbol could not be drawn (a placeholder stands in for it); empty when drawn.
    std::string problem;
};

}  // namespace quern
