#pragma once
// The value forms of project XML: numbers written and read the same way
// under every locale, and user text made fit for an XML 1.0 document.

#include <cstdint>
#include <string>
#include <string_view>

namespace km {

// Room for any number this file writes, with its terminating zero.
using XmlNumberText = char[40];

const char* FormatXmlInt(int64_t value, XmlNumberText& out);
// "%.15g" of the value widened to double: 0.1f gives "0.100000001490116".
const char* FormatXmlReal(float value, XmlNumberText& out);

// Leading blanks and a sign, then digits up to the first other character;
// no digits give 0. Values beyond the type's range stop at its limit.
int32_t ParseXmlInt(const char* text);
int64_t ParseXmlInt64(const char* text);
// A decimal number in fixed or exponent notation, read as far as it goes
// and narrowed to single precision; anything else gives 0.
float ParseXmlReal(const char* text);

// XML 1.0 cannot hold control characters other than tab, line feed and
// carriage return, U+FFFE, U+FFFF or malformed UTF-8 (lone surrogates
// among it). Such a text is written with each control character shown as
// its picture from the Control Pictures block (U+2400 + code, so NUL is
// U+2400 and U+0001 is U+2401) and everything else that cannot be held as
// U+FFFD, so the file stays well-formed and the user still sees where the
// character stood.
bool IsXmlSafeText(std::string_view text);
std::string MakeXmlSafeText(std::string_view text);

}  // namespace km
