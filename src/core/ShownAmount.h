#pragma once
// An amount of work as the time-reporting grids write it, and the amount
// that text stands for. The model keeps its day records at what the grids
// show, so both sides must round the same way.

#include <string>

namespace km {

// "-" for 0; whole numbers without decimals; else one or three decimals
// with trailing zeros removed. Independent of the user's locale.
std::string ShownAmountText(float x);
// The amount a text of ShownAmountText reads back as ("-" is 0); false for
// a text that is not a plain non-negative number (a negative amount, an
// infinity or NaN), which the grids do not take as a number either.
bool ReadShownAmount(const std::string& text, float& value);
// ReadShownAmount(ShownAmountText(x)) worked out without the text, for
// passes over every record of a large project; the same answer for every x.
bool ShownAmount(float x, float& shown);

}  // namespace km
