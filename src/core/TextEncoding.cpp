/*
 * Converts between UTF-8 and UTF-16 by hand, cutting every input at its first NUL and replacing
 * lone surrogates or ill-formed UTF-8 with U+FFFD. The code page conversions pass through UTF-16
 * and the platform's AnsiToWide and WideToAnsi. The helpers that append, test or compare UTF-8
 * texts decode them to UTF-16 first, so they see the same replacements. Bytes are written out as
 * lower-case hexadecimal and read back in place.
 */
#include "core/TextEncoding.h"

#include <cstdio>
#include <cstring>

#include "platform/CodePage.h"

namespace km {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

template <typename Char>
std::basic_string_view<Char> UpToNul(std::basic_string_view<Char> text) {
    size_t nul = text.find(Char(0));
    return nul == text.npos ? text : text.substr(0, nul);
}

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Decodes one code point at text[i], advancing i. An ill-formed sequence
// gives U+FFFD for its maximal valid prefix (the Unicode recommended
// practice that the platform converter follows).
char32_t DecodeUtf8(std::string_view text, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int length;
    char32_t cp;
    // Narrowing the second byte rejects overlong forms (after E0 and F0), surrogates (after ED)
    // and code points above U+10FFFF (after F4) before any later byte is read.
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        if (lead == 0xE0)
            lo = 0xA0;
        if (lead == 0xED)
            hi = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xF0)
            lo = 0x90;
        if (lead == 0xF4)
            hi = 0x8F;
    } else {
        // Leads 0x80 to 0xC1 and 0xF5 upward never start a valid sequence; each such byte gives
        // one U+FFFD.
        ++i;
        return kReplacement;
    }
    size_t k = i + 1;
    for (int n = 1; n < length; ++n, ++k) {
        if (k >= text.size()) {
            // A sequence cut off by the end of the text gives a single U+FFFD for all of its
            // bytes: "E2 82" at the end is one replacement.
            i = k;
            return kReplacement;
        }
        unsigned char c = byte(k);
        bool ok = n == 1 ? (c >= lo && c <= hi) : IsContinuation(c);
        if (!ok) {
            // i stops at the offending byte without consuming it, so that byte is decoded afresh
            // as a possible lead.
            i = k;
            return kReplacement;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i = k;
    return cp;
}

// Its only caller passes non-surrogate units, pair values or U+FFFD, all below 0x110000, so these
// four branches cover every input.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

}  // namespace

std::string WideToUtf8(std::u16string_view text) {
    text = UpToNul(text);
    std::string out;
    // Each unit gives at most 3 bytes, and a pair's two units give 4, so this reservation is never
    // exceeded.
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            AppendUtf8(out, cp);
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

std::u16string Utf8ToWide(std::string_view text) {
    text = UpToNul(text);
    std::u16string out;
    // Each UTF-8 byte yields at most one unit, and four bytes yield a pair.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = DecodeUtf8(text, i);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string AnsiToUtf8(std::string_view text) {
    return WideToUtf8(AnsiToWide(UpToNul(text)));
}

std::string AnsiToUtf8(const char* text) {
    return text ? AnsiToUtf8(std::string_view(text)) : std::string();
}

std::string Utf8ToAnsi(std::string_view text) {
    return WideToAnsi(Utf8ToWide(text));
}

std::u16string BstrToWString(const char16_t* bstr) {
    return bstr ? std::u16string(UpToNul(std::u16string_view(bstr))) : std::u16string();
}

std::u16string WStringToBstr(std::u16string_view text) {
    return std::u16string(UpToNul(text));
}

void Utf8Append(std::string& target, std::string_view suffix) {
    // Both halves are decoded separately, so a sequence split across the join becomes replacements
    // rather than one character.
    std::u16string wide = Utf8ToWide(target);
    wide += Utf8ToWide(suffix);
    target = WideToUtf8(wide);
}

bool Utf8ContainsCharNotIn(std::u16string_view charSet, std::string_view text) {
    charSet = UpToNul(charSet);
    // The test runs over UTF-16 units: a character above U+FFFF passes only if both of its
    // surrogates are in charSet. An empty text gives false.
    for (char16_t c : Utf8ToWide(text))
        if (charSet.find(c) == charSet.npos)
            return true;
    return false;
}

bool Utf8Less(std::string_view a, std::string_view b) {
    // char16_t compares as an unsigned 16-bit number, a prefix first.
    return Utf8ToWide(a) < Utf8ToWide(b);
}

std::string BytesToHex(const uint8_t* bytes, size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(2 * count, '0');
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    return out;
}

int HexToBytes(char* text) {
    // An odd last digit is left out by the halving.
    int n = static_cast<int>(std::strlen(text) / 2);
    for (int i = 0; i < n; ++i) {
        // Each pair goes through the standard hexadecimal scan, so that
        // blanks, signs and a 0x prefix inside a pair behave as they always
        // have for stored values.
        char pair[3] = {text[2 * i], text[2 * i + 1], '\0'};
        unsigned value = 0;
        if (std::sscanf(pair, "%x", &value) != 1)
            return -1;
        // Byte i is written only after digits 2i and 2i+1 have been read, and those are never
        // behind i. When a pair fails, the bytes before it are already overwritten.
        text[i] = static_cast<char>(value & 0xFF);
    }
    return n;
}

}  // namespace km
