#include "core/CodePageText.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

namespace km {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Windows-1252 for 0x80..0x9F (the rest of its high half is Latin-1):
// the common case, decoded without a converter.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Hebrew letters with their points that a converter gave as one
// presentation form, and the letters and points they stand for. Every such
// form is excluded from composition, so the normalised (NFC) text holds the
// letters and points: what the user typed, and what compares equal to it.
struct HebrewForm {
    char16_t form;
    std::array<char16_t, 3> letters;  // 0 where fewer
};
constexpr HebrewForm kHebrewForms[] = {
    {0xFB1D, {0x05D9, 0x05B4, 0x0000}}, {0xFB1F, {0x05F2, 0x05B7, 0x0000}},
    {0xFB2A, {0x05E9, 0x05C1, 0x0000}}, {0xFB2B, {0x05E9, 0x05C2, 0x0000}},
    {0xFB2C, {0x05E9, 0x05BC, 0x05C1}}, {0xFB2D, {0x05E9, 0x05BC, 0x05C2}},
    {0xFB2E, {0x05D0, 0x05B7, 0x0000}}, {0xFB2F, {0x05D0, 0x05B8, 0x0000}},
    {0xFB30, {0x05D0, 0x05BC, 0x0000}}, {0xFB31, {0x05D1, 0x05BC, 0x0000}},
    {0xFB32, {0x05D2, 0x05BC, 0x0000}}, {0xFB33, {0x05D3, 0x05BC, 0x0000}},
    {0xFB34, {0x05D4, 0x05BC, 0x0000}}, {0xFB35, {0x05D5, 0x05BC, 0x0000}},
    {0xFB36, {0x05D6, 0x05BC, 0x0000}}, {0xFB38, {0x05D8, 0x05BC, 0x0000}},
    {0xFB39, {0x05D9, 0x05BC, 0x0000}}, {0xFB3A, {0x05DA, 0x05BC, 0x0000}},
    {0xFB3B, {0x05DB, 0x05BC, 0x0000}}, {0xFB3C, {0x05DC, 0x05BC, 0x0000}},
    {0xFB3E, {0x05DE, 0x05BC, 0x0000}}, {0xFB40, {0x05E0, 0x05BC, 0x0000}},
    {0xFB41, {0x05E1, 0x05BC, 0x0000}}, {0xFB43, {0x05E3, 0x05BC, 0x0000}},
    {0xFB44, {0x05E4, 0x05BC, 0x0000}}, {0xFB46, {0x05E6, 0x05BC, 0x0000}},
    {0xFB47, {0x05E7, 0x05BC, 0x0000}}, {0xFB48, {0x05E8, 0x05BC, 0x0000}},
    {0xFB49, {0x05E9, 0x05BC, 0x0000}}, {0xFB4A, {0x05EA, 0x05BC, 0x0000}},
    {0xFB4B, {0x05D5, 0x05B9, 0x0000}}, {0xFB4C, {0x05D1, 0x05BF, 0x0000}},
    {0xFB4D, {0x05DB, 0x05BF, 0x0000}}, {0xFB4E, {0x05E4, 0x05BF, 0x0000}},
};

// The canonical combining classes of U+0591..U+05C7 (0: a letter or sign
// that does not combine).
constexpr uint8_t kHebrewCombiningClass[] = {
    220, 230, 230, 230, 230, 220, 230, 230, 230, 222, 220, 230, 230, 230, 230, 230, 230, 220, 220,
    220, 220, 220, 220, 230, 230, 220, 230, 230, 222, 228, 230, 10,  11,  12,  13,  14,  15,  16,
    17,  18,  19,  19,  20,  21,  22,  0,   23,  0,   24,  25,  0,   230, 220, 0,   18,
};

int HebrewCombiningClass(char16_t ch) {
    if (ch < 0x0591 || ch > 0x05C7)
        return 0;
    return kHebrewCombiningClass[ch - 0x0591];
}

// From `from` on: presentation forms written out, and each run of points
// put in their canonical order (a stable sort by combining class).
void NormaliseHebrew(std::u16string& text, size_t from) {
    std::u16string out;
    out.reserve(text.size() - from);
    for (size_t i = from; i < text.size(); ++i) {
        const char16_t ch = text[i];
        const HebrewForm* form = nullptr;
        if (ch >= 0xFB1D && ch <= 0xFB4E) {
            for (const HebrewForm& f : kHebrewForms)
                form = f.form == ch ? &f : form;
        }
        if (!form) {
            out += ch;
            continue;
        }
        for (const char16_t letter : form->letters) {
            if (letter != 0)
                out += letter;
        }
    }
    for (size_t i = 0; i < out.size();) {
        size_t end = i;
        while (end < out.size() && HebrewCombiningClass(out[end]) != 0)
            ++end;
        if (end - i > 1)
            std::stable_sort(
                out.begin() + static_cast<std::ptrdiff_t>(i), out.begin() + static_cast<std::ptrdiff_t>(end),
                [](char16_t a, char16_t b) { return HebrewCombiningClass(a) < HebrewCombiningClass(b); });
        i = end == i ? i + 1 : end;
    }
    text.replace(from, std::u16string::npos, out);
}

std::string ConverterName(int codePage) {
    switch (codePage) {
        case 10000: return "MACINTOSH";
        case 1361: return "JOHAB";
        case 20127: return "ASCII";
        case 65001: return "UTF-8";
        default: break;
    }
    if (codePage >= 28591 && codePage <= 28599)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    return "CP" + std::to_string(codePage);
}

}  // namespace

int CodePageOfCharset(int charset) {
    switch (charset) {
        case 77: return 10000;
        case 128: return 932;
        case 129: return 949;
        case 130: return 1361;
        case 134: return 936;
        case 136: return 950;
        case 161: return 1253;
        case 162: return 1254;
        case 163: return 1258;
        case 177: return 1255;
        case 178: return 1256;
        case 186: return 1257;
        case 204: return 1251;
        case 222: return 874;
        case 238: return 1250;
        case 254: return 437;
        case 255: return 850;
        default: return 0;
    }
}

bool IsLeadByte(int codePage, unsigned char byte) {
    switch (codePage) {
        case 932: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        case 936:
        case 949:
        case 950:
        case 1361: return byte >= 0x81 && byte <= 0xFE;
        default: return false;
    }
}

CodePageDecoder::~CodePageDecoder() {
    for (const auto& [codePage, converter] : converters_) {
        if (converter != kNoConverter)
            iconv_close(converter);
    }
}

iconv_t CodePageDecoder::Converter(int codePage) {
    const auto found = converters_.find(codePage);
    if (found != converters_.end())
        return found->second;
    const iconv_t converter = iconv_open("UTF-16LE", ConverterName(codePage).c_str());
    converters_.emplace(codePage, converter);
    return converter;
}

void CodePageDecoder::Append(int codePage, std::string_view bytes, std::u16string& out) {
    const size_t from = out.size();
    AppendConverted(codePage, bytes, out);
    // The system's Hebrew converter joins a letter and its point into one
    // presentation form.
    if (codePage == 1255)
        NormaliseHebrew(out, from);
}

void CodePageDecoder::AppendConverted(int codePage, std::string_view bytes, std::u16string& out) {
    if (codePage == 1252 || codePage == 0) {
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            out += byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : char16_t{byte};
        }
        return;
    }
    const iconv_t converter = Converter(codePage);
    if (converter == kNoConverter) {
        for (const char c : bytes)
            out += static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : kReplacement;
        return;
    }
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    // Once the input is used up, calls without input flush what a converter
    // holds back (a Vietnamese base letter waiting for its accent).
    bool flushing = inLeft == 0;
    char buffer[256];
    for (;;) {
        char* next = buffer;
        size_t room = sizeof buffer;
        const size_t rc = flushing ? iconv(converter, nullptr, nullptr, &next, &room)
                                   : iconv(converter, &in, &inLeft, &next, &room);
        for (const char* p = buffer; p + 1 < next; p += 2)
            out += static_cast<char16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1])
                                                                                << 8);
        if (rc != static_cast<size_t>(-1)) {
            if (flushing && next == buffer)
                return;
            flushing = inLeft == 0;
            continue;
        }
        if (errno == E2BIG)
            continue;
        if (flushing)
            return;
        // A byte the code page does not map, or a character cut off at the
        // end: one replacement, and on with the next byte.
        out += kReplacement;
        ++in;
        --inLeft;
        flushing = inLeft == 0;
    }
}

}  // namespace km
