#include "core/CodePageText.h"

#include <array>
#include <cerrno>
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
