/*
 * Turns numbers into the chart's UTF-16 texts by padding and widening narrow texts, and picks
 * label formats, bold font heights and clamped pixel coordinates.
 */
#include "charts/control/ChartNumbers.h"

#include <cmath>
#include <string>

#include "core/NumberFormat.h"

namespace km {

namespace {

std::u16string Widen(const std::string& text, int width) {
    std::u16string out;
    const int length = int(text.size());
    // Spaces go in front, which right-aligns the text; a text at least width long gets no padding.
    if (width > length)
        out.assign(size_t(width - length), u' ');
    for (char c : text)
        out.push_back(char16_t(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::u16string FormatFixed(double value, int width, int precision) {
    const std::string text = FixedText(value, precision);
    // An empty text stays empty instead of becoming width spaces.
    return text.empty() ? u"" : Widen(text, width);
}

std::u16string FormatGeneral(double value, int precision) {
    return Widen(GeneralText(value, precision), 0);
}

AxisLabelFormat ChooseAxisLabelFormat(double topLabel) {
    // A top label of 7.5 gives {5, 1}, so a label of 2.5 reads "  2.5".
    if (topLabel >= 10)
        return {4, 0};
    if (topLabel >= 1)
        return {5, 1};
    return {6, 2};
}

std::u16string FormatAxisLabel(double value, AxisLabelFormat format) {
    return FormatFixed(value, format.width, format.precision);
}

std::u16string FormatHoverValue(float value) {
    const double v = value;
    if (std::fabs(v) < 0.00005)
        return u"0";
    if (std::fabs(v) < 10000)
        return FormatGeneral(v, 4);
    return FormatFixed(v, 0, 0);
}

int FitFontHeight(int start, int length, int room) {
    int h = start;
    // With start 20, length 10 and room 60, the widths 100, 90, 80 and 70 are too wide, so 12 is
    // returned (width 60).
    while (h > 0 && length * (h / 2) > room)
        h -= 2;
    // A start at or below 0 still yields 1.
    return h < 1 ? 1 : h;
}

}  // namespace km

namespace km {

int TruncPixel(double value) {
    // NaN compares false against both bounds, so it is caught first.
    if (std::isnan(value))
        return 0;
    if (value > 1e9)
        return 1000000000;
    if (value < -1e9)
        return -1000000000;
    // int() truncates toward zero, so -2.7 gives -2.
    return int(value);
}

}  // namespace km
