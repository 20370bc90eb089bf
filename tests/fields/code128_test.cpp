#include "fields/code128.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/bytes.h"

namespace quern {
namespace {

TEST(Code128Subsets, Table) {
    struct Case {
        const char* what;
        std::string value;
        std::string want;
    };
    // In "ABC12345DEF" the runs beside the digits are equally long, so the last digit, 5, moves to
    // the next run. In "A12345BCD" the run before is shorter, 1 against 3, so the first digit, 1,
    // joins it. Characters from 0x60 up are sent as > and the character 0x40 lower: "a" is 0x61
    // and becomes ">!". In "p1234" that gives ">0", whose 0 is part of the escape and not of the
    // digit run.
    const Case cases[] = {
        {"too short", "5", ""},
        {"empty", "", ""},
        {"two digits stay in B", "12", ">H12"},
        {"four digits", "1234", ">I1234"},
        {"odd digits only: last digit to a new B run", "12345", ">I1234>D5"},
        {"seven digits", "1234567", ">I123456>D7"},
        {"first odd run gives its last digit on", "12345A", ">I1234>D5A"},
        {"odd run at the end", "ABC12345", ">HABC>C1234>D5"},
        {"previous not shorter: last digit to next", "ABC12345DEF", ">HABC>C1234>D5DEF"},
        {"previous shorter: first digit back", "A12345BCD", ">HA1>C2345>DBCD"},
        {"equal neighbours: last digit to next", "A1234567B", ">HA>C123456>D7B"},
        {"short digit run stays in B", "A12B", ">HA12B"},
        {"three digits stay in B", "AB123", ">HAB123"},
        {"even run in the middle", "AB1234CD", ">HAB>C1234>DCD"},
        {"two C runs", "1234A5678", ">I1234>DA>C5678"},
        {"lower case as > and 0x40 lower", "a{", ">H>!>;"},
        {"> as >J", "AB>C", ">HAB>JC"},
        {"tilde and DEL", "~\x7F", ">H>>>?"},
        {"0x80 passes as itself", "A\x80", ">HA\x80"},
        {"escaped letter before digits", "p1234", ">H>0>C1234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_BYTES(c.want, Code128Subsets(c.value));
    }
}

TEST(Code128Subsets, IsCode128Text) {
    EXPECT_TRUE(IsCode128Text(""));
    EXPECT_TRUE(IsCode128Text(" ~\x7F\x80"));
    EXPECT_FALSE(IsCode128Text("A\x1F"));
    EXPECT_FALSE(IsCode128Text("A\x81"));
    // The length is passed because a string built from the bare literal would end at the zero byte
    // and hold just "A", which is valid text.
    EXPECT_FALSE(IsCode128Text(std::string("A\0B", 3)));
}

// Reads subset-coded data back into the value it carries; fails the test on anything that
// the printer could not read the same way (an odd run of subset C digits among them).
std::string DecodeSubsets(const std::string& data) {
    std::string value;
    // 0 until the start code is read, then 2 for subset B or 3 for subset C.
    int subset = 0;
    std::size_t i = 0;
    // True when a > has a character after it, so callers may read data[i + 1] once it holds. A
    // lone > at the end of the data is no code and is reported as unknown in subset B.
    auto code = [&](std::size_t at) { return at + 1 < data.size() && data[at] == '>'; };
    if (data.size() < 2 || !code(0) || (data[1] != 'H' && data[1] != 'I')) {
        ADD_FAILURE() << "no start code: " << test::Readable(data);
        return value;
    }
    subset = data[1] == 'H' ? 2 : 3;
    i = 2;
    std::size_t digitsInRun = 0;
    auto endRun = [&] {
        if (subset == 3 && digitsInRun % 2 != 0)
            ADD_FAILURE() << "odd subset C run in " << test::Readable(data);
        digitsInRun = 0;
    };
    while (i < data.size()) {
        if (subset == 3) {
            // >D is the one code accepted inside subset C. All else there must be digits in pairs.
            if (code(i) && (data[i + 1] == 'D')) {
                endRun();
                subset = 2;
                i += 2;
            } else if (i + 1 < data.size() && std::isdigit(static_cast<unsigned char>(data[i])) &&
                       std::isdigit(static_cast<unsigned char>(data[i + 1]))) {
                value.append(data, i, 2);
                digitsInRun += 2;
                i += 2;
            } else {
                // An odd digit run ends up here: in ">I123>D" the pair 12 is read, and then 3
                // followed by > is no pair.
                ADD_FAILURE() << "not a digit pair at " << i << " in " << test::Readable(data);
                return value;
            }
        } else if (code(i) && data[i + 1] == 'C') {
            subset = 3;
            i += 2;
        } else if (code(i) && data[i + 1] == 'J') {
            value += '>';
            i += 2;
        } else if (code(i) && data[i + 1] >= 0x20 && data[i + 1] <= 0x3F) {
            // Undoes the escape: ">!" holds 0x21, and adding 0x40 gives 0x61, "a". The letters C
            // and J lie above 0x3F, so this range cannot take their codes.
            value += static_cast<char>(data[i + 1] + 0x40);
            i += 2;
        } else if (data[i] == '>') {
            ADD_FAILURE() << "unknown code at " << i << " in " << test::Readable(data);
            return value;
        } else {
            // Digits in subset B and the byte 0x80 also arrive here and stand for themselves.
            value += data[i++];
        }
    }
    endRun();
    return value;
}

TEST(Code128Subsets, DecodesBackToTheValue) {
    std::mt19937 random(20240517);
    // Digits are drawn more often than their share so that runs of every length occur.
    std::uniform_int_distribution<int> printable(0x20, 0x7E);
    std::uniform_int_distribution<int> digit('0', '9');
    std::bernoulli_distribution pickDigit(0.6);
    // Starts at 2 because shorter values are coded as an empty string, in which the decoder would
    // find no start code.
    std::uniform_int_distribution<int> length(2, 40);
    for (int round = 0; round < 3000; ++round) {
        std::string value;
        const int n = length(random);
        for (int i = 0; i < n; ++i)
            value += static_cast<char>(pickDigit(random) ? digit(random) : printable(random));
        SCOPED_TRACE(test::Readable(value));
        ASSERT_TRUE(IsCode128Text(value));
        EXPECT_BYTES(value, DecodeSubsets(Code128Subsets(value)));
    }
}

// The coder as it first was, splitting the value into runs before it writes them: the
// reference that the one-pass coder must agree with.
std::string SubsetsByRuns(std::string_view value) {
    // The subset number is the index into both code arrays, so 2 starts with >H and is switched to
    // with >D.
    constexpr int kSubsetB = 2, kSubsetC = 3;
    constexpr std::string_view kStartCode[] = {"", ">G", ">H", ">I"};
    constexpr std::string_view kSwitchCode[] = {"", ">E", ">D", ">C"};
    struct Run {
        int subset;
        std::size_t length;  // value characters, not output bytes
        std::string text;    // the output form of those characters
    };
    if (value.size() < 2)
        return {};
    std::vector<Run> runs;
    for (const char c : value) {
        const int subset = c >= '0' && c <= '9' ? kSubsetC : kSubsetB;
        // Neighbouring runs differ in kind at this point, so the run on either side of a digit run
        // is text. The moves of single digits below rely on this.
        if (runs.empty() || runs.back().subset != subset)
            runs.push_back({subset, 0, {}});
        ++runs.back().length;
        // An escaped letter adds two bytes to the text but one to the length, and neighbours are
        // compared by length.
        runs.back().text += Code128CharText(c);
    }
    std::string out;
    for (std::size_t j = 0; j < runs.size(); ++j) {
        // Digit runs of up to three become subset B, so "A12B" is written under a single start
        // code as ">HA12B".
        if (runs[j].subset == kSubsetC && runs[j].length <= 3) {
            runs[j].subset = kSubsetB;
        } else if (runs[j].subset == kSubsetC && runs[j].length % 2 == 1) {
            // One digit goes to a neighbouring subset B run: to the one already sent when it is
            // the shorter, else to the next (made when there is none).
            const std::size_t nextLength = j + 1 < runs.size() ? runs[j + 1].length : 0;
            // The previous run is already in the output, so its new digit is written straight to
            // out, ahead of the switch to subset C. For "A12345BCD" out grows from ">HA" to
            // ">HA1", and 2345 remains for subset C.
            if (j > 0 && runs[j - 1].length < nextLength) {
                out += runs[j].text.front();
                runs[j].text.erase(0, 1);
                ++runs[j - 1].length;
            } else {
                // For "12345" this makes an empty text run that receives the 5. The loop reads
                // runs.size() afresh on each pass, so the new run is written too.
                if (j + 1 == runs.size())
                    runs.push_back({kSubsetB, 0, {}});
                runs[j + 1].text.insert(0, 1, runs[j].text.back());
                ++runs[j + 1].length;
                runs[j].text.pop_back();
            }
            --runs[j].length;
        }
        // Bound only after the possible push_back above, which may move the elements and leave an
        // earlier reference dangling.
        const Run& run = runs[j];
        if (j == 0) {
            out += kStartCode[static_cast<std::size_t>(run.subset)];
        } else if (run.subset != runs[j - 1].subset) {
            out += kSwitchCode[static_cast<std::size_t>(run.subset)];
        }
        out += run.text;
    }
    return out;
}

// Random values whose digit runs come in every length, short values and those longer than a
// label's usual one: the one-pass coder must give what the coder that splits runs first gives.
TEST(Code128Subsets, OnePassCoderMatchesTheRunCoder) {
    std::mt19937 random(18);
    std::uniform_int_distribution<int> other(0x20, 0x80);
    std::uniform_int_distribution<int> digit('0', '9');
    std::uniform_int_distribution<int> length(0, 90);
    std::uniform_int_distribution<int> share(1, 9);  // tenths of the characters that are digits
    std::string value, appended;
    for (int round = 0; round < 200000; ++round) {
        value.clear();
        std::bernoulli_distribution pickDigit(share(random) / 10.0);
        const int n = length(random);
        for (int i = 0; i < n; ++i)
            value += static_cast<char>(pickDigit(random) ? digit(random) : other(random));
        const std::string want = SubsetsByRuns(value);
        appended = "x";
        AppendCode128Subsets(appended, value);
        if (appended != "x" + want) {
            ADD_FAILURE() << test::Readable(value) << ": " << test::Readable(appended);
            return;
        }
    }
}

}  // namespace
}  // namespace quern
