#include "model/TaskText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/TextEncoding.h"
#include "core/Translator.h"

namespace km {

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

std::u16string Trim(const std::u16string& text, const auto& drop) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && drop(text[begin]))
        ++begin;
    while (end > begin && drop(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool IsNumberLike(const std::u16string& text, const std::u16string& charSet) {
    if (text.empty() || text == u"-")
        return true;
    std::u16string points = text;
    for (char16_t& c : points) {
        if (c == u',')
            c = u'.';
    }
    std::u16string rest = Trim(points, IsBlank);
    rest = Trim(rest, [&](char16_t c) { return charSet.find(c) != std::u16string::npos; });
    if (!rest.empty())
        return false;
    size_t pointCount = 0;
    for (char16_t c : points)
        pointCount += c == u'.' ? 1 : 0;
    return pointCount < 2;
}

}  // namespace

bool IsNumberText(const std::u16string& text) {
    return IsNumberLike(text, u"0123456789.");
}

bool IsMoneyText(const std::u16string& text) {
    return IsNumberLike(text, u"$0123456789.");
}

std::u16string GetAllFilterName() {
    return Translator::Translate("Common", "----ALL----");
}

float RoundToOneDigit(float value) {
    if (value == 0.0f || !std::isfinite(value))
        return value;
    // printf rounds an exact half to even (2.5 gives 2); the scale wants it
    // away from zero. A float is an exact half of a decimal digit only at
    // exponents -1..9, where the scaling below is exact in long double;
    // elsewhere its error is far below the distance to a half.
    const long double magnitude = std::fabs(static_cast<long double>(value));
    int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
    const auto scaled = [&] {
        const long double power = std::pow(10.0L, static_cast<long double>(std::abs(exponent)));
        return exponent >= 0 ? magnitude / power : magnitude * power;
    };
    long double mantissa = scaled();
    while (mantissa >= 10.0L) {
        ++exponent;
        mantissa = scaled();
    }
    while (mantissa < 1.0L) {
        --exponent;
        mantissa = scaled();
    }
    int digit = static_cast<int>(std::floor(mantissa + 0.5L));
    if (digit == 10) {
        digit = 1;
        ++exponent;
    }
    // Read back as the digit's text, as the single-precision value nearest
    // to it. Built by appending: g++ -O3 takes a literal put in front of a
    // temporary for an overlapping copy (-Wrestrict).
    std::string text = value < 0.0f ? "-" : "";
    text += std::to_string(digit);
    text += 'e';
    text += std::to_string(exponent);
    float result = 0.0f;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

}  // namespace km
