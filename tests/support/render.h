// Test helpers for the preview: a job rendered into labels kept in memory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include "interpreter/interpreter.h"
#include "raster/graphicdata.h"

namespace quern::test {

struct RenderedLabel {
    std::int64_t number = 0;
    std::int64_t quantity = 0;
    MonoBitmap ink;
    int labelLeft = 0;
    std::vector<std::string> legend;
    std::vector<DrawnObject> objects;
    std::vector<std::string> legendCodes;  // the message code of each legend line

    bool Ink(int x, int y) const { return ink.IsBlack(x, y); }
    // Whether any legend line contains the text.
    bool LegendHas(std::string_view text) const {
        for (const auto& line : legend) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    DotRect InkBox() const;
};

// The smallest rectangle holding all ink; empty when there is none.
inline DotRect InkBox(const MonoBitmap& ink) {
    DotRect box{ink.Width(), ink.Height(), 0, 0};
    for (int y = 0; y < ink.Height(); ++y) {
        for (int x = 0; x < ink.Width(); ++x) {
            if (ink.IsBlack(x, y)) {
                box.x0 = std::min<std::int64_t>(box.x0, x);
                box.y0 = std::min<std::int64_t>(box.y0, y);
                box.x1 = std::max<std::int64_t>(box.x1, x + 1);
                box.y1 = std::max<std::int64_t>(box.y1, y + 1);
            }
        }
    }
    return box;
}

inline DotRect RenderedLabel::InkBox() const {
    return test::InkBox(ink);
}

struct RenderedJob {
    std::vector<RenderedLabel> labels;
    std::vector<std::string> notes;
    std::vector<std::string> noteCodes;
    bool finished = false;
};

class CaptureSink final : public PreviewLabelSink {
  public:
    explicit CaptureSink(RenderedJob& job) : job_(job) {}
    void Label(const PreviewLabel& label) override {
        job_.labels.push_back({label.number,
                               label.quantity,
                               label.canvas->Ink(),
                               label.labelLeft,
                               label.legend,
                               label.objects,
                               {}});
        for (const Message& message : label.legendMessages)
            job_.labels.back().legendCodes.emplace_back(message.Code());
    }
    void Finish(const std::vector<std::string>& notes) override {
        job_.notes = notes;
        job_.finished = true;
    }
    void FinishCoded(const std::vector<std::string>& notes,
                     const std::vector<Message>& messages) override {
        Finish(notes);
        for (const Message& message : messages)
            job_.noteCodes.emplace_back(message.Code());
    }

  private:
    RenderedJob& job_;
};

inline PreviewGeometry Geometry(int width, int height, int labelLeft = 0, double dotsPerMm = 8) {
    PreviewGeometry g;
    g.width = width;
    g.height = height;
    g.labelLeft = labelLeft;
    g.dotsPerMm = dotsPerMm;
    return g;
}

// Renders the job, handed over in pieces of `piece` bytes (0: all at once).
inline RenderedJob Render(std::string_view job, const PreviewGeometry& geometry,
                          std::size_t piece = 0, const char* codePage = "CP950") {
    RenderedJob out;
    CaptureSink sink(out);
    PreviewInterpreter preview(geometry, CodePage(codePage), sink);
    preview.KeepDrawnObjects();
    if (piece == 0)
        piece = job.size() + 1;
    for (std::size_t i = 0; i < job.size(); i += piece)
        preview.Feed(job.substr(i, piece));
    preview.Finish();
    return out;
}

// One label frame around the commands, quantity 1.
inline std::string OneLabel(std::string_view commands) {
    return "\x1B"
           "A" +
           std::string(commands) +
           "\x1B"
           "Q1\x1B"
           "Z";
}

// The symbol in the picture (its ink and a quiet zone around it) as a grey picture for the
// decoder, and the first symbol the decoder finds. Symbols turned a quarter are turned back
// first. (Searches for more than one symbol, or in turned pictures, trip over an assertion
// of the decoder's own in this version.)
inline ZXing::Result DecodeSymbol(const MonoBitmap& picture, ZXing::BarcodeFormat format,
                                  bool quarterTurned = false) {
    const DotRect box = InkBox(picture);
    constexpr int kQuiet = 40;
    MonoBitmap ink(static_cast<int>(box.x1 - box.x0) + 2 * kQuiet,
                   static_cast<int>(box.y1 - box.y0) + 2 * kQuiet);
    for (auto y = box.y0; y < box.y1; ++y) {
        for (auto x = box.x0; x < box.x1; ++x) {
            if (picture.IsBlack(static_cast<int>(x), static_cast<int>(y)))
                ink.SetPixel(static_cast<int>(x - box.x0) + kQuiet,
                             static_cast<int>(y - box.y0) + kQuiet, true);
        }
    }
    if (quarterTurned)
        ink = RotateBitmap(ink, 1);
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(ink.Width()) * ink.Height());
    for (int y = 0; y < ink.Height(); ++y) {
        for (int x = 0; x < ink.Width(); ++x)
            grey[static_cast<std::size_t>(y) * ink.Width() + x] = ink.IsBlack(x, y) ? 0 : 255;
    }
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setTryHarder(true);
    hints.setTryRotate(false);
    hints.setReturnCodabarStartEnd(true);
    hints.setMaxNumberOfSymbols(1);
    return ZXing::ReadBarcode(
        ZXing::ImageView(grey.data(), ink.Width(), ink.Height(), ZXing::ImageFormat::Lum), hints);
}

}  // namespace quern::test
