#pragma once
// Number texts as printf writes them in the "C" locale, whatever locale the
// process runs under: a point before the decimals and no grouping. Files,
// server calls and the window's figures all depend on that, and printf
// itself would follow the locale that the toolkit sets at start.

#include <span>
#include <string>
#include <string_view>

namespace km {

// Room for every text below up to a precision of 80 (a double has at most
// 309 integer digits).
inline constexpr size_t kNumberTextRoom = 400;

// Each writes its text at the start of room and returns it there; empty
// when the text does not fit.
// "%lld".
std::string_view WriteInteger(std::span<char> room, long long value);
// The shortest text that reads back as the same double.
std::string_view WriteShortest(std::span<char> room, double value);
// "%.*f" with decimals.
std::string_view WriteFixed(std::span<char> room, double value, int decimals);
// "%.*g" with digits.
std::string_view WriteGeneral(std::span<char> room, double value, int digits);

// The same in a room of kNumberTextRoom.
std::string IntegerText(long long value);
std::string ShortestText(double value);
std::string FixedText(double value, int decimals);
std::string GeneralText(double value, int digits);

}  // namespace km
