/*
 * Cuts outside text at a byte, unit or line limit, backing off so that no UTF-8 character or
 * surrogate pair is split, and appends an ellipsis only when something was dropped.
 */
#include "core/TextBounds.h"

#include <algorithm>

namespace km {

namespace {
constexpr std::string_view kUtf8Ellipsis = "\xE2\x80\xA6";
constexpr char16_t kEllipsis = u'\u2026';

bool IsUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}
}  // namespace

std::string BoundUtf8Text(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes)
        return std::string(text);
    size_t end = maxBytes;
    // Steps back to a lead byte: for "é" (C3 A9) with maxBytes 1, text[1] is A9, so end becomes 0
    // and only the ellipsis is returned.
    while (end > 0 && IsUtf8Continuation(text[end]))
        --end;
    std::string bounded(text.substr(0, end));
    bounded += kUtf8Ellipsis;
    return bounded;
}

std::u16string BoundWindowText(std::u16string_view text, size_t maxUnits, size_t maxLines) {
    size_t end = std::min(text.size(), maxUnits);
    size_t lines = 1;
    for (size_t i = 0; i < end; ++i) {
        // The line feed that would open line maxLines + 1 is dropped with the rest: with maxLines
        // 2, "a\nb\nc" becomes "a\nb…".
        if (text[i] == u'\n' && ++lines > maxLines) {
            end = i;
            break;
        }
    }
    if (end == text.size())
        return std::u16string(text);
    // A high surrogate whose partner was cut off would show as garbage.
    if (end > 0 && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF)
        --end;
    std::u16string bounded(text.substr(0, end));
    bounded += kEllipsis;
    return bounded;
}

}  // namespace km
