// The verification of drawn symbols: labels of known geometry give known results, and clean
// symbols of every symbology, in every direction and at every resolution, give no finding.
#include <gtest/gtest.h>

#include "check/verification.h"
#include "check/verified_label.h"
#include "support/bytes.h"
#include "support/messages.h"
#include "support/render.h"

namespace quern {
namespace {

using test::Bytes;

// In dots per millimetre. 203 dpi is taken as a whole 8, so a 2-dot module is exactly 0.25 mm and
// can be compared without rounding; the other two are plain quotients, about 11.81 and 23.62.
constexpr double k203 = 8.0, k300 = 300 / 25.4, k600 = 600 / 25.4;

// Each call of Label overwrites what the one before left, so the fields describe the last label
// only. The helpers below feed a single label and read the fields after the preview has finished.
class Verified final : public PreviewLabelSink {
  public:
    // The cache is borrowed and must outlive the sink. Null, the default, is handed on to
    // VerifyLabel as it is, and the symbols are then verified without a cache.
    explicit Verified(VerifyOptions options, VerificationCache* cache = nullptr)
        : options_(options), cache_(cache) {}
    void Label(const PreviewLabel& label) override {
        objects = label.objects;
        symbols = VerifyLabel(*label.canvas, objects, options_, cache_);
        // CheckLabel assigns the whole of check, so it has to come before AddVerification, which
        // adds to it; the other way round the added findings would be lost. This path does not use
        // the cache or the symbols found above.
        check = CheckLabel(*label.canvas, label.labelLeft, objects);
        AddVerification(check, *label.canvas, objects, options_);
    }
    LabelCheck check;
    void Finish(const std::vector<std::string>&) override {}
    std::vector<DrawnObject> objects;
    std::vector<SymbolVerification> symbols;

  private:
    VerifyOptions options_;
    VerificationCache* cache_;
};

// The label's check with its symbols verified.
LabelCheck CheckedAndVerified(const std::string& commands, int width, int height) {
    // The resolution is given twice, here for the verification and below for the geometry. The two
    // must agree, or dots would be turned into millimetres at another scale than the label was set
    // up with.
    Verified sink({k203, Gs1Application::kNone});
    PreviewInterpreter preview(test::Geometry(width, height, 0, k203), CodePage("CP950"), sink);
    // Asked for before the label is fed, because the sink works from the objects that come with
    // the label.
    preview.KeepDrawnObjects();
    preview.Feed(test::OneLabel(Bytes(commands)));
    preview.Finish();
    return sink.check;
}

// Returns a verification for each symbol on the label, not just one: callers check the size or use
// at(0) before they rely on the first. One dotsPerMm goes to both the options and the geometry,
// which keeps them in step.
std::vector<SymbolVerification> VerifyOne(const std::string& commands, int width, int height,
                                          double dotsPerMm,
                                          Gs1Application application = Gs1Application::kNone) {
    Verified sink({dotsPerMm, application});
    PreviewInterpreter preview(test::Geometry(width, height, 0, dotsPerMm), CodePage("CP950"),
                               sink);
    preview.KeepDrawnObjects();
    preview.Feed(test::OneLabel(Bytes(commands)));
    preview.Finish();
    return sink.symbols;
}

// The names of the parameters that fail, in order.
std::string Failing(const SymbolVerification& v) {
    // Joined with single spaces in the order of v.parameters, and empty when nothing fails. The
    // tests compare this string as a whole, so a change in the order of the parameters breaks them
    // as surely as a change in a result.
    std::string names;
    for (const VerifiedParameter& p : v.parameters) {
        if (p.fails)
            names += (names.empty() ? "" : " ") + std::string(p.name);
    }
    return names;
}

// Text for failure messages. A grade of 0 means there is none: the symbol's is shown as '-', since
// a NUL would otherwise land in the text, and a parameter's is left out. A parameter without a
// value shows its text instead.
std::string Described(const SymbolVerification& v) {
    std::string text = v.kind + " grade " + std::string(1, v.grade ? v.grade : '-') + ":";
    for (const VerifiedParameter& p : v.parameters) {
        text += "\n  " + std::string(p.name) + " = " +
                (p.value ? std::to_string(*p.value) : p.text) + " " + p.unit + " [" + p.limit +
                "] " + (p.grade ? std::string(1, p.grade) : "") + (p.fails ? " FAILS: " : " ") +
                p.message;
    }
    return text;
}

TEST(Verification, KnownGeometryGivesKnownResults) {
    struct Case {
        const char* what;
        const char* commands;
        Gs1Application application;
        // Compared in full, so a parameter that fails without being listed breaks the row too. An
        // empty string means that nothing fails.
        const char* failing;  // the parameters that fail, in order
    };
    // Modules and heights are in dots, at 8 to the millimetre. In the ladder EAN-13 rows 03220 is
    // a 3-dot module (0.375 mm) and 220 dots of height (27.5 mm), which passes, while 03200 is 25
    // mm high and fails. In the Code 39 row with space ratio 3.5, the spaces are 14 dots against
    // 4. Some rows repeat a command with another application, so that only the limits differ.
    const Case cases[] = {
        {"EAN-13, 2-dot modules (0.250 mm) at 203 dpi: below the retail minimum",
         "<ESC>H0060<ESC>V0020<ESC>3022204901234567894", Gs1Application::kRetailPos,
         "x-dimension dead-dot"},
        {"EAN-13, 3-dot modules (0.375 mm), 27.5 mm high, ladder",
         "<ESC>%1<ESC>H0060<ESC>V0600<ESC>3032204901234567894", Gs1Application::kRetailPos, ""},
        {"the same picket fence: a dead dot splits a narrow bar, which still reads",
         "<ESC>H0060<ESC>V0020<ESC>3032204901234567894", Gs1Application::kRetailPos, ""},
        {"EAN-13, 3-dot modules, too low for its X",
         "<ESC>%1<ESC>H0060<ESC>V0600<ESC>3032004901234567894", Gs1Application::kRetailPos,
         "bar-height"},
        {"GS1-128, 4-dot modules (0.500 mm), 32.5 mm high: general distribution",
         "<ESC>H0060<ESC>V0020<ESC>G04260>I>F0104912345678904",
         Gs1Application::kGeneralDistribution, ""},
        {"GS1-128, 3-dot modules (0.375 mm)", "<ESC>H0060<ESC>V0020<ESC>G03260>I>F0104912345678904",
         Gs1Application::kGeneralDistribution, "x-dimension"},
        {"GS1-128 too low for general distribution",
         "<ESC>H0060<ESC>V0020<ESC>G04100>I>F0104912345678904",
         Gs1Application::kGeneralDistribution, "bar-height"},
        {"Code 39, space ratio 3.5", "<ESC>H0060<ESC>V0020<ESC>BT104140410<ESC>BW04100*AB12*",
         Gs1Application::kNone, "ratio"},
        {"Code 39, ratio 2.0 with a 0.375 mm module",
         "<ESC>%1<ESC>H0060<ESC>V0600<ESC>103100*AB12*", Gs1Application::kNone, "ratio"},
        {"Code 39, ratio 2.0 with a 0.5 mm module", "<ESC>H0060<ESC>V0020<ESC>104100*AB12*",
         Gs1Application::kNone, ""},
        {"ITF-14, ratio 2.0 with a 0.5 mm module: enough for the symbology",
         "<ESC>%1<ESC>H0060<ESC>V0700<ESC>204260123456789012", Gs1Application::kNone, ""},
        {"the same in general distribution, which asks 2.25",
         "<ESC>%1<ESC>H0060<ESC>V0700<ESC>204260123456789012", Gs1Application::kGeneralDistribution,
         "ratio"},
        {"ITF-14, ratio 3.0, in general distribution",
         "<ESC>%1<ESC>H0060<ESC>V0700<ESC>B204260123456789012",
         Gs1Application::kGeneralDistribution, ""},
        {"Code 128, 1-dot modules, picket fence: a dead dot takes a bar",
         "<ESC>H0060<ESC>V0020<ESC>G01100>HAB12", Gs1Application::kNone, "growth dead-dot"},
        {"the same turned a quarter: ladder", "<ESC>%1<ESC>H0060<ESC>V0300<ESC>G01100>HAB12",
         Gs1Application::kNone, "growth"},
        {"Code 128 with text in its quiet zone",
         "<ESC>H0060<ESC>V0020<ESC>G03100>HAB12<ESC>H0050<ESC>V0020<ESC>FW0101V0010H0001",
         Gs1Application::kNone, "quiet-zone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<SymbolVerification> v =
            VerifyOne(c.commands, 800, 800, k203, c.application);
        // Guards v[0] against an empty list. As an ASSERT it leaves the whole test, so the rows
        // after a failing one are not run.
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(Failing(v[0]), c.failing) << Described(v[0]);
    }
}

TEST(Verification, XDimensionAndRatioAreWhatTheDotsMake) {
    const auto ean = VerifyOne("<ESC>H0060<ESC>V0020<ESC>3022204901234567894", 800, 400, k203,
                               Gs1Application::kRetailPos);
    const VerifiedParameter* x = ParameterOf(ean.at(0), verify::kXDimension);
    ASSERT_NE(x, nullptr);
    EXPECT_DOUBLE_EQ(*x->value, 0.25);
    // The limit is text holding both ends of the range; 0.25 lies below the lower one, which is
    // why the same command fails on x-dimension in the table above.
    EXPECT_EQ(x->limit, "0.264-0.660");
    // 1:3 asked of 2-dot modules is met exactly; 2:5 of 1-dot modules rounds the wide to 3.
    const auto exact = VerifyOne("<ESC>H0060<ESC>V0020<ESC>B102100*AB12*", 800, 400, k203);
    // The wide elements are 6 dots against 2, a ratio of 3, and none is off the width asked for.
    EXPECT_DOUBLE_EQ(*ParameterOf(exact.at(0), verify::kRatio)->value, 3.0);
    EXPECT_DOUBLE_EQ(*ParameterOf(exact.at(0), verify::kElementWidths)->value, 0.0);
    const auto bent = VerifyOne("<ESC>H0060<ESC>V0020<ESC>BD101100*AB12*", 800, 400, k203);
    EXPECT_DOUBLE_EQ(*ParameterOf(bent.at(0), verify::kRatio)->value, 3.0);
    // The ratio alone does not show the rounding: 3 dots to 1 gives 3.0, just as in the exact
    // symbol. The element widths do, with 3 drawn where 2.5 was asked, off by 0.5.
    EXPECT_DOUBLE_EQ(*ParameterOf(bent.at(0), verify::kElementWidths)->value, 0.5);
}

TEST(Verification, OpticalParametersAreNotMeasured) {
    const auto v = VerifyOne("<ESC>H0060<ESC>V0020<ESC>G03100>HAB12", 800, 400, k203);
    // These parameters must still be listed, with a text in place of a value, so that a reader
    // sees they were left out and does not take them as passed.
    for (const char* name : {"reflectance", "symbol-contrast", "modulation", "defects"}) {
        const VerifiedParameter* p = ParameterOf(v.at(0), name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->text, "not measured");
        EXPECT_EQ(p->grade, 0);
        EXPECT_FALSE(p->fails);
    }
    // Parameters without a grade do not pull the symbol's grade down: it is A although four of
    // them have none.
    EXPECT_EQ(v[0].grade, 'A');
}

TEST(Verification, ACoveredQrCodeReportsItsDamageAndTheCorrectionLeft) {
    // A 4-dot QR Code (21 x 21 modules, level M) with a filled box over part of its data.
    const auto v = VerifyOne(
        "<ESC>H0101<ESC>V0101<ESC>2D30,M,04,C,1<ESC>DN0010,0123456789"
        "<ESC>H0161<ESC>V0161<ESC>FW1010V0012H0012",
        400, 400, k203);
    ASSERT_EQ(v.size(), 1u);
    const VerifiedParameter* damage = ParameterOf(v[0], verify::kDamage);
    ASSERT_NE(damage, nullptr);
    EXPECT_TRUE(damage->fails);
    // The box starts 60 dots into the symbol, from 101 to 161. With 4-dot modules that is exactly
    // 15 modules, so the box lies on module borders and touches no module in part.
    EXPECT_EQ(*damage->value, 9);  // 3 x 3 modules under the 12-dot box
    const VerifiedParameter* left = ParameterOf(v[0], verify::kUnusedErrorCorrection);
    ASSERT_NE(left, nullptr);
    // A range, not one number: the damage must use up some of the correction, but less than half,
    // which fits the message below that the symbol still reads.
    EXPECT_GT(*left->value, 0.5);
    EXPECT_LT(*left->value, 1.0);
    EXPECT_TRUE(test::HoldsPiece(damage->message, "verify-damage-still-reads")) << damage->message;
    // Uncovered, nothing is damaged and all of the correction is left.
    const auto clean =
        VerifyOne("<ESC>H0101<ESC>V0101<ESC>2D30,M,04,C,1<ESC>DN0010,0123456789", 400, 400, k203);
    EXPECT_EQ(Failing(clean.at(0)), "") << Described(clean[0]);
    EXPECT_EQ(*ParameterOf(clean[0], verify::kUnusedErrorCorrection)->value, 1.0);
}

// A parameter below its limit is a finding of the check, unless the check found the same or
// found the symbol cut off.
TEST(Verification, FailingParametersBecomeFindingsOnce) {
    // Lists the codes in the order of the findings and keeps repeats, so a fault reported by both
    // the check and the verification would show here as the same code twice.
    auto codes = [](const LabelCheck& check) {
        std::string text;
        for (const LabelFinding& f : check.findings)
            text += (text.empty() ? "" : " ") + f.code;
        return text;
    };
    EXPECT_EQ(codes(CheckedAndVerified("<ESC>H0060<ESC>V0020<ESC>G01100>HAB12", 800, 400)),
              "growth dead-dot");
    // The check's own quiet-zone finding stands for the verification's.
    EXPECT_EQ(codes(CheckedAndVerified(
                  "<ESC>H0060<ESC>V0020<ESC>G03100>HAB12<ESC>H0050<ESC>V0020<ESC>FW0101V0010H0001",
                  800, 400)),
              "quiet-zone");
    // From 780 to the right edge at 800 only 20 dots remain, while one Code 128 character of 11
    // modules at 3 dots takes 33. The symbol is cut off, and the edge finding stands alone.
    EXPECT_EQ(codes(CheckedAndVerified("<ESC>H0780<ESC>V0020<ESC>G03100>HAB12", 800, 400)), "edge");
    const LabelCheck covered = CheckedAndVerified(
        "<ESC>H0101<ESC>V0101<ESC>2D30,M,04,C,1<ESC>DN0010,0123456789"
        "<ESC>H0161<ESC>V0161<ESC>FW1010V0012H0012",
        400, 400);
    // The check's own finding comes first and the verification's after it, as Label runs them in
    // that order.
    EXPECT_EQ(codes(covered), "quiet-zone damage");
    // Only the QR Code is verified; the box over it adds no entry.
    EXPECT_EQ(covered.verifications.size(), 1u);
}

// A symbol drawn as a recent one was, in the same place with the same dots about it, takes
// its verification; one moved, or with ink near it, is verified again.
TEST(Verification, ASymbolDrawnAsBeforeIsVerifiedOnce) {
    // The one thing the calls below share: each makes its own sink and preview, so a hit can only
    // come from here. It is declared first and outlives them.
    VerificationCache cache;
    auto verify = [&](const std::string& commands) {
        Verified sink({k203, Gs1Application::kNone}, &cache);
        PreviewInterpreter preview(test::Geometry(800, 400, 0, k203), CodePage("CP950"), sink);
        preview.KeepDrawnObjects();
        preview.Feed(test::OneLabel(Bytes(commands)));
        preview.Finish();
        return sink.symbols;
    };
    const std::string code = "<ESC>H0060<ESC>V0020<ESC>G01100>HAB12";
    // The text stands at 400, 300, well away from the symbol, so changing it from A to BCD must
    // not stop the second label from using the first one's verification.
    const auto first = verify("<ESC>H0400<ESC>V0300<ESC>MA" + code);
    const auto again = verify("<ESC>H0400<ESC>V0300<ESC>MBCD" + code);
    EXPECT_EQ(cache.Hits(), 1);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(Failing(again[0]), Failing(first[0]));
    // The offset must not be taken over from the cached verification: BCD is two bytes longer than
    // A, so the symbol's command starts two bytes later in the second label.
    EXPECT_EQ(again[0].offset, first[0].offset + 2);  // where its own command is
    // Moved by a single dot, from 60 to 61, which is enough to miss the cache.
    verify("<ESC>H0400<ESC>V0300<ESC>MA<ESC>H0061<ESC>V0020<ESC>G01100>HAB12");
    // The symbol is in its old place, but the text now starts 15 dots to its left, at a height
    // within its bars, so the dots about it differ. Both labels miss, and the count of hits stays
    // at 1.
    verify("<ESC>H0045<ESC>V0060<ESC>MA" + code);
    EXPECT_EQ(cache.Hits(), 1);
}

// Every symbology the printer draws, clean, at a module a verifier would pass: nothing fails,
// in any direction, at 203, 300 and 600 dpi.
TEST(Verification, CleanSymbolsGiveNoFindingInAnyDirectionAtAnyResolution) {
    struct Symbol {
        const char* what;
        const char* commands;  // {m}: the module in dots, {r}: a row of three modules
    };
    const Symbol symbols[] = {
        {"Codabar", "<ESC>B00{m}100A1234567B"},
        {"Code 39", "<ESC>B10{m}100*CODE39*"},
        {"Interleaved 2 of 5", "<ESC>B20{m}1001234567890"},
        {"EAN-13", "<ESC>30{m}100490123456789"},
        {"EAN-8", "<ESC>40{m}10096385074"},
        {"Industrial 2 of 5", "<ESC>B50{m}100123456"},
        {"Matrix 2 of 5", "<ESC>B60{m}100123456"},
        {"MSI", "<ESC>BA0{m}100123456"},
        {"Code 93", "<ESC>C0{m}10006CODE93"},
        {"UPC-E", "<ESC>E0{m}10001234565"},
        {"Code 128", "<ESC>G0{m}100>HABC>C1234"},
        {"GS1 DataBar", "<ESC>EU010{m}000112345678901"},
        {"GS1 DataBar Stacked", "<ESC>EU030{m}000112345678901"},
        {"GS1 DataBar Limited", "<ESC>EU050{m}000112345678901"},
        {"GS1 DataBar Expanded", "<ESC>EU060{m}00(01)98898765432106(3202)012345"},
        {"QR Code", "<ESC>2D30,M,0{m},C,1<ESC>DN0010,0123456789"},
        {"MicroPDF417", "<ESC>2D12,{m},{r},1,14<ESC>DN0005,MICRO"},
        {"PDF417", "<ESC>BK0{m}{r}204000015PDF417 data 123"},
        {"Data Matrix", "<ESC>BX05050{m}0{m}000000001<ESC>DCDataMatrix 42"},
    };
    struct Resolution {
        double dotsPerMm;
        int module;
    };
    // Modules of 0.375 mm at 203 dpi and about 0.339 mm at the other two. Each count belongs to
    // its resolution: 3 dots at 600 dpi would be only about 0.127 mm.
    const Resolution resolutions[] = {{k203, 3}, {k300, 4}, {k600, 8}};
    for (const Resolution& r : resolutions) {
        for (const Symbol& s : symbols) {
            for (int direction = 0; direction < 4; ++direction) {
                std::string body = s.commands;
                // Replaces the first placeholder until none is left, as a command may hold
                // several: Data Matrix has two. The loop ends because the digits put in contain no
                // placeholder. The 3 is the length of the placeholder, not a module.
                for (std::size_t at; (at = body.find("{m}")) != std::string::npos;)
                    body.replace(at, 3, std::to_string(r.module));
                // The row height fills two digits: modules of 3, 4 and 8 dots give 09, 12 and 24.
                // Only a module below 4 needs the leading zero; a module of 10 or more would not
                // fit the one-digit {m} fields.
                for (std::size_t at; (at = body.find("{r}")) != std::string::npos;)
                    body.replace(at, 3, (r.module < 4 ? "0" : "") + std::to_string(r.module * 3));
                // The symbol starts at the middle of the 3600-dot square, which leaves about 1800
                // dots on each side, whichever way the direction makes it run.
                const std::string commands =
                    "<ESC>%" + std::to_string(direction) + "<ESC>H1801<ESC>V1801" + body;
                SCOPED_TRACE(std::string(s.what) + ", direction " + std::to_string(direction) +
                             ", " + std::to_string(r.module) + "-dot modules");
                const auto v = VerifyOne(commands, 3600, 3600, r.dotsPerMm);
                ASSERT_EQ(v.size(), 1u);
                EXPECT_EQ(Failing(v[0]), "") << Described(v[0]);
                // Looser than asking for an A: a lower grade is accepted as long as it is not F
                // and no parameter fails.
                EXPECT_NE(v[0].grade, 'F') << Described(v[0]);
            }
        }
    }
}

}  // namespace
}  // namespace quern
