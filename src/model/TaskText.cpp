#include "model/TaskText.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "core/TextEncoding.h"
#include "core/Translator.h"

namespace km {

namespace {

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

std::u16string Trim(const std::u16string& text, const auto& drop)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && drop(text[begin]))
        ++begin;
    while (end > begin && drop(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool IsNumberLike(const std::u16string& text, const std::u16string& charSet)
{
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

bool IsNumberText(const std::u16string& text)
{
    return IsNumberLike(text, u"0123456789.");
}

bool IsMoneyText(const std::u16string& text)
{
    return IsNumberLike(text, u"$0123456789.");
}

std::u16string GetAllFilterName()
{
    return Translator::Translate("Common", "----ALL----");
}

std::u16string GetToDoFilterName()
{
    return Translator::Translate("Common", "To Do");
}

std::u16string GetDoneFilterName()
{
    return Translator::Translate("Common", "Done");
}

float RoundToOneDigit(float value)
{
    // "%.0e" does not depend on the locale's decimal point, and the exponent
    // form reads back with from_chars.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0e", static_cast<double>(value));
    float result = 0.0f;
    std::from_chars(buffer, buffer + std::char_traits<char>::length(buffer), result);
    return result;
}

}  // namespace km
