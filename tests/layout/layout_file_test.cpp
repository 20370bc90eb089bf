/*
 * Pins how layout text becomes sections, keys and typed values. The tests build a LayoutFile
 * either from a name plus text or from a path alone, then read it back. Reads look up a section
 * and key, convert the value, and return the caller's default when that fails. Loading again, by
 * Reload or LoadFromText, replaces what was held.
 */
#include "layout/layout_file.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/error.h"
#include "support/run.h"

namespace quern {
namespace {

// Blanks at the start of a line and around a value are dropped, but a blank before = stays in the
// key, so "QtyStart =5" is not found as QtyStart.
TEST(LayoutFile, ReadsTypedValuesWithTheCallersDefault) {
    const LayoutFile ini("t.ini",
                         "; comment\r\n"
                         "dropped=before any section\n"
                         "[printer]\n"
                         "  DEVICE=Label  \n"
                         "Cutter=0x1F\n"
                         "Hex=$1F\n"
                         "Bad=1F\n"
                         "QtyFixed= 5\n"
                         "QtyStart =5\n"
                         "Comma=12,5\n"
                         "Dot=12.5\n"
                         "Exp=1e1\n"
                         "Key=a=b\n"
                         "Empty=\n"
                         "Neg=-$10\n"
                         "All=$FFFFFFFF\n"
                         "Big=2147483648\n"
                         "Min=-2147483648\n"
                         "True=true\n"
                         "Semi=a;b\n");
    struct Case {
        const char* what;
        std::int32_t got;
        std::int32_t want;
    };
    // No integer in the text is 7, so a 7 can only be the default. $FFFFFFFF fills all 32 bits and
    // reads as -1, whereas decimal 2147483648 is one above the 32-bit maximum and is refused.
    // ReadBool takes a number: 0x1F is true, while the word true gives the default.
    const Case ints[] = {
        {"0x prefix", ini.ReadInteger("Printer", "Cutter", 7), 31},
        {"$ prefix", ini.ReadInteger("Printer", "Hex", 7), 31},
        {"hex digits without prefix", ini.ReadInteger("Printer", "Bad", 7), 7},
        {"value trimmed", ini.ReadInteger("Printer", "QtyFixed", 7), 5},
        {"blank before = is part of the name", ini.ReadInteger("Printer", "QtyStart", 7), 7},
        {"empty value", ini.ReadInteger("Printer", "Empty", 7), 7},
        {"sign after hex", ini.ReadInteger("Printer", "Neg", 7), -16},
        {"hex is two's complement", ini.ReadInteger("Printer", "All", 7), -1},
        {"decimal overflow", ini.ReadInteger("Printer", "Big", 7), 7},
        {"decimal minimum", ini.ReadInteger("Printer", "Min", 7), INT32_MIN},
        {"missing section", ini.ReadInteger("Nothing", "Cutter", 7), 7},
        {"bool text", ini.ReadBool("Printer", "True", false) ? 1 : 0, 0},
        {"bool number", ini.ReadBool("Printer", "Cutter", false) ? 1 : 0, 1},
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.want);
    }
    // A comma is no decimal separator: 12,5 is refused as a whole and not cut to 12, so 3.0 comes
    // back.
    EXPECT_EQ(ini.ReadFloat("Printer", "Comma", 3.0), 3.0);
    EXPECT_EQ(ini.ReadFloat("Printer", "Dot", 3.0), 12.5);
    EXPECT_EQ(ini.ReadFloat("Printer", "Exp", 3.0), 10.0);
    EXPECT_EQ(ini.ReadString("PRINTER", "device", "x"), "Label");
    EXPECT_EQ(ini.ReadString("Printer", "Key", "x"), "a=b");
    // An empty text is a valid string and is returned instead of the default, though ReadInteger
    // turns the same value down.
    EXPECT_EQ(ini.ReadString("Printer", "Empty", "x"), "");
    EXPECT_EQ(ini.ReadString("Printer", "Semi", "x"), "a;b");
    EXPECT_EQ(ini.ReadString("Printer", "dropped", "x"), "x");
    EXPECT_TRUE(ini.ValueExists("Printer", "Empty"));
    EXPECT_FALSE(ini.ValueExists("Printer", "Absent"));
}

TEST(LayoutFile, SectionsKeepFileOrderAndDuplicates) {
    // A header needs its closing bracket: "[" and "[abc" are kept as plain lines of the section
    // with the empty name that [] opens. Blanks inside the brackets count, so " T1 " is a name
    // apart from T1.
    const LayoutFile ini("t.ini", "[T1]\nA=1\n[ T1 ]\n[T1]\nA=2\n[]\n[\nB\n[abc\nnoeq\n");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"T1", " T1 ", "T1", ""}));
    EXPECT_EQ(ini.ReadString("T1", "A", ""), "1");
    EXPECT_EQ(ini.ReadSectionValues(""), (std::vector<std::string>{"[", "B", "[abc", "noeq"}));
    // A line without = has no key, and ReadSection reports an empty string for it.
    EXPECT_EQ(ini.ReadSection(""), (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ(ini.ReadSection("T1"), (std::vector<std::string>{"A"}));
}

TEST(LayoutFile, ByteOrderMarkIsSkippedButOtherBytesBeforeTheFirstHeaderDropIt) {
    EXPECT_EQ(LayoutFile("t.ini", "\xEF\xBB\xBF[Printer]\nDevice=X\n")
                  .ReadString("Printer", "Device", ""),
              "X");
    // The x makes the first line no header, so Device=X belongs to no section and nothing is left.
    EXPECT_TRUE(LayoutFile("t.ini", "x[Printer]\nDevice=X\n").ReadSections().empty());
}

TEST(LayoutFile, ZeroByteStopsWithFileAndLine) {
    try {
        // The length 16 is passed because a string built from the literal alone would end at the
        // zero byte, at offset 12 on the third line.
        LayoutFile("lay.ini", std::string("[P]\r\nA=1\r\nB=\0x\r\n", 16));
        FAIL() << "no error";
    } catch (const QuernError& e) {
        EXPECT_STREQ(e.what(), "版面檔 lay.ini 第 3 行含有 0x00 位元組");
    }
}

TEST(LayoutFile, MissingFileHasNoSectionsAndReloadRereads) {
    test::TempDir dir;
    // With a path alone the file is read; a missing one gives an empty layout and no error.
    LayoutFile missing(dir / "none.ini");
    EXPECT_TRUE(missing.ReadSections().empty());
    const std::string path = dir.Write("a.ini", "[A]\nK=1\n");
    LayoutFile ini(path);
    EXPECT_EQ(ini.ReadInteger("A", "K", 0), 1);
    dir.Write("a.ini", "[A]\nK=2\n");
    ini.Reload();
    EXPECT_EQ(ini.ReadInteger("A", "K", 0), 2);
}

TEST(LayoutFile, DatesAndTimes) {
    const LayoutFile ini(
        "t.ini", "[D]\nDay=2026-12-16\nAt=2026-12-16 12:00:00\nT=06:00:00\nBad=16.12.2026\n");
    // Dates are days counted from 1899-12-30 and times are fractions of a day: noon adds 0.5 and
    // 06:00 is 0.25.
    EXPECT_EQ(ini.ReadDate("D", "Day", -1), 46372.0);
    EXPECT_EQ(ini.ReadDateTime("D", "At", -1), 46372.5);
    EXPECT_EQ(ini.ReadTime("D", "T", -1), 0.25);
    EXPECT_EQ(ini.ReadDate("D", "Bad", -1), -1);
    EXPECT_EQ(ini.ReadDate("D", "None", -1), -1);
}

}  // namespace
}  // namespace quern

namespace quern {
namespace {

// Random and cut-off layouts never crash or read out of bounds (run under the sanitizers).
TEST(LayoutFile, RandomAndTruncatedTextIsSafe) {
    const std::string sample =
        "\xEF\xBB\xBF[Printer]\r\nDevice=NR\r\nWidth=50\r\n[T1]\r\nText=\"a\",1,2\r\n;x\r\n[";
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        std::string text = sample.substr(0, rng() % (sample.size() + 1));
        // Up to three bytes are overwritten; the empty check keeps the modulo below from dividing
        // by zero.
        for (int k = rng() % 4; k > 0 && !text.empty(); --k) {
            text[rng() % text.size()] = static_cast<char>(rng() % 256);
        }
        try {
            const LayoutFile ini("r.ini", text);
            // Names come from the damaged text itself, so the reads reach sections that exist, odd
            // names included.
            for (const auto& s : ini.ReadSections()) {
                ini.ReadInteger(s, "Width", 0);
                ini.ReadFloat(s, "Width", 0);
                ini.ReadSection(s);
            }
        } catch (const QuernError&) {
            // A 0x00 byte is reported, never read past.
        }
    }
}

}  // namespace
}  // namespace quern

namespace quern {
namespace {

// Look-ups go through an index built at load time; it must answer exactly as a scan of the
// file would: the first section of a name, the first line of a key in it, ASCII-only folding.
TEST(LayoutFile, LookUpsFollowFirstSectionAndFirstKeyAmongManySections) {
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        text += "[s" + std::to_string(i) + "]\nK=" + std::to_string(i) + "\n";
    }
    text +=
        "[S7]\nK=late\nOnlyLate=1\n"
        "[dup]\nkey=first\nKEY=second\nOther=x\n"
        "[\xC3\xA9t\xC3\xA9]\nA=lower\n[\xC3\x89T\xC3\x89]\nA=upper\n"
        "[Mixed_Case-1]\n=empty name\nNoEquals\n"
        "[wide]\n";
    // K0 to K39 make the section long; the k5 and k30 lines added after them are repeats that must
    // lose to the earlier ones.
    for (int i = 0; i < 40; ++i) {
        text += "K" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    }
    text += "k5=again\nk30=again\n";
    const LayoutFile ini("many.ini", text);
    struct Case {
        const char* section;
        const char* key;
        const char* want;
    };
    // "-" is passed as the default below and is no value in the text, so here it marks a key that
    // must not be found.
    const Case cases[] = {
        {"s0", "K", "0"},
        {"S2999", "k", "2999"},
        {"s7", "K", "7"},         // a later [S7] does not replace the first
        {"S7", "OnlyLate", "-"},  // nor add keys to it
        {"DUP", "Key", "first"},  // the first line of a key wins, case folded
        {"dup", "other", "x"},
        {"\xC3\xA9t\xC3\xA9", "a", "lower"},  // bytes above 0x7F are not folded
        {"\xC3\x89T\xC3\x89", "A", "upper"},
        {"mixed_case-1", "", "empty name"},
        {"Mixed_Case-1", "NoEquals", "-"},
        {"s3000", "K", "-"},
        {"WIDE", "k5", "5"},  // a section too long to scan has its own index
        {"wide", "K30", "30"},
        {"wide", "k39", "39"},
        {"wide", "K40", "-"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "row " << i << ": [" << c.section << "] " << c.key);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "-"), c.want);
        EXPECT_EQ(ini.ValueExists(c.section, c.key), std::string(c.want) != "-");
    }
    // The 6 are S7, dup, the two accented names, Mixed_Case-1 and wide; the repeated S7 is still
    // listed.
    EXPECT_EQ(ini.ReadSections().size(), 3000u + 6u);
    EXPECT_EQ(ini.ReadSectionValues("s7"), (std::vector<std::string>{"K=7"}));
    EXPECT_EQ(ini.ReadSection("DUP"), (std::vector<std::string>{"key", "KEY", "Other"}));
}

// A reload or a second text replaces the index, leaving nothing of the first layout.
TEST(LayoutFile, LoadingNewTextForgetsTheOldIndex) {
    LayoutFile ini("t.ini", "[A]\nK=1\n[B]\nK=2\n");
    // B moves from second place to first, so a leftover entry for A or B would give a wrong answer
    // below.
    ini.LoadFromText("[B]\nK=3\n");
    EXPECT_EQ(ini.ReadString("A", "K", "-"), "-");
    EXPECT_EQ(ini.ReadString("B", "K", "-"), "3");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"B"}));
}

}  // namespace
}  // namespace quern
