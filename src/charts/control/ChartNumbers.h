#pragma once
// Numbers as the chart writes them, the same in every locale: printf's
// fixed and general forms in the "C" locale.

#include <string>

namespace km {

// printf("%<width>.<precision>f", value).
std::u16string FormatFixed(double value, int width, int precision);
// printf("%.<precision>g", value).
std::u16string FormatGeneral(double value, int precision);

// The value-axis label format, chosen once per drawing from the top label:
// "%4.f" from 10 on, "%5.1f" from 1 on, else "%6.2f".
struct AxisLabelFormat {
    int width = 4;
    int precision = 0;
};
AxisLabelFormat ChooseAxisLabelFormat(double topLabel);
std::u16string FormatAxisLabel(double value, AxisLabelFormat format);

// The value part of a hover text: "0" below 0.00005, four significant
// digits below 10000, else a whole number.
std::u16string FormatHoverValue(float value);

// Lowers a bold font's height by 2 from start until length * (height / 2)
// fits in room; never below one pixel.
int FitFontHeight(int start, int length, int room);

}  // namespace km

namespace km {

// A pixel coordinate from a floating value, truncated toward zero; values
// beyond any screen are held at +-1e9 so that a wild figure cannot overflow.
int TruncPixel(double value);

}  // namespace km
