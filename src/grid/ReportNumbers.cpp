/*
 * Wraps the locale-independent number formatters and turns their UTF-8 text into UTF-16 for grid
 * cells, either with significant digits or with a fixed count of decimals.
 */
#include "grid/ReportNumbers.h"

#include "core/NumberFormat.h"
#include "core/TextEncoding.h"

namespace km {
std::u16string FormatSignificant(double value, int digits) {
    return Utf8ToWide(GeneralText(value, digits));
}

std::u16string FormatFixed(double value, int decimals) {
    return Utf8ToWide(FixedText(value, decimals));
}

}  // namespace km
