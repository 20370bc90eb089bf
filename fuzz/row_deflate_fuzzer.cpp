// Rows of any bytes through the row compressor and back through zlib's decoder: the stream
// must be valid deflate data that gives back every byte.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/images/row_deflate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The row length (up to 40,000 bytes: past deflate's window) and the pixel size from the
    // first three bytes; the rest is the rows, the last one filled up with its first bytes.
    if (size < 4)
        return -1;
    const std::size_t rowBytes = 1 + (std::size_t{data[0]} << 8 | data[1]) % 40000;
    const std::size_t pixelBytes = data[2] % 2 == 0 ? 1 : 3;
    const std::uint8_t* rows = data + 3;
    const std::size_t bytes = size - 3;
    const std::size_t count = (bytes + rowBytes - 1) / rowBytes;
    std::string want;
    quern::RowDeflate deflate;
    // Twice through one compressor, as the writer keeps it.
    for (int pass = 0; pass < 2; ++pass) {
        deflate.Start(rowBytes, pixelBytes);
        want.clear();
        for (std::size_t r = 0; r < count; ++r) {
            std::uint8_t* row = deflate.NextRow();
            for (std::size_t i = 0; i < rowBytes; ++i)
                row[i] = rows[(r * rowBytes + i) % bytes];
            want.append(reinterpret_cast<const char*>(row), rowBytes);
        }
        deflate.Finish();
        const std::string& packed = deflate.Output();
        std::vector<unsigned char> back(want.size() + 1);
        z_stream z{};
        if (inflateInit2(&z, -15) != Z_OK)
            std::abort();
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
        z.avail_in = static_cast<uInt>(packed.size());
        z.next_out = back.data();
        z.avail_out = static_cast<uInt>(back.size());
        const int status = inflate(&z, Z_FINISH);
        const std::size_t made = back.size() - z.avail_out;
        const bool whole = z.avail_in == 0;
        inflateEnd(&z);
        if (status != Z_STREAM_END || !whole || made != want.size() ||
            std::memcmp(back.data(), want.data(), made) != 0)
            std::abort();
    }
    return 0;
}
