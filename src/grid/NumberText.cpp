/*
 * Reads and writes amounts in the C locale whatever the process locale, a comma counting as a
 * point, so "1,5" reads as 1.5. ReadNumberText accepts only whole number texts, while
 * ReadLeadingNumber takes whatever number leads a text.
 */
#include "grid/NumberText.h"

#include "core/TextEncoding.h"
#include "grid/control/GridValueHelpers.h"
#include "model/TaskText.h"

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace km {
namespace {

locale_t CLocale() {
    // Created on first use and kept for the rest of the process.
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

// Commas are single UTF-8 bytes, so multi-byte characters are left intact.
std::string PointsForCommas(const std::u16string& text) {
    std::string narrow = WideToUtf8(text);
    for (char& c : narrow) {
        if (c == ',')
            c = '.';
    }
    return narrow;
}

}  // namespace

bool ReadNumberText(const std::u16string& text, float& value) {
    if (!IsNumberText(text))
        return false;
    const double read = strtod_l(PointsForCommas(text).c_str(), nullptr, CLocale());
    // Infinite or out-of-range results fail and leave `value` unchanged.
    if (!std::isfinite(read) || std::fabs(read) > std::numeric_limits<float>::max())
        return false;
    value = static_cast<float>(read);
    return true;
}

float ReadLeadingNumber(const std::u16string& text) {
    const double read = strtod_l(PointsForCommas(text).c_str(), nullptr, CLocale());
    if (std::isnan(read))
        return 0.0f;
    const double limit = std::numeric_limits<float>::max();
    // Beyond float range the result becomes an infinity of the same sign; a text with no leading
    // number reads as 0.
    if (std::fabs(read) > limit)
        return read > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(read);
}

std::u16string FormatHours(float value) {
    const std::string format = WideToUtf8(HoursFormat());
    char buffer[64];
    // Switches this thread to the C locale so the decimal point is a point, then restores the
    // previous locale.
    locale_t previous = uselocale(CLocale());
    std::snprintf(buffer, sizeof buffer, format.c_str(), static_cast<double>(value));
    uselocale(previous);
    return Utf8ToWide(buffer);
}

}  // namespace km
