#include "grid/ReportNumbers.h"

#include "core/TextEncoding.h"

#include <charconv>

namespace km {
namespace {

std::u16string Format(double value, std::chars_format format, int precision) {
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    if (result.ec != std::errc())
        return std::u16string();
    return Utf8ToWide(std::string(buffer, result.ptr));
}

}  // namespace

std::u16string FormatSignificant(double value, int digits) {
    return Format(value, std::chars_format::general, digits);
}

std::u16string FormatFixed(double value, int decimals) {
    return Format(value, std::chars_format::fixed, decimals);
}

}  // namespace km
