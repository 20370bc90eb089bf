// The cache of the decoder's readings: a picture is read from it only when its key (which
// stands for the picture) and the format are the same in full.
#include "check/symbol_reading.h"

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/render.h"

namespace quern {
namespace {

// A Code 128 of "ABC12345" as the preview draws it, in grey levels.
GreyPicture DrawnSymbol() {
    const auto rendered =
        test::Render(test::OneLabel(test::Bytes("<ESC>H0021<ESC>V0011<ESC>G02040>HABC>C1234>D5")),
                     test::Geometry(320, 64));
    const MonoBitmap& ink = rendered.labels.at(0).ink;
    GreyPicture picture;
    picture.width = ink.Width();
    picture.height = ink.Height();
    picture.grey.assign(static_cast<std::size_t>(picture.width) * picture.height, 255);
    for (int y = 0; y < ink.Height(); ++y) {
        for (int x = 0; x < ink.Width(); ++x) {
            if (ink.IsBlack(x, y))
                picture.At(x, y) = 0;
        }
    }
    return picture;
}

TEST(DecodeCache, GivesWhatTheDecoderReadsOfThatVeryPicture) {
    const GreyPicture symbol = DrawnSymbol();
    ASSERT_EQ(ReadSymbol(symbol, ZXing::BarcodeFormat::Code128), "ABC12345");
    GreyPicture blank = symbol;
    std::fill(blank.grey.begin(), blank.grey.end(), 255);
    GreyPicture oneDot = symbol;  // a bar cut through: it reads no more
    for (int y = 0; y < oneDot.height; ++y)
        oneDot.At(oneDot.width / 2, y) = 255, oneDot.At(oneDot.width / 2 + 1, y) = 255;
    GreyPicture turned = symbol;  // the same bytes as a picture of another shape
    std::swap(turned.width, turned.height);
    struct Case {
        const char* what;
        const GreyPicture* picture;
        ZXing::BarcodeFormat format;
    };
    const Case cases[] = {
        {"the symbol", &symbol, ZXing::BarcodeFormat::Code128},
        {"a blank picture", &blank, ZXing::BarcodeFormat::Code128},
        {"the symbol again", &symbol, ZXing::BarcodeFormat::Code128},
        {"the symbol with a bar cut", &oneDot, ZXing::BarcodeFormat::Code128},
        {"its bytes in another shape", &turned, ZXing::BarcodeFormat::Code128},
        {"the symbol as another format", &symbol, ZXing::BarcodeFormat::Code39},
        {"the symbol once more", &symbol, ZXing::BarcodeFormat::Code128},
    };
    // Each differs from the symbol in what the decoder makes of it.
    ASSERT_NE(ReadSymbol(oneDot, ZXing::BarcodeFormat::Code128), "ABC12345");
    ASSERT_NE(ReadSymbol(turned, ZXing::BarcodeFormat::Code128), "ABC12345");
    ASSERT_NE(ReadSymbol(symbol, ZXing::BarcodeFormat::Code39), "ABC12345");
    // The key: the picture's size, then its grey levels.
    const auto keyOf = [](const GreyPicture& p) {
        const int size[2] = {p.width, p.height};
        return std::string(reinterpret_cast<const char*>(size), sizeof size) +
               std::string(p.grey.begin(), p.grey.end());
    };
    DecodeCache cache;
    int decoded = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", pass " + std::to_string(pass));
            EXPECT_EQ(cache.Read(keyOf(*c.picture), c.format,
                                 [&] {
                                     ++decoded;
                                     return *c.picture;
                                 }),
                      ReadSymbol(*c.picture, c.format));
        }
    }
    // Each picture and format once: the rest came from the cache.
    EXPECT_EQ(decoded, 5);
}

}  // namespace
}  // namespace quern
