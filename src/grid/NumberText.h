#pragma once
// Reading the amounts that users type into the time-reporting rows and
// writing amounts into their messages, whatever locale the process runs in.

#include <string>

namespace km {

// A number text (blanks, digits and at most one decimal point, a comma
// counting as a point; the empty text and "-" read as 0). False for any
// other text and for a value too large for the model's numbers.
bool ReadNumberText(const std::u16string& text, float& value);
// The number at the start of a text, a comma read as a point; 0 when there
// is none (how an edit box's text is read).
float ReadLeadingNumber(const std::u16string& text);
// An amount in the format of the rows' validation messages.
std::u16string FormatHours(float value);

}  // namespace km
