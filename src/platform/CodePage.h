#pragma once
// The system code page of the old binary project format. Windows takes it
// from the system; here it is a setting (an iconv encoding name) that
// defaults to windows-1252.

#include <cstddef>
#include <string>
#include <string_view>

namespace km {

constexpr const char* kDefaultCodePage = "WINDOWS-1252";

// The current code page's iconv name.
std::string AnsiCodePage();
// Selects the code page; false (and no change) when iconv does not know it.
bool SetAnsiCodePage(const std::string& name);

// Converts code-page bytes to UTF-16. Bytes that the code page does not
// define become U+FFFD.
std::u16string AnsiToWide(std::string_view text);
// Converts UTF-16 to code-page bytes. Characters the code page lacks (and
// unpaired surrogates) become its default character '?'.
std::string WideToAnsi(std::u16string_view text);
// How many characters of `text` (a surrogate pair is one) do not come back
// unchanged through WideToAnsi and then AnsiToWide.
size_t CharactersLackingInCodePage(std::u16string_view text);

}  // namespace km
