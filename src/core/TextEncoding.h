#pragma once
// Conversions between the three encodings of the system: UTF-8 (model,
// files), wide UTF-16 (window texts) and the code page of the old binary
// format; and the hexadecimal form of byte strings.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace km {

// Each conversion stops at the first NUL of its input; invalid input is
// replaced (U+FFFD, or the code page's default character), never refused.
std::string WideToUtf8(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view text);
std::string AnsiToUtf8(std::string_view text);
std::string AnsiToUtf8(const char* text);
std::string Utf8ToAnsi(std::string_view text);
// A BSTR is a UTF-16 string here; a null one counts as empty.
std::u16string BstrToWString(const char16_t* bstr);
std::u16string WStringToBstr(std::u16string_view text);

void Utf8Append(std::string& target, std::string_view suffix);
bool Utf8ContainsCharNotIn(std::u16string_view charSet, std::string_view text);
bool Utf8Less(std::string_view a, std::string_view b);

std::string BytesToHex(const uint8_t* bytes, size_t count);
// Decodes in place over the start of the buffer; returns the byte count or -1.
int HexToBytes(char* text);

}  // namespace km
