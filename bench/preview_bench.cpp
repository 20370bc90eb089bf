// Preview speed: labels a second for a realistic shipping label (texts in resident fonts, a
// box and lines, a reverse area, a logo graphic, Code 128 and QR Code), drawn only, and drawn
// and written as PNG pictures with the contact sheet.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "preview/contactsheet.h"
#include "preview/interpreter.h"

namespace {

using namespace quern;

std::string Command(const std::string& text) {
    // The ESC byte is a literal of its own because a hex escape takes every hex digit after it:
    // "\x1BA" would not be ESC followed by A.
    return "\x1B" + text;
}

// One shipping label, 100 x 150 mm at 8 dots per millimetre, record number n.
std::string ShippingLabel(int n) {
    const std::string number = std::to_string(1000000 + n);
    std::string b = Command("A");
    // Positions count from 1, so H0017 is dot column 16; with a width of 768 the box ends at 784,
    // leaving 16 dots on either side of the 800 dot label.
    b += Command("%0") + Command("H0017") + Command("V0018") + Command("FW0404V1164H0768");
    // A 112 x 112 logo: a ring.
    b += Command("H0037") + Command("V0037") + Command("GB014014");
    // GB014014 promises 14 * 14 * 8 = 1568 bytes, which is 112 rows of 14. The loops must append
    // exactly that many, since the count and not the next ESC ends the data.
    for (int y = 0; y < 112; ++y) {
        for (int xb = 0; xb < 14; ++xb) {
            unsigned char byte = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = xb * 8 + bit, dx = x - 56, dy = y - 56;
                const int r2 = dx * dx + dy * dy;
                // The leftmost dot is the high bit. In row 56, columns 3 to 13 pass the test, so
                // the row starts with bytes 0x1F 0xFC.
                if (r2 < 54 * 54 && r2 > 42 * 42)
                    byte = static_cast<unsigned char>(byte | (0x80 >> bit));
            }
            b += static_cast<char>(byte);
        }
    }
    b += Command("L0202") + Command("H0171") + Command("V0045") + Command("WBNORTHWIND");
    b += Command("L0101") + Command("H0041") + Command("V0190") + Command("MSHIP TO:");
    b += Command("L0202") + Command("H0041") + Command("V0222") + Command("MJANE EXAMPLE");
    b += Command("L0101") + Command("H0041") + Command("V0272") + Command("WB12 HARBOUR ROAD");
    b += Command("H0041") + Command("V0312") + Command("WBPORT TOWN 40123");
    b += Command("H0017") + Command("V0370") + Command("FW04H0768");
    b += Command("L0202") + Command("H0041") + Command("V0395") + Command("WBPRIORITY");
    b += Command("H0033") + Command("V0387") + Command("(0300,0076");
    b += Command("L0101") + Command("H0061") + Command("V0515") +
         Command("G03200>HNW>C" + number + number.substr(0, 4));
    b += Command("H0121") + Command("V0725") + Command("WBNW " + number);
    const std::string url = "https://track.example/NW" + number;
    b += Command("H0481") + Command("V0820") + Command("2D30,M,06,C,1") + "\r\n";
    // The count has four digits: this URL is 31 bytes, giving "0031,". The fixed "00" fits only
    // lengths from 10 to 99.
    b += Command("DN00" + std::to_string(url.size()) + ",") + url;
    b += Command("H0041") + Command("V0830") + Command("MREF: ORDER " + number);
    // The zero byte needs the count constructor, as a string built from a plain literal would stop
    // at it.
    b += Command(std::string(1, '\0') + "0") + Command("Q1") + Command("Z");
    return b;
}

PreviewGeometry Geometry() {
    PreviewGeometry g;
    g.width = 800;
    g.height = 1200;
    return g;
}

// Both callbacks are empty, so the drawing benchmark spends nothing on output.
class CountingSink final : public PreviewLabelSink {
  public:
    void Label(const PreviewLabel&) override {}
    void Finish(const std::vector<std::string>&) override {}
};

void BM_PreviewDraw(benchmark::State& state) {
    CountingSink sink;
    PreviewInterpreter preview(Geometry(), CodePage("CP950"), sink);
    int n = 0;
    // The time includes building the label's bytes; Finish runs after the timed loop.
    for (auto _ : state)
        preview.Feed(ShippingLabel(n++));
    preview.Finish();
    state.counters["labels/s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PreviewDraw)->Unit(benchmark::kMillisecond);

void BM_PreviewDrawAndWrite(benchmark::State& state) {
    const std::string folder = (std::filesystem::temp_directory_path() /
                                ("quern-preview-bench-" + std::to_string(::getpid())))
                                   .string();
    {
        // The inner block destroys the interpreter, then the sheet it writes to, before the folder
        // is removed.
        PreviewFolder sheet(folder, "bench");
        PreviewInterpreter preview(Geometry(), CodePage("CP950"), sheet);
        int n = 0;
        for (auto _ : state)
            preview.Feed(ShippingLabel(n++));
        preview.Finish();
        state.counters["labels/s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    }
    // The library may call this function several times in one process with the same folder name,
    // so each run clears its files for the next.
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PreviewDrawAndWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
