/*
 * Pins down how a template such as 1,3,"-",4,2 or F1,"-",F2 turns one data record into a value.
 * The template text is parsed into pieces under a code page, and the pieces are then composed
 * against the record with a letter that selects trimming, case, number form or a check digit. Two
 * helpers wrap these steps for the tables, while tests that need counters, the clock, field names
 * or strict splitting call the composers directly with a RecordItems. Input that cannot be used
 * ends in an empty value, a marker text such as *ERROR FORMAT* or a QuernError, and the rows fix
 * which. The last test checks composing a value against appending it to existing text.
 */
#include "fields/value_template.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "fields/check_digit.h"
#include "platform/error.h"

namespace quern {
namespace {

// Big5 matters here because the second byte of a character can equal a delimiter, a brace or an
// ASCII letter, which several rows depend on.
const CodePage kBig5("CP950");

// Passes no RecordItems, so templates with counters or names cannot be given their values through
// this helper.
std::string Fixed(std::string_view tpl, char letter, std::string_view record) {
    return ComposeFixedValue(ParseValueTemplate(tpl, kBig5), letter, record);
}

// The code page is used twice, to parse the template and to step through the record. The strict
// flag keeps its default, so blanks split fields as well as the delimiter.
std::string Delimited(std::string_view tpl, char letter, char delimiter, std::string_view record) {
    return ComposeDelimitedValue(ParseValueTemplate(tpl, kBig5), letter, delimiter, record, kBig5);
}

// The record is a plain C string, so a row cannot hold a zero byte. The check digit and delimited
// tables reuse this type; the latter gives its delimiter in the loop.
struct Case {
    const char* tpl;
    char letter;
    const char* record;
    const char* want;
};

TEST(ComposeFixedValue, Table) {
    // Numbers pair up as a start column, counted from 1, and a length: 1,3 takes ABC and 4,2 takes
    // DE. A start below 1 counts as 1, and a range past the end gives what is there. A number that
    // cannot be read empties the whole value, literals included, whereas a start directly followed
    // by a literal gives the error text. With '$' a text that is no number becomes 0, but with 'N'
    // it stays as it is.
    const Case cases[] = {
        {R"(1,3,"-",4,2)", 'C', "ABCDEFGH", "ABC-DE"},
        {R"("No. ",1,4)", 'C', "0012XYZ", "No. 0012"},
        {R"("No. ",1,4)", 'N', "0012XYZ", "No. 12"},
        {"1,7", '$', "1234567", "1,234,567"},
        {R"(1,7,"*")", '$', "  12345", "12,345*"},
        {"1,7", '$', "-1234  ", "-1,234"},
        {"1,3", '$', "abc", "0"},
        {"3,2 , 1,1", 'U', "abcdef", "CDA"},
        {"1,5.", 'C', "ABCDEFGH", "ABCDE"},
        {R"("ABC.")", 'C', "x", "ABC."},
        {R"("say ""hi""")", 'C', "x", "say \"hi\""},
        {"0,3", 'C', "ABCDEFGH", "ABC"},
        {"-4,3", 'C', "ABCDEFGH", "ABC"},
        {"20,5", 'C', "ABCDEFGH", ""},
        {R"("a",20,5,"b")", 'C', "ABCDEFGH", "ab"},
        {"1,-1", 'C', "ABCDEFGH", ""},
        {"6,10", 'C', "ABCDEFGH", "FGH"},
        {"x,3", 'C', "ABCDEFGH", ""},
        {R"("lit",1,y)", 'C', "ABCDEFGH", ""},
        {"$2,x3", 'C', "ABCDEFGH", "BCD"},
        {R"(1,"-",5)", 'C', "ABCDEFGH", "*ERROR FORMAT*"},
        {"", 'C', "ABCDEFGH", "NO DATA"},
        {"5", 'C', "ABCDEFGH", "NO DATA"},
        {"1,5,7", 'C', "ABCDEFGH", "ABCDEGH"},  // an unpaired start runs to the end
        {"05", 'C', "ABCDEFGH", "EFGH"},        // so does a lone one
        {"05", 'B', "ABCDEFGH  ", "EFGH"},
        {"09", 'C', "ABCDEFGH", ""},
        {R"("open)", 'C', "x", "open"},  // an unclosed quote: the rest is the literal
        {"1,8", 'A', "  ab c  ", "ab c"},
        {"1,8", 'B', "  ab c  ", "  ab c"},
        {"1,8", 'F', "  ab c  ", "ab c  "},
        {"1,8", 'a', "  ab c  ", "ab c"},
        {"1,8", 'L', "AbC\xA4\x41Z", "abc\xA4\x61z"},  // byte-wise, double bytes not recognised
        {"1,5", 'N', "  -07", "-7"},
        {"1,5", 'N', "12 ab", "12 ab"},
        {R"(1,3," ",4,3)", 'A', " a  b ", "a b"},  // each field trimmed, then the whole
    };
    // The index is kept for the trace, since many rows share a record and only the row number
    // tells them apart quickly.
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message()
                     << "row " << row << ": "
                     << (std::string(c.tpl) + " | " + c.letter + " | " + c.record));
        EXPECT_EQ(Fixed(c.tpl, c.letter, c.record), c.want);
        // A value taken from the record as it stands is the same value.
        std::string_view view;
        // The parsed template is a temporary that is gone before the comparison, so the view has
        // to refer to the record, whose characters are a string literal. A false return is no
        // failure; such a row is covered by the composed value alone.
        if (FixedFieldView(ParseValueTemplate(c.tpl, kBig5), c.letter, c.record, view)) {
            EXPECT_EQ(view, c.want);
        }
    }
}

TEST(AppendCheckDigit, Table) {
    // The letters 1 to 4 select the check digit scheme. For 590123412345 the digits weighted 1 and
    // 3 in turn add up to 83, and 7 brings that to 90. The row with AB in front gets the same 7,
    // so only the last 12 characters are counted while the whole text is kept.
    const Case cases[] = {
        {"1,12", '1', "590123412345", "5901234123457"},
        {"1,11", '2', "03600029145", "036000291452"},
        {"1,7", '3', "9638507", "96385074"},
        {"1,6", '4', "123456", "1234565"},
        {"1,14", '1', "AB590123412345", "AB5901234123457"},
        {"1,6", '4', "120001", "1200012"},  // d6 0-2: 0 d1 d2 d6 0000 d3 d4 d5
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (c.record));
        EXPECT_EQ(Fixed(c.tpl, c.letter, c.record), c.want);
    }
    // Called directly for the two remaining expansions. 123453 becomes 01230000045: weights 3 and
    // 1 in turn give 3 * 7 + 8 = 29, hence the 1.
    EXPECT_EQ(AppendCheckDigit(4, "123453"), "1234531");  // 3: 0 d1 d2 d3 00000 d4 d5
    EXPECT_EQ(AppendCheckDigit(4, "123454"), "1234543");  // 4: 0 d1 d2 d3 d4 00000 d5

    struct Bad {
        const char* what;
        int selector;
        const char* text;
        const char* message;
    };
    // A text that is too short is quoted whole in the message; with enough characters, only the
    // one that is no digit is quoted.
    const Bad bad[] = {
        {"too short", 1, "12345", "'12345' is not a valid integer value"},
        {"empty", 3, "", "'' is not a valid integer value"},
        {"letter among the digits", 1, "59012341234X", "'X' is not a valid integer value"},
    };
    for (std::size_t row = 0; row < std::size(bad); ++row) {
        const auto& b = bad[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (b.what));
        // A try block instead of EXPECT_THROW, because the message is compared as well as the
        // type.
        try {
            AppendCheckDigit(b.selector, b.text);
            ADD_FAILURE() << "no error";
        } catch (const QuernError& e) {
            EXPECT_STREQ(e.what(), b.message);
        }
    }
}

TEST(ComposeDelimitedValue, Table) {
    // A field number past the end of the record discards what was gathered before it: F2,F9,"x"
    // over A,B gives x, not Bx. An empty field that does exist adds nothing and discards nothing,
    // as in <C>. AB CD,EF splits into three fields at the blank, so F2 is CD.
    const Case cases[] = {
        {R"(F1,F2,"/",F3)", 'C', "10,20,30", "1020/30"},
        {"F3,F1", 'C', R"("a,b",c,"d ""e""")", "d \"e\"a,b"},
        {"F1,F2", 'C', "AB CD,EF", "ABCD"},
        {R"("<",F2,F3,">")", 'C', "A,,C", "<C>"},
        {R"(F2,F9,"x")", 'C', "A,B", "x"},
        {"F2", 'C', "A,", ""},
        // Literals anywhere between, before and after fields.
        {R"(F1,"-")", 'C', "x", "x-"},
        {R"(F1,"-",F2)", 'C', "A,B", "A-B"},
        {R"("#",F1)", 'C', "7,x", "#7"},
        {R"(F7," KG")", 'C', "1,2,3,4,5,6,12.5", "12.5 KG"},
        {R"(F1,"-",F2,"-",F3,".")", 'U', "a,b,c", "A-B-C."},
        {"F1,F2,F3", 'C', "  a , b ,c", "abc"},
        {"D0003", 'C', "1,2,3,4", "3"},
        {"F2", 'U', "a,bc", "BC"},
        {"F1", '$', "1234567", "1,234,567"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message()
                     << "row " << row << ": " << (std::string(c.tpl) + " | " + c.record));
        EXPECT_EQ(Delimited(c.tpl, c.letter, ',', c.record), c.want);
    }
    // Two tabs in a row separate only once under the default rule, so the fields are A and C. F3
    // is then past the end and discards the C that F2 gave.
    EXPECT_EQ(Delimited("F2,F3", 'C', '\t', "A\t\tC"), "");
    EXPECT_EQ(Delimited("F2", 'C', '\t', "A\t\tC"), "C");
}

// Counters and the clock, in both record formats; a malformed one is a format error.
TEST(ValueTemplates, CountersAndTheClock) {
    // Items hold a pointer to this structure, so it must outlive every composition below. Only the
    // parts that the {now:...} row formats are set.
    std::tm now{};
    now.tm_year = 2027 - 1900;
    now.tm_mon = 0;
    now.tm_mday = 3;
    now.tm_hour = 9;
    now.tm_min = 5;
    RecordItems items;
    // The index counts from 0 and drives {serial}, while {line} prints its own number unchanged.
    // Different values here show up any mix of the two.
    items.index = 4;
    items.line = 6;
    items.now = &now;
    struct Row {
        const char* tpl;
        const char* fixed;
        const char* delimited;  // none: column numbers are no delimited fields
    };
    // A serial is start + index * step, padded to the width: 100 + 4 * 5 = 120 becomes 000120.
    // Start and step default to 1, so {serial} gives 5. The sign is not counted in the width, so
    // -10 + 4 gives -006 at width 3.
    const Row rows[] = {
        {R"("S",{serial:100:5:6})", "S000120", "S000120"},
        {"{serial}", "5", "5"},
        {"{serial:-10:1:3}", "-006", "-006"},
        {"{serial:7}", "11", "11"},
        {R"({line},"/",1,2)", "6/AB", nullptr},
        {R"({line},"/",F2)", "", "6/b"},
        {"1,3,{serial:1:1:4}", "AB,0005", nullptr},
        {"{now:%Y-%m-%dT%H:%M}", "2027-01-03T09:05", "2027-01-03T09:05"},
        {R"(1,{line})", "*ERROR FORMAT*", nullptr},  // a start column without its length
        {"{serial:x}", "*ERROR FORMAT*", "*ERROR FORMAT*"},
        {"{serial:1:1:33}", "*ERROR FORMAT*", "*ERROR FORMAT*"},
        {"{serial:1:1:4:5}", "*ERROR FORMAT*", "*ERROR FORMAT*"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tpl);
        const ValueTemplate tpl = ParseValueTemplate(r.tpl, kBig5);
        EXPECT_EQ(ComposeFixedValue(tpl, 'C', "AB,b", &items), r.fixed);
        if (r.delimited != nullptr) {
            EXPECT_EQ(ComposeDelimitedValue(tpl, 'C', ',', "AB,b", kBig5, false, &items),
                      r.delimited);
        }
    }
    // Braces that are none of the items read as before: no field number.
    EXPECT_THROW(Delimited("{foo}", 'C', ',', "a"), QuernError);
    EXPECT_EQ(Fixed("{foo}", 'C', "a"), "");
    // The start is the largest signed 64-bit number, so index 2 with step 1 goes beyond it. This
    // must throw, not wrap to a negative serial.
    items.index = 2;
    EXPECT_THROW(ComposeDelimitedValue(ParseValueTemplate("{serial:9223372036854775807:1}", kBig5),
                                       'C', ',', "a", kBig5, false, &items),
                 QuernError);
}

TEST(ValueTemplates, FieldsByName) {
    const FieldNames header({"sku", "qty", "Order No", "\xA5\x7D"});
    RecordItems items;
    items.header = &header;
    // Captures the items by reference, so the named record set further down takes effect in later
    // calls.
    const auto byHeader = [&](const char* tpl, std::string_view record) {
        return ComposeDelimitedValue(ParseValueTemplate(tpl, kBig5), 'C', ',', record, kBig5, false,
                                     &items);
    };
    EXPECT_EQ(byHeader(R"(F{qty}," x ",F{sku})", "A1,3,N9"), "3 x A1");
    // 0xA5 0x7D is one Big5 character whose second byte is "}".
    EXPECT_EQ(byHeader("F{Order No},\"/\",F{\xA5\x7D}", "A1,3,N9,Z"), "N9/Z");
    EXPECT_EQ(byHeader("F{sku},F2", "A1,3"), "A13");
    try {
        byHeader("F{colour}", "A1");
        ADD_FAILURE() << "no error";
    } catch (const QuernError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("F{colour}"));
    }
    // Without a header line or named values no name is known.
    EXPECT_THROW(Delimited("F{sku}", 'C', ',', "A1"), QuernError);
    // A fixed-length template with a name has no value, as before.
    EXPECT_EQ(Fixed("F{sku}", 'C', "A1"), "");

    // The last argument decides whether a member counts for numbered fields: ship.city is added
    // second with false, yet F2 gives the 3 of qty. The header is still set, but the named record
    // takes precedence and the record text is ignored. An unknown name adds nothing here, where a
    // header line makes it an error.
    NamedRecord json;
    json.Add("sku", "A1", true);
    json.Add("ship.city", "Oslo", false);
    json.Add("qty", "3", true);
    items.named = &json;
    EXPECT_EQ(byHeader(R"(F{ship.city},"/",F{qty},"/",F{missing},F2)", "ignored"), "Oslo/3/3");
    EXPECT_EQ(byHeader("F1,F3", "ignored"), "");  // a member number beyond the object
}

TEST(ComposeDelimitedValue, DoubleByteCharactersAreNotSplit) {
    // 0xA5 0x7C is one Big5 character whose second byte is "|".
    const std::string record = "\xA5\x7C|B";
    EXPECT_EQ(Delimited("F1", 'C', '|', record), "\xA5\x7C");
    EXPECT_EQ(Delimited("F2", 'C', '|', record), "B");
    const CodePage latin("CP1252");
    // In CP1252 the same bytes are a one-byte character and two delimiters, so the second field is
    // the empty one between them.
    EXPECT_EQ(ComposeDelimitedValue(ParseValueTemplate("F2", latin), 'C', '|', record, latin), "");
    // UTF-8 sequences step as one character too.
    const CodePage utf8("UTF-8");
    EXPECT_EQ(SplitDelimitedRecord("\xE4\xB8\xAD,x", ',', utf8).size(), 2u);
}

// The same records under both rules: blanks split fields, or only the delimiter does.
TEST(SplitDelimitedRecord, StrictRuleSplitsOnlyAtTheDelimiter) {
    using Fields = std::vector<std::string>;
    struct Case {
        const char* record;
        char delimiter;
        Fields blanksSplit;
        Fields strict;
    };
    // Strict splitting keeps blanks inside and around unquoted fields, and each tab separates.
    // Quoted fields behave alike under both rules: blanks after the closing quote are dropped, and
    // text following it starts a new field. A trailing delimiter adds an empty field, but an empty
    // record has no fields at all.
    const Case cases[] = {
        {"SKU-0002,Red gadget,7.00",
         ',',
         {"SKU-0002", "Red", "gadget", "7.00"},
         {"SKU-0002", "Red gadget", "7.00"}},
        {" a , b ", ',', {"a", "b"}, {" a ", " b "}},
        {"a,,b,", ',', {"a", "", "b", ""}, {"a", "", "b", ""}},
        {"\"Red, big\" x,y", ',', {"Red, big", "x", "y"}, {"Red, big", "x", "y"}},
        {"\"q\"  ,\"a\"\"b\"", ',', {"q", "a\"b"}, {"q", "a\"b"}},
        {"a\t\tb c", '\t', {"a", "b", "c"}, {"a", "", "b c"}},
        {"", ',', {}, {}},
    };
    const CodePage cp("CP950");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(SplitDelimitedRecord(c.record, c.delimiter, cp), c.blanksSplit);
        EXPECT_EQ(SplitDelimitedRecord(c.record, c.delimiter, cp, true), c.strict);
    }
    // Shows that the flag reaches the splitter through the composer; without it F2 would be Red.
    EXPECT_EQ(ComposeDelimitedValue(ParseValueTemplate("F2", cp), 'C', ',',
                                    "SKU-0002,Red gadget,7.00", cp, true),
              "Red gadget");
}

TEST(ComposeDelimitedValue, BadFieldNumbersStopTheRun) {
    struct Bad {
        const char* tpl;
        const char* message;
    };
    // The number in the message is the field number less 1, so F0 reports -1 and F-2 reports -3.
    // The blank in F F1 ends the first piece, leaving an F with no number. Numbers that are too
    // large are no error; they only discard the value so far.
    const Bad bad[] = {
        {"Fx", "'x' is not a valid integer value"},
        {"F F1", "'' is not a valid integer value"},
        {"F0", "List index out of bounds (-1)"},
        {"F-2", "List index out of bounds (-3)"},
    };
    for (std::size_t row = 0; row < std::size(bad); ++row) {
        const auto& b = bad[row];
        SCOPED_TRACE(testing::Message() << "row " << row << ": " << (b.tpl));
        try {
            Delimited(b.tpl, 'C', ',', "a,b");
            ADD_FAILURE() << "no error";
        } catch (const QuernError& e) {
            EXPECT_STREQ(e.what(), b.message);
        }
    }
}

TEST(ParseValueTemplate, PiecesAndSource) {
    // Blanks and commas both separate pieces, except inside quotes. The source keeps the text as
    // written plus one closing full stop, hence two at the end, and the last piece is 2 without
    // either.
    const ValueTemplate t = ParseValueTemplate(R"( 1 , 3 "x,y" 4 2.)", kBig5);
    EXPECT_EQ(t.source, R"( 1 , 3 "x,y" 4 2..)");
    ASSERT_EQ(t.pieces.size(), 5u);
    EXPECT_FALSE(t.pieces[0].literal);
    EXPECT_EQ(t.pieces[2].text, "x,y");
    EXPECT_TRUE(t.pieces[2].literal);
    EXPECT_EQ(t.pieces[4].text, "2");
}

// Random and cut-off inputs never crash or read out of bounds (run under the sanitizers), and a
// value appended to a text is the value composed alone.
TEST(ValueTemplates, RandomInputsAreSafe) {
    // The fixed seed, with remainders in place of library distributions, gives the same inputs on
    // every platform, so a failure can be repeated.
    std::mt19937 rng(20261216);
    const std::string alphabet = "0123456789,\" .FfxX$-+\t\xA4\x7C\xFE|";
    auto randomText = [&](std::size_t maxLen) {
        std::string s(rng() % (maxLen + 1), ' ');
        for (char& c : s) {
            // One byte in four may take any value, zero included; the rest come from characters
            // that mean something to the parser, so that many inputs get past its first checks.
            c = rng() % 4 == 0 ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
        }
        return s;
    };
    const CodePage pages[] = {CodePage("CP950"), CodePage("UTF-8"), CodePage("CP1252")};
    for (int i = 0; i < 3000; ++i) {
        const CodePage& cp = pages[i % 3];
        const std::string tplText = randomText(24);
        const std::string record = randomText(40);
        const ValueTemplate tpl = ParseValueTemplate(tplText, cp);
        // Holds for an empty text too, which the generator can produce.
        ASSERT_FALSE(tpl.pieces.empty());
        const char letters[] = "CAN$UL1B";
        // The remainder stops at 8 to leave out the terminating zero of the array.
        const char letter = letters[rng() % 8];
        // Appended to a text, the value leaves that text as it was.
        const std::string before = " ab\t";
        // The text before the value begins and ends with blanks, so trimming that reached beyond
        // the value's own start would eat its tab and fail the comparison. A QuernError is an
        // accepted result for random input; any other exception fails the test.
        try {
            const std::string value = ComposeFixedValue(tpl, letter, record);
            std::string out = before;
            AppendFixedValue(out, tpl, letter, record);
            ASSERT_EQ(out, before + value) << tplText << " / " << record;
        } catch (const QuernError&) {
        }
        // A block of its own, so that an error from the fixed-length composition does not skip the
        // delimited one.
        try {
            const char delimiter = "|,\t;"[rng() % 4];
            const std::string value = ComposeDelimitedValue(tpl, letter, delimiter, record, cp);
            std::string out = before;
            AppendDelimitedValue(out, tpl, letter, delimiter, record, cp);
            ASSERT_EQ(out, before + value) << tplText << " / " << record;
        } catch (const QuernError&) {
        }
    }
}

}  // namespace
}  // namespace quern
