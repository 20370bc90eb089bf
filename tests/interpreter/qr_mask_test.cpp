// The QR Code mask worked out from the symbol of the first mask is the one libzint chooses
// itself: the symbols are the same module for module, over every kind of data, every error
// correction level and every size (those too large for the word-wide rules included).
#include <gtest/gtest.h>
#include <zint.h>

#include <random>
#include <string>

#include "interpreter/symbols.h"

namespace quern {
namespace {

// The symbol as libzint codes it with its own choice of mask.
std::string LibzintModules(int level, int version, const std::string& data) {
    zint_symbol* s = ZBarcode_Create();
    s->symbology = BARCODE_QRCODE;
    s->option_1 = level;
    s->option_2 = version;
    s->show_hrt = 0;
    std::string modules;
    if (ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size())) < ZINT_ERROR) {
        for (int y = 0; y < s->rows; ++y) {
            for (int x = 0; x < s->width; ++x)
                modules += static_cast<char>('0' + ((s->encoded_data[y][x >> 3] >> (x & 7)) & 1));
            modules += '\n';
        }
    }
    ZBarcode_Delete(s);
    return modules;
}

std::string OurModules(int level, int version, const std::string& data) {
    ZintRequest request;
    request.symbology = BARCODE_QRCODE;
    request.option1 = level;
    request.option2 = version;
    std::string error;
    const ModuleGrid grid = EncodeSymbol(request, data, error);
    std::string modules;
    for (int y = 0; y < grid.rows; ++y) {
        for (int x = 0; x < grid.columns; ++x)
            modules += grid.Dark(y, x) ? '1' : '0';
        modules += '\n';
    }
    return modules;
}

TEST(QrMask, SymbolsAreTheOnesLibzintChooses) {
    std::mt19937 random(2027);
    const std::string alphanumeric = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
    int compared = 0;
    for (int n = 0; n < 2400; ++n) {
        const int kind = n % 4;
        // Lengths up to 300 bytes: versions 1 to about 14 at the lower levels.
        const auto length = static_cast<std::size_t>(1 + random() % (n % 3 == 0 ? 300 : 90));
        std::string data;
        if (kind == 0)
            data = "https://track.example/P" + std::to_string(random() % 1000000000);
        for (std::size_t i = 0; data.size() < length; ++i) {
            switch (kind) {
                case 1:
                    data += static_cast<char>('0' + random() % 10);
                    break;
                case 2:
                    data += alphanumeric[random() % alphanumeric.size()];
                    break;
                default:
                    data += static_cast<char>(1 + random() % 255);
            }
        }
        const int level = 1 + n % 4;
        // Now and then a size asked for, larger than the data needs.
        const int version = n % 9 == 0 ? 8 + static_cast<int>(random() % 4) : 0;
        const std::string want = LibzintModules(level, version, data);
        if (want.empty())
            continue;  // too long for the level or the size
        ++compared;
        ASSERT_EQ(OurModules(level, version, data), want)
            << "case " << n << ", level " << level << ", version " << version << ", data " << data;
    }
    EXPECT_GT(compared, 2000);
}

}  // namespace
}  // namespace quern
