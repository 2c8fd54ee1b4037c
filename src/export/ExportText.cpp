/*
 * Trims export text, strips what XML 1.0 cannot hold, and forwards number formatting to the core
 * number helpers.
 */
#include "export/ExportText.h"

#include "core/NumberFormat.h"

namespace km {

namespace {

bool IsTrimmed(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

std::u16string TrimExportText(std::u16string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    // Empty or all-blank text yields an empty string, as begin reaches end.
    while (begin < end && IsTrimmed(text[begin]))
        ++begin;
    while (end > begin && IsTrimmed(text[end - 1]))
        --end;
    return std::u16string(text.substr(begin, end - begin));
}

std::u16string RemoveXmlInvalidChars(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsHighSurrogate(c)) {
            if (i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
                out += c;
                out += text[++i];
            }
            continue;
        }
        // A low surrogate reaching here had no high one before it.
        if (IsLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF)
            continue;
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            continue;
        out += c;
    }
    return out;
}

std::string ShortestNumberText(double value) {
    return ShortestText(value);
}

std::string GeneralNumberText(double value, int digits) {
    return GeneralText(value, digits);
}

}  // namespace km
