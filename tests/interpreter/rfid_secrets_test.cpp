// An RFID write's access and kill codes reach no output but the job's bytes: not the listing,
// not a drawn label's legend and notes (which the virtual printer stores and serves), not
// what the check finds.
#include "interpreter/rfid_secrets.h"

#include <gtest/gtest.h>

#include <sstream>

#include "check/label_check.h"
#include "dump/job_dump.h"
#include "interpreter/symbols.h"
#include "platform/message.h"
#include "support/bytes.h"
#include "support/render.h"

namespace quern {
namespace {

using test::Bytes;

// Every text a job's outputs show: its listing, and of each drawn label its legend, the
// job's notes, what the check reads of the drawn objects and the check's findings.
struct Outputs {
    std::string dump;
    std::vector<std::string> legend;
    // Holds both the raw fields of the drawn objects and the findings, so a code left in an
    // object's data shows up even if no finding mentions it.
    std::vector<std::string> check;
};

// Copies the texts of each label into the Outputs it was given while the label is at hand. The
// job's closing notes join the legend lines, as both are searched in the same way.
class CheckingSink final : public PreviewLabelSink {
  public:
    explicit CheckingSink(Outputs& out) : out_(out) {}
    void Label(const PreviewLabel& label) override {
        out_.legend.insert(out_.legend.end(), label.legend.begin(), label.legend.end());
        for (const DrawnObject& o : label.objects)
            out_.check.insert(out_.check.end(), {o.kind, o.data, o.encoded, o.problem});
        const LabelCheck check = CheckLabel(*label.canvas, label.labelLeft, label.objects, 0);
        for (const LabelFinding& f : check.findings)
            out_.check.push_back(f.kind + ": " + f.message);
    }
    void Finish(const std::vector<std::string>& notes) override {
        out_.legend.insert(out_.legend.end(), notes.begin(), notes.end());
    }

  private:
    // Held by reference, so the Outputs must outlive the sink.
    Outputs& out_;
};

// Runs the same bytes separately through the listing and the preview. Finish is called on both
// before the results are used, so text that appears at the end of the job is searched too.
Outputs OutputsOf(const std::string& job) {
    Outputs out;
    std::ostringstream dump;
    JobDump listing(dump, 8.0, CodePage("CP950"), false);
    listing.Feed(job);
    listing.Finish();
    out.dump = dump.str();
    CheckingSink sink(out);
    PreviewInterpreter preview(test::Geometry(400, 200), CodePage("CP950"), sink);
    preview.Feed(job);
    preview.Finish();
    return out;
}

// Each row places or breaks up the write differently, so that parts of it could be taken for
// ordinary commands. The codes must stay hidden and the EPC must stay readable.
TEST(RfidSecrets, NoOutputShowsAWritesCodes) {
    // The access code is "S3CR3T" (or its parts); the EPC "30" stays shown in every listing.
    const std::string label = "<ESC>H0011<ESC>V0011<ESC>MHI";
    // The count 0000 gives the symbol no data, so the bytes right after it are the RFID write.
    const std::string emptyQr = "<ESC>H0011<ESC>V0011<ESC>2D30,L,04,C,1<CR><LF><ESC>DN0000,";
    struct Case {
        const char* what;
        std::string job;
    };
    // An ESC inside the write starts what looks like a new command. In row 3 the rest,
    // "M,i:S3CR3T;", reads as a text to print, and in row 8 "Q3333" reads as a quantity, yet both
    // belong to the write and must be masked.
    const Case cases[] = {
        /* 0 */ {"a write before the first label",
                 "<ESC>IP0e:z,d:30,i:S3CR3T;" + test::OneLabel(label)},
        /* 1 */
        {"a write after the last label", test::OneLabel(label) + "<ESC>IP0e:z,d:30,i:S3CR3T;"},
        /* 2 */
        {"a write before the label, split by an ESC",
         "<ESC>IP0e:z,d:30,i:S3<ESC>CR3T;" + test::OneLabel(label)},
        /* 3 */
        {"split once: the rest reads as a text",
         test::OneLabel("<ESC>IP0e:z,d:30<ESC>M,i:S3CR3T;")},
        /* 4 */
        {"split once: the rest reads as a setting",
         test::OneLabel("<ESC>IP0e:z,d:30;<ESC>CS,i:S3CR3T;")},
        /* 5 */ {"split twice", test::OneLabel("<ESC>IP0e:z,d:30<ESC>M,i:S3<ESC>BCR3T;")},
        /* 6 */
        {"split twice, a position between",
         test::OneLabel("<ESC>IP0e:z,d:30,i:<ESC>H0011<ESC>MS3CR3T")},
        /* 7 */ {"without its \";\"", test::OneLabel("<ESC>IP0e:z,d:30,i:S3CR3T")},
        /* 8 */
        {"without its \";\", a quantity of digits after it",
         "<ESC>A<ESC>IP0e:z,d:30,i:<ESC>Q3333<ESC>Z"},
        /* 9 */
        {"what reads as a second write inside an unfinished one",
         test::OneLabel("<ESC>IP0e:z,d:30,i:<ESC>IP0e:z,d:S3CR3T;")},
        /* 10 */ {"an element before the EPC", test::OneLabel("<ESC>IP0e:z,i:S3CR3T,d:30;")},
        /* 11 */ {"an element that holds \"d:\"", test::OneLabel("<ESC>IP0e:z,i:d:S3CR3T,d:30;")},
        /* 12 */ {"after an empty QR Code", test::OneLabel(emptyQr + "<ESC>IP0e:z,d:30,i:S3CR3T;")},
        /* 13 */
        {"after an empty Data Matrix",
         test::OneLabel("<ESC>H0011<ESC>V0011<ESC>BX05050505000000001<ESC>DC"
                        "<ESC>IP0e:z,d:30,i:S3CR3T;")},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE("row " + std::to_string(row) + ": " + c.what);
        const Outputs out = OutputsOf(Bytes(c.job));
        // The code is searched for in parts because some rows split it: in "S3<ESC>CR3T" a search
        // for the whole would miss a leak of either half. "3333" is the code of row 8.
        for (const char* secret : {"S3", "CR3T", "3333"})
            EXPECT_EQ(out.dump.find(secret), std::string::npos) << out.dump;
        // Guards against passing by leaving the write out of the listing. In rows 10 and 11 the
        // EPC comes after another element and must still be found.
        EXPECT_NE(out.dump.find("RFID tag write: EPC \"30\""), std::string::npos) << out.dump;
        for (const auto& lines : {out.legend, out.check}) {
            for (const auto& line : lines) {
                for (const char* secret : {"S3", "CR3T", "3333"})
                    EXPECT_EQ(line.find(secret), std::string::npos) << line;
            }
        }
    }
}

// Masking must stop at the write's ";": the setting, text and quantity after it are listed in
// full.
TEST(RfidSecrets, ALabelOfOurOwnShowsItsQuantityAndCutAndTheCodesMasked) {
    const Outputs out = OutputsOf(Bytes(test::OneLabel(
        "<ESC>IP0e:z,d:3034257B,i:T001,i:C0DE1234;<ESC><NUL>0002<ESC>H0011<ESC>V0011<ESC>MHI")));
    // The two "i:" elements are replaced by their count, while the "d:" element is shown whole.
    EXPECT_NE(out.dump.find("<ESC>IP0 RFID tag write: EPC \"3034257B\", 2 more elements ****"),
              std::string::npos)
        << out.dump;
    EXPECT_NE(out.dump.find("<ESC><x00>0002 printer setting"), std::string::npos) << out.dump;
    EXPECT_NE(out.dump.find("<ESC>M text in resident font M: \"HI\""), std::string::npos)
        << out.dump;
    EXPECT_NE(out.dump.find("<ESC>Q1 quantity 1"), std::string::npos) << out.dump;
    // The legend's first line must say the same as the listing: the EPC in full and 2 other fields
    // masked.
    EXPECT_EQ(out.legend.at(0),
              "RFID 標籤寫入 (不列印): EPC 「3034257B」；其他 2 個欄位已遮蔽 (****)");
}

TEST(PreviewSymbols, AnEmptySymbolIsNoSymbol) {
    // libzint would read a length of 0 as "up to the next NUL", drawing the next commands.
    std::string error;
    const std::string after = std::string("") + "\x1B" + "IP0e:z,d:30,i:S3CR3T;";
    // The view has length 0, but its pointer leads to the bytes of a write. A plain empty string
    // would have a NUL there and could not tell whether the length is respected.
    const ModuleGrid grid = EncodeSymbol({}, std::string_view(after.data(), 0), error);
    EXPECT_EQ(grid.rows, 0);
    EXPECT_EQ(error, Message("symbol-no-data").Text());
}

}  // namespace
}  // namespace quern
