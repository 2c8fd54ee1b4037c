#pragma once
// Text and number helpers shared by both spreadsheet writers.

#include <string>
#include <string_view>

namespace km {

// Blanks, tabs, carriage returns and line feeds removed at both ends.
std::u16string TrimExportText(std::u16string_view text);
// Drops what an XML 1.0 document cannot hold (control characters other
// than tab, CR and LF, unpaired surrogates, U+FFFE and U+FFFF): a cell that
// held one must not make the whole file unreadable.
std::u16string RemoveXmlInvalidChars(std::u16string_view text);
// The shortest text that reads back to the same double, never in the
// user's locale.
std::string ShortestNumberText(double value);
// General notation with at most `digits` significant digits, no trailing
// zeros, never in the user's locale.
std::string GeneralNumberText(double value, int digits);

}  // namespace km
