// Job files are outside input: whatever they hold, the preview neither crashes nor hangs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "interpreter/interpreter.h"
#include "platform/error.h"
#include "support/bytes.h"
#include "support/render.h"

namespace quern {
namespace {

using test::Bytes;
using test::Geometry;
using test::Render;

// Each row's job is rendered twice and must give the stated number of labels and carry the stated
// code. A job that breaks off inside a label gives none, while one whose label ends with its
// quantity or is followed by another start still gives that label.
TEST(PreviewMalformedJobs, AreDrawnAsFarAsTheyGoAndSaySo) {
    struct Case {
        const char* what;
        std::string job;
        std::size_t labels;
        // Null means the row expects no particular code, and then just the label count is checked.
        const char* says;  // the code of a note of the first label's legend or of the job
    };
    // Graphic data is counted as the product of the two size fields times 8: GB100100 takes 100 x
    // 100 x 8 = 80000 bytes, GB001001 takes 8, which leaves "junk" over. GB010010 would need 800
    // bytes, but 20 follow before the job ends.
    const Case cases[] = {
        {"graphic data cut short by the end of the file",
         Bytes("<ESC>A<ESC>H0001<ESC>V0001<ESC>GB010010") + std::string(20, '\xFF'), 0, "Q633"},
        {"graphic larger than the label",
         Bytes("<ESC>A<ESC>H0050<ESC>V0050<ESC>GB100100") + std::string(80000, '\x55') +
             Bytes("<ESC>Q1<ESC>Z"),
         1, "Q631"},
        {"graphic whose size fields are no digits", Bytes("<ESC>A<ESC>GB0x0010<x00><ESC>Q1<ESC>Z"),
         1, "Q627"},
        {"box of absurd lengths",
         Bytes("<ESC>A<ESC>H0001<ESC>V0001<ESC>FW99V999999999999H999999999999<ESC>Q1<ESC>Z"), 1,
         "Q631"},
        {"negative position and lengths",
         Bytes("<ESC>A<ESC>H-0500<ESC>V-9<ESC>FW02H0100<ESC>(-10,-10<ESC>Q1<ESC>Z"), 1, "Q631"},
        {"stray bytes after counted data",
         Bytes("<ESC>A<ESC>GB001001") + std::string(8, '\0') + "junk" + Bytes("<ESC>Q1<ESC>Z"), 1,
         "Q629"},
        {"two-dimensional data without its symbol command",
         Bytes("<ESC>A<ESC>DN0003,ABC<ESC>Q1<ESC>Z"), 1, "Q622"},
        {"data count past the end of the file", Bytes("<ESC>A<ESC>2D30,M,02,C,1<ESC>DN9999,AB"), 0,
         "Q633"},
        {"data count of twelve digits",
         Bytes("<ESC>A<ESC>2D30,M,02,C,1<ESC>DN999999999999,AB<ESC>Q1<ESC>Z"), 0, "Q633"},
        {"a label that never ends before the next", Bytes("<ESC>A<ESC>Q1<ESC>A<ESC>Q2<ESC>Z"), 1,
         "Q632"},
        {"ESC at the very end", Bytes("<ESC>A<ESC>Q1<ESC>Z<ESC>"), 1, nullptr},
        {"frame end without a start", Bytes("<ESC>Z<ESC>Q1<ESC>Z"), 0, "Q634"},
        {"label size of forty digits",
         Bytes("<ESC>A<ESC>A1") + std::string(40, '9') + Bytes("<ESC>Q1<ESC>Z"), 1, "Q615"},
        {"text in cells too large to draw",
         Bytes("<ESC>A<ESC>$A,9999,9999,0<CR><ESC>$=AB<ESC>Q1<ESC>Z"), 1, "Q610"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE("row " + std::to_string(row) + ": " + c.what);
        // The expectations are the same for both values of Render's last argument, so the outcome
        // must not depend on it.
        for (const std::size_t piece : {0u, 3u}) {
            const auto rendered = Render(c.job, Geometry(64, 64), piece);
            // This has to be an ASSERT: labels[0] is read below, and a missing label would make
            // that an access past the end.
            ASSERT_EQ(rendered.labels.size(), c.labels);
            if (c.says == nullptr)
                continue;
            const auto& codes = rendered.noteCodes;
            // The job's notes are searched first, because a job without labels has no legend to
            // carry the code.
            bool said = std::find(codes.begin(), codes.end(), c.says) != codes.end();
            if (c.labels > 0) {
                const auto& legend = rendered.labels[0].legendCodes;
                said = said || std::find(legend.begin(), legend.end(), c.says) != legend.end();
            }
            EXPECT_TRUE(said);
        }
    }
}

// Counts labels without keeping their pictures.
class CountingSink final : public PreviewLabelSink {
  public:
    std::size_t labels = 0;
    void Label(const PreviewLabel&) override { ++labels; }
    void Finish(const std::vector<std::string>&) override {}
};

// The sole demand is that each of 400 damaged jobs runs to its end or is refused with a
// QuernError. What gets drawn is not compared; an exception of another type fails the test.
TEST(PreviewMalformedJobs, RandomlyDamagedJobsNeverCrash) {
    // Damage starts from well-formed jobs so that it reaches deep into the command handling. In
    // the last one the 2 x 2 x 8 = 32 graphic bytes are all ESC, so they must be passed over by
    // count, not searched for the next command.
    const std::vector<std::string> valid = {
        Bytes("<NUL><NUL><ESC>A<ESC>CS3<ESC>A1"
              "0200"
              "0300<ESC>Z<ESC>A<ESC>%1<ESC>L0202<ESC>H0101"
              "<ESC>V0101<ESC>P02<ESC>MABC<ESC>%0<ESC>H0011<ESC>V0011<ESC>FW0202V0100H0200"
              "<ESC>(0050,0020<ESC>WDH0000V0000X0050Y0050<ESC><NUL>0<ESC>Q2<ESC>Z"),
        Bytes("<ESC>A<ESC>H0021<ESC>V0021<ESC>G02050>HABC>C1234>D5<ESC>H0021<ESC>V0101<ESC>D30205"
              "0490123456789<ESC>%2<ESC>H0200<ESC>V0150<ESC>EU010200"
              "0112345678901<ESC>Q1<ESC>Z"),
        Bytes("<ESC>A<ESC>H0011<ESC>V0011<ESC>2D30,H,03,C,1<CR><LF><ESC>DN0010,0123456789"
              "<ESC>H0100<ESC>V0011<ESC>BK0204100000005PDF<ESC>1<ESC>H0011<ESC>V0100"
              "<ESC>BX05050404000000001<ESC>DCDM<ESC>H0100<ESC>V0100<ESC>2D12,2,4,2,14"
              "<ESC>DN0004,MPDF<ESC>Q1<ESC>Z"),
        Bytes("<ESC>A<ESC>%3<ESC>H0150<ESC>V0050<ESC>GB002002") + std::string(32, '\x1B') +
            Bytes("<ESC>RDA00,016,024,XYZ<ESC>$A,24,32,0<CR><ESC>$=abc<ESC>BT102010102<CR><LF>"
                  "<ESC>BW02050*A1*<ESC>IP0e:z,d:ABCD,i:SECRET;<ESC>Q1<ESC>Z"),
    };
    // The fixed seed makes a failing round repeatable with the same build. Another standard
    // library may map the same random numbers to other values.
    std::mt19937 random(20240611);
    // Gives 0 to n - 1. For n = 0 the upper bound n - 1 would wrap to the largest size_t, hence
    // the separate case.
    auto below = [&](std::size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    // The length is given because the second byte is NUL; without it the string would end after
    // ESC.
    const std::string interesting = std::string("\x1B\x00,0123456789>AZQGBDN", 21);
    // Half of the bytes come from the characters that commands are built of, the other half from
    // all 256 values.
    auto anyByte = [&]() {
        return below(2) == 0 ? interesting[below(interesting.size())]
                             : static_cast<char>(below(256));
    };
    int errors = 0;
    for (int round = 0; round < 400; ++round) {
        std::string job = valid[below(valid.size())];
        const std::size_t damages = 1 + below(4);
        // The loop ends once the job is empty, since no position is left to damage. Otherwise "at"
        // is a valid index in each case below.
        for (std::size_t d = 0; d < damages && !job.empty(); ++d) {
            const std::size_t at = below(job.size());
            switch (below(5)) {
                case 0:
                    job[at] = anyByte();
                    break;
                case 1:
                    for (std::size_t k = below(8) + 1; k > 0; --k)
                        job.insert(job.begin() + static_cast<std::ptrdiff_t>(at), anyByte());
                    break;
                case 2:
                    // Takes out 1 to 16 bytes; erase stops by itself at the end of the job.
                    job.erase(at, below(16) + 1);
                    break;
                case 3:
                    job.resize(at);
                    break;
                default:
                    // Repeats a stretch of up to 40 bytes elsewhere in the job. substr makes a
                    // copy, so inserting into the same string does no harm.
                    job.insert(at, job.substr(below(job.size()), below(40) + 1));
                    break;
            }
        }
        CountingSink sink;
        try {
            PreviewInterpreter preview(Geometry(300, 200), CodePage("CP950"), sink);
            // About a third of the rounds feed pieces of 1 to 16 bytes, which splits commands
            // between calls. The others use size + 1, so one pass takes the whole job and the step
            // is never 0.
            const std::size_t piece = below(3) == 0 ? 1 + below(16) : job.size() + 1;
            for (std::size_t i = 0; i < job.size(); i += piece)
                preview.Feed(std::string_view(job).substr(i, piece));
            preview.Finish();
        } catch (const QuernError&) {
            ++errors;  // a refused label size: reported, not a crash
        }
    }
    SUCCEED() << errors << " damaged jobs were refused with a message";
}

}  // namespace
}  // namespace quern
