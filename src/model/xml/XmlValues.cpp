/*
 * Writes and reads the numbers of project XML and makes UTF-8 text fit for an XML 1.0 document.
 * Whole floats below 1e15 in size go through the integer writer, and other floats through the
 * 15-digit general one. Both parsers skip blanks and a sign, then clamp out-of-range values
 * instead of failing. The two text functions share XmlCharLength, which judges one character at a
 * time: IsXmlSafeText stops at the first character it refuses, while MakeXmlSafeText copies the
 * accepted ones and replaces the rest.
 */
#include "model/xml/XmlValues.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "core/NumberFormat.h"

namespace km {

namespace {

// The characters isspace accepts in the C locale, tested directly so the current locale never
// matters.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* SkipBlanks(const char* text) {
    while (IsBlank(*text))
        ++text;
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the well-formed UTF-8 sequence that XML can hold at text[i],
// or 0 when there is none.
size_t XmlCharLength(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? 1 : 0;
    size_t length = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    // 0xC0 and 0xC1 would only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            lo = 0xA0;
        if (lead == 0xED)
            hi = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // At least 0x90 after 0xF0 refuses overlong forms, and at most 0x8F after 0xF4 keeps the
        // code point within U+10FFFF.
        if (lead == 0xF0)
            lo = 0x90;
        if (lead == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    // For example, the surrogate ED A0 80 fails here, because A0 is above the 0x9F allowed after
    // 0xED.
    if (byte(i + 1) < lo || byte(i + 1) > hi)
        return 0;
    for (size_t k = 2; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    }
    // U+FFFE and U+FFFF are not characters in XML.
    if (length == 3 && lead == 0xEF && byte(i + 1) == 0xBF && byte(i + 2) >= 0xBE)
        return 0;
    return length;
}

}  // namespace

const char* FormatXmlInt(int64_t value, XmlNumberText& out) {
    // The returned span's length is the digit count, so the zero lands right after the digits, in
    // the byte held back for it.
    out[WriteInteger(std::span(out, sizeof out - 1), value).size()] = '\0';
    return out;
}

const char* FormatXmlReal(float value, XmlNumberText& out) {
    // Most values of a project are whole numbers of hours, which "%.15g"
    // writes as the integer: written so directly, a large file's days take
    // a fraction of the time. Negative zero keeps its sign the long way.
    constexpr float kWhole = 1e15f;
    // The range check keeps the cast defined and turns away NaN and infinities: 24.0f is written
    // as 24, while 1.5f goes the general way.
    if (value > -kWhole && value < kWhole && value == std::trunc(value) &&
        !(value == 0 && std::signbit(value)))
        return FormatXmlInt(static_cast<int64_t>(value), out);
    out[WriteGeneral(std::span(out, sizeof out - 1), value, 15).size()] = '\0';
    return out;
}

int64_t ParseXmlInt64(const char* text) {
    const char* p = SkipBlanks(text);
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // Accumulate negatively so that the most negative value fits.
    int64_t value = 0;
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    bool overflow = false;
    for (; IsDigit(*p); ++p) {
        const int digit = *p - '0';
        // Division rounds toward zero, so this refuses exactly the steps past the minimum: from
        // -922337203685477580, digit 8 reaches the minimum, but digit 9 overflows.
        if (!overflow && value < (kMin + digit) / 10)
            overflow = true;
        if (!overflow)
            value = value * 10 - digit;
    }
    if (overflow)
        return negative ? kMin : std::numeric_limits<int64_t>::max();
    if (negative)
        return value;
    // Positive 9223372036854775808 accumulates to the minimum, which cannot be negated.
    return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}

int32_t ParseXmlInt(const char* text) {
    const int64_t value = ParseXmlInt64(text);
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value < kMin ? kMin : value > kMax ? kMax : value);
}

float ParseXmlReal(const char* text) {
    const char* p = SkipBlanks(text);
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // Only decimal numbers: no "inf", "nan" or hexadecimal forms.
    if (!IsDigit(*p) && !(*p == '.' && IsDigit(p[1])))
        return 0.0f;
    const char* end = p;
    while (*end)
        ++end;
    double value = 0.0;
    // The sign was taken off above because from_chars refuses a leading plus.
    auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large gives the largest float, too small gives 0.
        const std::string_view number(p, static_cast<size_t>(result.ptr - p));
        const size_t e = number.find_first_of("eE");
        // Only the matched number's own exponent decides: 1e-400 gives 0, and 1e400 gives the
        // largest float.
        const bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<float>::max();
    } else if (result.ec != std::errc()) {
        return 0.0f;
    }
    // Otherwise a value such as 1e39 would narrow to infinity.
    if (value > std::numeric_limits<float>::max())
        value = std::numeric_limits<float>::max();
    const float narrowed = static_cast<float>(value);
    return negative ? -narrowed : narrowed;
}

bool IsXmlSafeText(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x80) {
            ++i;
            continue;
        }
        const size_t length = XmlCharLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string MakeXmlSafeText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size();) {
        const size_t length = XmlCharLength(text, i);
        if (length > 0) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // EF BF BE and EF BF BF are well-formed but refused, so they become one U+FFFD rather than
        // three.
        if (c == 0xEF && i + 2 < text.size() && text.substr(i, 2) == "\xEF\xBF" &&
            static_cast<unsigned char>(text[i + 2]) >= 0xBE) {
            out += "\xEF\xBF\xBD";  // U+FFFE or U+FFFF, one character
            i += 3;
            continue;
        }
        // For example, 0x01 gives E2 90 81, which is U+2401.
        if (c < 0x20) {
            out += "\xE2\x90";
            out += static_cast<char>(0x80 + c);
        } else {
            // Other refused bytes are replaced one at a time, so the surrogate ED A0 80 gives
            // three U+FFFD.
            out += "\xEF\xBF\xBD";
        }
        ++i;
    }
    return out;
}

}  // namespace km
