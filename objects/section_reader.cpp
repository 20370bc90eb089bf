/*
 * Turns the text of layout keys into typed values. LayoutReader's look-ups are built on the
 * virtual ReadString and fall back to the caller's default when the text does not parse.
 * SectionReader binds a file and a layout to one section and adds the object rules: the integer
 * cap, the change from millimetres to dots and the parsing of templates. It holds the file and the
 * layout by reference, so both must outlive it.
 */
#include "objects/section_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fields/numtext.h"
#include "platform/error.h"

namespace quern {

namespace {

// Days from 1899-12-30 to the given civil date (proleptic Gregorian).
long DaysFromCivil(int y, unsigned m, unsigned d) {
    // Years are counted from March: January and February belong to the year before, which puts the
    // leap day at the very end of a year.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. The 399 makes the division round down for negative
    // years too.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Gives the days before a month counted from March = 0: April (1) gives 155 / 5 = 31, May (2)
    // gives 308 / 5 = 61.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the era is 4 and doe is 135080; 584388 + 135080 - 719468 is 0, which leaves
    // 25569.
    return era * 146097 + static_cast<long>(doe) - 719468 + 25569;  // 1970-01-01 is day 25569
}

bool ParseDate(std::string_view t, double& out) {
    int y, m, d;
    char tail;
    const std::string s(t);
    // The tail is there to be missed: a fourth conversion means that something follows the day.
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3)
        return false;
    // The length test refuses short forms such as "2026-1-5". The month must be in range before it
    // indexes kDays.
    if (s.size() != 10 || m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The table allows 29 days in February, so other than leap years are refused here: 1900-02-29
    // fails, 2000-02-29 passes.
    if (d > kDays[m - 1] || (m == 2 && d == 29 && !leap))
        return false;
    out = static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)));
    return true;
}

bool ParseTime(std::string_view t, double& out) {
    int h, mi, sec = 0;
    char tail;
    const std::string s(t);
    int n = std::sscanf(s.c_str(), "%2d:%2d:%2d%c", &h, &mi, &sec, &tail);
    if (n == 3 && s.size() != 8)
        return false;
    // Without exactly three parts only "hh:mm" is left. Text after the seconds also lands here and
    // fails, since the second colon is then read as the tail.
    if (n != 3) {
        if (std::sscanf(s.c_str(), "%2d:%2d%c", &h, &mi, &tail) != 2 || s.size() != 5)
            return false;
        sec = 0;
    }
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 59)
        return false;
    // A fraction of a day: 08:30:00 is 30600 / 86400, about 0.354.
    out = (h * 3600 + mi * 60 + sec) / 86400.0;
    return true;
}

bool ParseDateTime(std::string_view t, double& out) {
    // The separator sits right after the ten bytes of the date. Text without one may be a date
    // alone or a time alone.
    if (t.size() > 11 && (t[10] == ' ' || t[10] == 'T')) {
        double date, time;
        if (!ParseDate(t.substr(0, 10), date) || !ParseTime(t.substr(11), time))
            return false;
        out = date + time;
        return true;
    }
    return ParseDate(t, out) || ParseTime(t, out);
}

}  // namespace

std::int32_t LayoutReader::ReadInteger(std::string_view section, std::string_view key,
                                       std::int32_t def) const {
    return ParseIntText(Trim(ReadString(section, key, ""))).value_or(def);
}

bool LayoutReader::ReadBool(std::string_view section, std::string_view key, bool def) const {
    // The default travels as 1 or 0, and a number other than 0 reads as true.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double LayoutReader::ReadFloat(std::string_view section, std::string_view key, double def) const {
    const std::string value = ReadString(section, key, "");
    const std::string_view t = Trim(value);
    if (t.empty())
        return def;
    return ParseRealText(t).value_or(def);
}

double LayoutReader::ReadDate(std::string_view section, std::string_view key, double def) const {
    const std::string value = ReadString(section, key, "");
    double out;
    // out is read only after a successful parse, which is what sets it.
    return !value.empty() && ParseDate(Trim(value), out) ? out : def;
}

double LayoutReader::ReadDateTime(std::string_view section, std::string_view key,
                                  double def) const {
    const std::string value = ReadString(section, key, "");
    double out;
    return ParseDateTime(Trim(value), out) ? out : def;
}

double LayoutReader::ReadTime(std::string_view section, std::string_view key, double def) const {
    const std::string value = ReadString(section, key, "");
    double out;
    return ParseTime(Trim(value), out) ? out : def;
}

std::string SectionReader::String(std::string_view key, std::string_view def) const {
    return file_.ReadString(section_, key, def);
}

std::string SectionReader::Text(std::string_view key, std::string_view def) const {
    return file_.ReadString(section_, key, def).substr(0, 255);
}

std::int32_t SectionReader::Integer(std::string_view key, std::int32_t def) const {
    // A default handed back for an absent key passes the same check. The limits themselves are
    // allowed: 1000000 is taken, 1000001 raises Q113.
    const std::int32_t value = file_.ReadInteger(section_, key, def);
    // Far beyond any size, count or code an object takes, and small enough that the sums and
    // products made of it stay inside 32 bits.
    if (capIntegers_ && (value < -kMaxObjectInteger || value > kMaxObjectInteger))
        throw QuernError("Q113", {{"section", section_},
                                  {"key", key},
                                  {"value", value},
                                  {"min", -kMaxObjectInteger},
                                  {"max", kMaxObjectInteger}});
    return value;
}

double SectionReader::Float(std::string_view key, double def) const {
    return file_.ReadFloat(section_, key, def);
}

std::int32_t SectionReader::TruncatedDots(std::string_view key) const {
    // Cuts toward zero: at 8 dots per mm, 1.2 mm (9.6) gives 9 and -1.2 mm gives -9.
    const double dots = std::trunc(Float(key, 0.0) * layout_.dotsPerMm);
    constexpr double lo = -LayoutFacts::kMaxDots;
    constexpr double hi = LayoutFacts::kMaxDots;
    // Converting NaN or a number outside the 32-bit range to an integer is undefined, so NaN
    // becomes 0 and the rest is clamped before the cast.
    return static_cast<std::int32_t>(std::isnan(dots) ? 0.0 : std::clamp(dots, lo, hi));
}

double SectionReader::DotsPerMm() const {
    return layout_.dotsPerMm;
}

bool SectionReader::Bool(std::string_view key, bool def) const {
    return file_.ReadBool(section_, key, def);
}

bool SectionReader::Has(std::string_view key) const {
    return file_.ValueExists(section_, key);
}

char SectionReader::Letter(std::string_view key, char def) const {
    const std::string value = file_.ReadString(section_, key, std::string(1, def));
    // An absent key already comes back as def; the test covers a key that is present but empty.
    return value.empty() ? def : value[0];
}

ValueTemplate SectionReader::Template(std::string_view key, std::string_view def) const {
    return ParseValueTemplate(file_.ReadString(section_, key, def), layout_.Code());
}

char SectionReader::ValueType() const {
    return ValueTypeLetter(file_.ReadString(section_, "ValueType", "C"));
}

}  // namespace quern
