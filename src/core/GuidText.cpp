/*
 * Converts GUIDs to and from their 38-character braced text with uppercase hex digits. Writing
 * puts out each field with its highest digit first: Data1 as 8 digits, Data2 and Data3 as 4 each,
 * Data4's first two bytes as 4 digits and its last six as 12. Reading accepts only that exact
 * layout, with hex digits in either case, and rebuilds the same fields. StringToGuid turns blank
 * text into a new GUID and any other unreadable text into a value-initialised Guid.
 */
#include "core/GuidText.h"

#include <cstring>

namespace km {

namespace {

constexpr char kUpperDigits[] = "0123456789ABCDEF";
constexpr size_t kGuidTextLength = 38;

// The highest nibble comes first: 0x2A with 2 digits gives "2A", and with 4 digits gives "002A".
void PutHex(std::string& out, uint64_t value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out.push_back(kUpperDigits[(value >> shift) & 0xF]);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Requires at + digits <= text.size(), which ParseGuid's length check guarantees. On a bad digit,
// value holds only the digits read so far.
bool ReadHex(std::string_view text, size_t at, int digits, uint64_t& value) {
    value = 0;
    for (int i = 0; i < digits; ++i) {
        int d = HexDigit(text[at + static_cast<size_t>(i)]);
        if (d < 0)
            return false;
        value = value << 4 | static_cast<uint64_t>(d);
    }
    return true;
}

// An empty text also counts as blank.
bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \n\r\t") == text.npos;
}

// The strict registry form that the platform's reader accepts.
bool ParseGuid(std::string_view text, Guid& guid) {
    if (text.size() != kGuidTextLength || text.front() != '{' || text.back() != '}')
        return false;
    // The digit groups start at 1, 10, 15, 20 and 25 with widths 8, 4, 4, 4 and 12. The 32 digits,
    // 4 dashes and 2 braces make the 38 characters.
    for (size_t dash : {9u, 14u, 19u, 24u})
        if (text[dash] != '-')
            return false;
    uint64_t d1, d2, d3, d4a, d4b;
    if (!ReadHex(text, 1, 8, d1) || !ReadHex(text, 10, 4, d2) || !ReadHex(text, 15, 4, d3) ||
        !ReadHex(text, 20, 4, d4a) || !ReadHex(text, 25, 12, d4b))
        return false;
    guid.Data1 = static_cast<uint32_t>(d1);
    guid.Data2 = static_cast<uint16_t>(d2);
    guid.Data3 = static_cast<uint16_t>(d3);
    // d4a holds Data4[0] in its high byte and Data4[1] in its low byte.
    guid.Data4[0] = static_cast<uint8_t>(d4a >> 8);
    guid.Data4[1] = static_cast<uint8_t>(d4a);
    // d4b holds 48 bits, and byte i is taken at shift 40 − 8i, so Data4[2] is the highest byte.
    for (int i = 0; i < 6; ++i)
        guid.Data4[2 + i] = static_cast<uint8_t>(d4b >> (8 * (5 - i)));
    return true;
}

}  // namespace

std::string GuidToString(const Guid& guid) {
    std::string out;
    out.reserve(kGuidTextLength);
    out.push_back('{');
    PutHex(out, guid.Data1, 8);
    out.push_back('-');
    PutHex(out, guid.Data2, 4);
    out.push_back('-');
    PutHex(out, guid.Data3, 4);
    out.push_back('-');
    PutHex(out, guid.Data4[0], 2);
    PutHex(out, guid.Data4[1], 2);
    out.push_back('-');
    for (int i = 2; i < 8; ++i)
        PutHex(out, guid.Data4[i], 2);
    out.push_back('}');
    return out;
}

std::u16string GuidToWide(const Guid& guid) {
    std::string text = GuidToString(guid);
    return std::u16string(text.begin(), text.end());
}

Guid StringToGuid(std::string_view text) {
    if (IsBlank(text))
        return NewGuid();
    // This is left unfilled on purpose: ParseGuid sets every field when it succeeds, and the nil
    // value is returned when it fails.
    Guid guid;
    if (!ParseGuid(text, guid))
        return Guid{};
    return guid;
}

}  // namespace km
