/*
 * Computes a weighted digit sum over the tail of the text and returns the whole text with the
 * check digit added. A selector outside 1 to 4 returns the text unchanged.
 */
#include "fields/check_digit.h"

#include "platform/error.h"

namespace quern {

std::string AppendCheckDigit(int selector, std::string_view text) {
    static constexpr int kCounts[] = {12, 11, 7, 6};
    if (selector < 1 || selector > 4)
        return std::string(text);
    const std::size_t c = static_cast<std::size_t>(kCounts[selector - 1]);
    if (text.size() < c)
        ThrowNotAnInteger(text);
    std::string d(text.substr(text.size() - c));
    for (char ch : d) {
        if (ch < '0' || ch > '9')
            ThrowNotAnInteger(std::string(1, ch));
    }
    if (selector == 4) {
        const std::string d1 = d.substr(0, 1), d2 = d.substr(1, 1), d3 = d.substr(2, 1),
                          d4 = d.substr(3, 1), d5 = d.substr(4, 1), d6 = d.substr(5, 1);
        // The last digit tells where the zeros go: "425261" ends in 1 and becomes "04210000526".
        switch (d[5]) {
            case '0':
            case '1':
            case '2':
                d = "0" + d1 + d2 + d6 + "0000" + d3 + d4 + d5;
                break;
            case '3':
                d = "0" + d1 + d2 + d3 + "00000" + d4 + d5;
                break;
            case '4':
                d = "0" + d1 + d2 + d3 + d4 + "00000" + d5;
                break;
            default:
                d = "0" + d1 + d2 + d3 + d4 + d5 + "0000" + d6;
        }
    }
    int a = 0, b = 0;
    // Weights count from the right, starting with 3. For "04210000526", a is 13 and b is 7.
    for (std::size_t k = 0; k < d.size(); ++k) {
        const int digit = d[d.size() - 1 - k] - '0';
        if (k % 2 == 0) {
            a += digit;
        } else {
            b += digit;
        }
    }
    std::string out(text);
    // 3 * 13 + 7 is 46, which gives 4. The outer % 10 turns a 10 into 0 when the sum is a multiple
    // of ten.
    out += static_cast<char>('0' + (10 - (3 * a + b) % 10) % 10);
    return out;
}

}  // namespace quern
