#include "fields/code128.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quern {

namespace {

// Subsets 1, 2, 3 are Code 128 subsets A, B, C; the code tables are indexed by them.
constexpr int kSubsetA = 1;
constexpr int kSubsetB = 2;
constexpr int kSubsetC = 3;
constexpr std::array<std::string_view, 4> kStartCode = {"", ">G", ">H", ">I"};
constexpr std::array<std::string_view, 4> kSwitchCode = {"", ">E", ">D", ">C"};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// One character in its subset B form as Code128CharText gives it, written at p (two bytes at
// most); returns the end of what it wrote.
char* WriteCharText(char* p, char c) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '>') {
        *p++ = '>';
        *p++ = 'J';
    } else if (b >= 0x60 && b <= 0x7F) {
        *p++ = '>';
        *p++ = static_cast<char>(b - 0x40);
    } else {
        *p++ = c;
    }
    return p;
}

// Whether the eight bytes at p are all digits.
bool EightDigits(const char* p) {
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    // Digits become 0-9; a byte that was no digit becomes 10 or more, and adding 0x76 sets its
    // top bit (or it was set already) without a carry reaching the byte above.
    const std::uint64_t t = x ^ 0x3030303030303030u;
    return ((t | (t + 0x7676767676767676u)) & 0x8080808080808080u) == 0;
}

// The end of the run that starts at `from`: digits, or anything but digits.
std::size_t RunEnd(std::string_view value, std::size_t from) {
    const bool digits = IsDigit(value[from]);
    std::size_t end = from + 1;
    if (digits) {
        while (value.size() - end >= 8 && EightDigits(value.data() + end))
            end += 8;
    }
    while (end < value.size() && IsDigit(value[end]) == digits)
        ++end;
    return end;
}

// Character marks of EncodeCode128Codes: the subset a character goes to (1-3), or the kind of
// code it belongs to (4-6 a code of subset A-C, 7 FNC1).
constexpr std::uint8_t kMarkFnc1 = 7;

std::uint8_t CodeMark(char letter) {
    switch (letter) {
        case 'E':
        case 'G':
            return 4;
        case 'D':
        case 'H':
            return 5;
        case 'C':
        case 'I':
            return 6;
        default:
            return kMarkFnc1;
    }
}

int StartSubset(char letter) {
    switch (letter) {
        case 'G':
            return kSubsetA;
        case 'H':
            return kSubsetB;
        default:
            return kSubsetC;
    }
}

// The digit run that EncodeCode128Codes is counting. The count may start at 2 after a code
// that leaves subset C ready (">C", ">F", ">I"), before any digit of the run is seen.
class DigitRun {
  public:
    DigitRun(std::string_view text, std::vector<std::uint8_t>& marks)
        : text_(text), marks_(marks) {}

    int Count() const { return count_; }
    void AddDigit(std::size_t pos, int digits) {
        if (!open_) {
            start_ = pos;
            open_ = true;
        }
        last_ = pos + static_cast<std::size_t>(digits) - 1;
        count_ += digits;
    }
    // A run of one to three digits is not worth subset C.
    void DropShortRun() {
        if (count_ < 1 || count_ > 3 || !open_)
            return;
        for (std::size_t i = start_; i <= last_; ++i) {
            if (IsDigit(text_[i]))
                marks_[i] = kSubsetB;
        }
        count_ = 0;
    }
    // An odd run after subset B data: its first digit stays in B so that the rest pairs up.
    void ShiftOddRun() {
        if (count_ % 2 == 0 || !open_ || start_ == 0 || marks_[start_ - 1] != kSubsetB ||
            start_ == last_) {
            return;
        }
        marks_[start_] = kSubsetB;
        marks_[last_] = kSubsetC;
    }
    void Restart(int count) {
        count_ = count;
        open_ = false;
    }

  private:
    std::string_view text_;
    std::vector<std::uint8_t>& marks_;
    int count_ = 0;
    bool open_ = false;  // whether a run has begun since the last restart
    std::size_t start_ = 0;
    std::size_t last_ = 0;
};

}  // namespace

bool IsCode128Text(std::string_view value) {
    for (const char c : value) {
        const auto b = static_cast<unsigned char>(c);
        if (b < kCode128TextFirst || b > kCode128TextLast)
            return false;
    }
    return true;
}

std::string Code128CharText(char c) {
    char text[2];
    return std::string(text, WriteCharText(text, c));
}

namespace {

// Copies n bytes; up to sixteen, the usual digit run, as two words that may overlap.
void CopyDigits(char* to, const char* from, std::size_t n) {
    if (n < 8 || n > 16) {
        std::memcpy(to, from, n);
        return;
    }
    std::uint64_t head, tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
}

// Runs of digits and of other characters alternate. A digit run of four or more goes to
// subset C; when it is odd, one digit goes to subset B: its first digit to the run before
// it when that run (with what it took already) is shorter than the run after it, else its
// last digit to the front of the run after it (or to a run of its own at the end). Writes at
// p (room for Code128SubsetsBound) and returns the end of what it wrote.
char* WriteSubsets(char* p, std::string_view value) {
    auto put = [&](std::string_view code) {
        p[0] = code[0];
        p[1] = code[1];
        p += 2;
    };
    // The usual identifier, characters that are no digits and then four digits or more to the
    // end, as the runs below code it: the characters in subset B, the digits in pairs in
    // subset C, and the last digit of an odd run in subset B again (no run after it is longer
    // than the one before).
    if (!IsDigit(value[0])) {
        const std::size_t others = RunEnd(value, 0);
        if (value.size() - others >= 4 && RunEnd(value, others) == value.size()) {
            put(kStartCode[kSubsetB]);
            for (std::size_t i = 0; i < others; ++i)
                p = WriteCharText(p, value[i]);
            const std::size_t pairs = (value.size() - others) & ~std::size_t{1};
            put(kSwitchCode[kSubsetC]);
            CopyDigits(p, value.data() + others, pairs);
            p += pairs;
            if (others + pairs < value.size()) {
                put(kSwitchCode[kSubsetB]);
                *p++ = value.back();
            }
            return p;
        }
    }
    int current = 0;                 // subset of the run before, 0 at the start
    std::size_t previousLength = 0;  // characters the run before carries
    char carried = 0;                // a digit handed on to the next run, or 0
    std::size_t nextEnd = 0;         // the end of the run after, once looked for
    auto enter = [&](int subset) {
        if (current == 0)
            put(kStartCode[static_cast<std::size_t>(subset)]);
        else if (subset != current)
            put(kSwitchCode[static_cast<std::size_t>(subset)]);
        current = subset;
    };
    for (std::size_t from = 0; from < value.size();) {
        const std::size_t end = nextEnd > from ? nextEnd : RunEnd(value, from);
        std::size_t length = end - from;
        if (!IsDigit(value[from]) || length <= 3) {
            enter(kSubsetB);
            if (carried != 0) {
                *p++ = carried;
                carried = 0;
                ++length;
            }
            for (std::size_t i = from; i < end; ++i)
                p = WriteCharText(p, value[i]);
        } else {
            std::size_t first = from, last = end;
            if (length % 2 == 1) {
                if (end < value.size())
                    nextEnd = RunEnd(value, end);
                const std::size_t nextLength = end < value.size() ? nextEnd - end : 0;
                if (current != 0 && previousLength < nextLength)
                    *p++ = value[first++];
                else
                    carried = value[--last];
                --length;
            }
            enter(kSubsetC);
            CopyDigits(p, value.data() + first, last - first);
            p += last - first;
        }
        previousLength = length;
        from = end;
    }
    if (carried != 0) {
        enter(kSubsetB);
        *p++ = carried;
    }
    return p;
}

}  // namespace

char* WriteCode128Subsets(char* p, std::string_view value) {
    return value.size() < 2 ? p : WriteSubsets(p, value);
}

void AppendCode128Subsets(std::string& out, std::string_view value) {
    if (value.size() < 2)
        return;
    // A value of a label's usual size is written on the stack and appended at once; a longer
    // one straight into room made in out.
    constexpr std::size_t kShort = 64;
    if (value.size() <= kShort) {
        char text[Code128SubsetsBound(kShort)];
        out.append(text, WriteSubsets(text, value));
        return;
    }
    const std::size_t old = out.size();
    out.resize(old + Code128SubsetsBound(value.size()));
    char* const end = WriteSubsets(out.data() + old, value);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string Code128Subsets(std::string_view value) {
    std::string out;
    AppendCode128Subsets(out, value);
    return out;
}

std::string EncodeCode128Codes(std::string_view text) {
    const std::size_t n = text.size();
    if (n < 2)
        return std::string(text);
    std::vector<std::uint8_t> marks(n, kSubsetB);
    DigitRun run(text, marks);
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) < 0x20) {
            marks[i] = kSubsetA;  // neither ends nor counts in a digit run
        } else if (IsDigit(c)) {
            if (i + 1 < n && IsDigit(text[i + 1])) {
                marks[i] = marks[i + 1] = kSubsetC;
                run.AddDigit(i, 2);
                ++i;
            } else {
                marks[i] = kSubsetB;
                run.AddDigit(i, 1);
            }
        } else if (c == '>' && i + 1 < n && text[i + 1] >= 'C' && text[i + 1] <= 'I') {
            const char letter = text[i + 1];
            marks[i] = marks[i + 1] = CodeMark(letter);
            if (letter == 'C')
                run.ShiftOddRun();
            run.Restart(letter == 'C' || letter == 'F' || letter == 'I' ? 2 : 0);
            ++i;
        } else if (c == '>') {
            marks[i] = kSubsetB;
            run.Restart(0);
        } else {
            run.DropShortRun();
            marks[i] = kSubsetB;
            run.Restart(0);
        }
    }
    run.DropShortRun();
    run.ShiftOddRun();

    int current = StartSubset(text[1]);
    std::string out(text.substr(0, 2));
    for (std::size_t i = 2; i < n; ++i) {
        const std::uint8_t mark = marks[i];
        if (mark == kMarkFnc1) {
            out.append(text.substr(i, 2));
            ++i;
        } else if (mark > kSubsetC) {
            const int subset = mark - kSubsetC;
            if (subset != current) {
                out.append(text.substr(i, 2));
                current = subset;
            }
            ++i;
        } else {
            if (mark != current) {
                out += kSwitchCode[mark];
                current = mark;
            }
            out += text[i];
        }
    }
    return out;
}

}  // namespace quern
