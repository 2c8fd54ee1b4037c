/*
 * Case-insensitive equality that decodes UTF-16 into code points, lowercases each one and compares
 * them pairwise. ASCII is lowercased directly and everything else through one shared C.UTF-8
 * locale.
 */
#include "model/NoCaseCompare.h"

#include <locale.h>
#include <wctype.h>

#include <cstddef>

#include "core/TextEncoding.h"

namespace km {

namespace {

// The C.UTF-8 locale carries the full Unicode case mapping whatever the
// user's locale; without it only ASCII letters fold.
locale_t FoldingLocale() {
    // Built once on first use; if newlocale fails it is null, and non-ASCII code points then
    // compare exactly.
    static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

char32_t Fold(char32_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    locale_t locale = FoldingLocale();
    return locale ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale)) : c;
}

char32_t NextCodePoint(const std::u16string& text, size_t& i) {
    char32_t c = text[i++];
    // A high surrogate followed by a low one combines, e.g. D83D DE00 into 0x1F600; an unpaired
    // surrogate stays a code point of its own.
    if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    return c;
}

}  // namespace

bool EqualsNoCase(const std::u16string& a, const std::u16string& b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (Fold(NextCodePoint(a, i)) != Fold(NextCodePoint(b, j)))
            return false;
    }
    return i == a.size() && j == b.size();
}

bool EqualsNoCaseUtf8(const std::string& a, const std::string& b) {
    return a == b || EqualsNoCase(Utf8ToWide(a), Utf8ToWide(b));
}

}  // namespace km
