// The code page of layouts, data and texts: how many bytes one character takes, and the
// conversion to Unicode for text drawn on the host.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quern {

// Whether iconv knows the code page NAME.
bool CodePageKnown(const std::string& name);

class CodePage {
  public:
    enum class Kind { SingleByte, DoubleByte, Utf8 };

    // Any name iconv knows; unknown names count as single-byte for character stepping.
    explicit CodePage(std::string name = "CP950");

    const std::string& Name() const { return name_; }
    Kind CharKind() const { return kind_; }

    // Length in bytes of the character that starts at text[pos] (at least 1, never past the
    // end of the text).
    std::size_t CharLength(std::string_view text, std::size_t pos) const {
        if (kind_ == Kind::SingleByte)
            return 1;
        return MultiByteLength(text, pos);
    }

    // The text as Unicode code points, through iconv. A byte sequence that is no character
    // of the code page becomes "?" and the conversion goes on after it. A code page that
    // iconv does not know raises an error. The converter is opened on first use and kept, so
    // one code page must not convert on two threads at once (a copy has its own converter).
    // A text of ASCII bytes alone converts without iconv when the code page keeps every
    // ASCII byte as itself.
    std::u32string ToUnicode(std::string_view text) const;
    // The same into OUT, in the room it has.
    void ToUnicode(std::string_view text, std::u32string& out) const;
    // Where the first byte sequence that is no character of the code page begins (a
    // character cut off at the end counts); npos when the whole text is characters of it.
    // Converts as ToUnicode does, on the same converter.
    std::size_t FirstInvalid(std::string_view text) const;

    // Whether every byte 0x00 to 0x7F is, alone, the character of the same number (false for
    // a code page such as UTF-16, Shift-JIS or a stateful one); found out once, through iconv.
    bool AsciiIsSame() const;

    // The language whose faces should supply characters that a chosen face lacks, as
    // fontconfig names it ("zh-tw" for Big5); empty when the code page says nothing.
    const std::string& FontLanguage() const { return fontLanguage_; }

  private:
    // An iconv converter to UTF-32LE, or none yet. Copies start without one.
    class Converter {
      public:
        Converter() = default;
        Converter(const Converter&) {}
        Converter& operator=(const Converter& other);
        ~Converter();
        void* handle = nullptr;
        int asciiSame = -1;  // AsciiIsSame, or -1 before it is known
    };

    std::size_t MultiByteLength(std::string_view text, std::size_t pos) const;
    void* OpenConverter() const;  // the converter, opened on first use
    std::u32string ConvertThroughIconv(std::string_view text) const;

    std::string name_;
    std::string fontLanguage_;
    Kind kind_;
    unsigned char leadLow_ = 0x81, leadHigh_ = 0xFE;  // double-byte lead bytes
    unsigned char leadLow2_ = 0, leadHigh2_ = 0;      // second lead range (Shift-JIS)
    mutable Converter converter_;
};

// Unicode code points as UTF-8 (what fontconfig takes); code points that are no character
// become U+FFFD.
std::string Utf8FromUnicode(std::u32string_view text);

// Whether the text is well-formed UTF-8 (shortest forms, no surrogates, at most U+10FFFF)
// holding at least one character beyond ASCII.
bool IsUtf8BeyondAscii(std::string_view text);

}  // namespace quern
