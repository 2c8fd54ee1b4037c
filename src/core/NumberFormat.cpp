/*
 * Writes numbers with std::to_chars, which ignores the process locale. Each Write function fills
 * the start of a caller's buffer and returns a view of what it wrote, or an empty view when the
 * text does not fit. Each Text function runs the matching writer in a stack array of
 * kNumberTextRoom characters and copies the view into a string.
 */
#include "core/NumberFormat.h"

#include <array>
#include <charconv>

namespace km {
namespace {

// Any to_chars error, such as a buffer too small, gives an empty view. Otherwise the length is ptr
// minus the buffer's start, so a value of −12 gives a view of 3 characters.
std::string_view Written(std::span<char> room, std::to_chars_result result) {
    if (result.ec != std::errc())
        return {};
    return std::string_view(room.data(), static_cast<size_t>(result.ptr - room.data()));
}

template <typename Write>
std::string InRoom(Write write) {
    // The array is left uninitialised: only the prefix the writer reports is read.
    std::array<char, kNumberTextRoom> room;
    return std::string(write(std::span<char>(room)));
}

}  // namespace

std::string_view WriteInteger(std::span<char> room, long long value) {
    return Written(room, std::to_chars(room.data(), room.data() + room.size(), value));
}

std::string_view WriteShortest(std::span<char> room, double value) {
    return Written(room, std::to_chars(room.data(), room.data() + room.size(), value));
}

// The fixed format rounds to decimals places: 2.5 with 0 decimals follows to_chars's rounding, and
// 1.005 with 2 depends on the double's exact value.
std::string_view WriteFixed(std::span<char> room, double value, int decimals) {
    return Written(room, std::to_chars(room.data(), room.data() + room.size(), value,
                                       std::chars_format::fixed, decimals));
}

std::string_view WriteGeneral(std::span<char> room, double value, int digits) {
    return Written(room, std::to_chars(room.data(), room.data() + room.size(), value,
                                       std::chars_format::general, digits));
}

std::string IntegerText(long long value) {
    return InRoom([&](std::span<char> room) { return WriteInteger(room, value); });
}

std::string ShortestText(double value) {
    return InRoom([&](std::span<char> room) { return WriteShortest(room, value); });
}

std::string FixedText(double value, int decimals) {
    return InRoom([&](std::span<char> room) { return WriteFixed(room, value, decimals); });
}

std::string GeneralText(double value, int digits) {
    return InRoom([&](std::span<char> room) { return WriteGeneral(room, value, digits); });
}

}  // namespace km
