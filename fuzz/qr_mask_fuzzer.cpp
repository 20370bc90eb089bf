// Any data as a QR Code: the symbol with the mask worked out from the first mask's must be the
// one libzint makes with its own choice, module for module.
#include <zint.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "interpreter/symbols.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    // The error correction level and a size asked for from the first byte, the data after it.
    if (size < 2 || size > 400)
        return -1;
    const int level = 1 + bytes[0] % 4;
    const int version = bytes[0] / 4 % 8 == 0 ? 1 + bytes[0] / 32 % 12 : 0;
    const std::string data(reinterpret_cast<const char*>(bytes + 1), size - 1);
    zint_symbol* s = ZBarcode_Create();
    s->symbology = BARCODE_QRCODE;
    s->option_1 = level;
    s->option_2 = version;
    s->show_hrt = 0;
    const bool coded = ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(data.data()),
                                       static_cast<int>(data.size())) < ZINT_ERROR;
    quern::ZintRequest request;
    request.symbology = BARCODE_QRCODE;
    request.option1 = level;
    request.option2 = version;
    std::string error;
    const quern::ModuleGrid grid = quern::EncodeSymbol(request, data, error);
    if (coded != error.empty())
        std::abort();
    if (coded) {
        if (grid.rows != s->rows || grid.columns != s->width)
            std::abort();
        for (int y = 0; y < s->rows; ++y) {
            for (int x = 0; x < s->width; ++x) {
                if (grid.Dark(y, x) != (((s->encoded_data[y][x >> 3] >> (x & 7)) & 1) != 0))
                    std::abort();
            }
        }
    }
    ZBarcode_Delete(s);
    return 0;
}
