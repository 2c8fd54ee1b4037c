/*
 * Checks the number formatters against printf in the "C" locale: FixedText and GeneralText must
 * match both a written text and snprintf's own, ties and exponent choice included. IntegerText and
 * ShortestText must give texts that read back exactly. The Write functions fill a caller's array
 * and give empty text when the result does not fit. Under a comma-decimal locale the formatters
 * must still write a point.
 */
#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <limits>

#include "core/NumberFormat.h"

namespace km {
namespace {

// printf's text in the "C" locale, the reference of the formats.
std::string Printf(const char* format, double value, int precision) {
    // 512 characters hold the largest double in fixed form at precision 6: 309 integer digits, a
    // point and 6 decimals.
    std::array<char, 512> text;
    // "%.*" takes the precision before the value, hence the argument order; n counts the
    // characters without the closing null.
    const int n = std::snprintf(text.data(), text.size(), format, precision, value);
    return std::string(text.data(), static_cast<size_t>(n));
}

TEST(NumberFormatTest, TextsAreThoseOfPrintfInTheCLocale) {
    struct Case {
        double value;
        int precision;
        const char* fixed;
        const char* general;
    };
    // In %g the precision counts significant digits: 1234567.0 at 3 has exponent 6, not below 3,
    // giving 1.23e+06, and -37.25 at precision 0 is treated as precision 1, giving -4e+01.
    const Case cases[] = {
        {0.0, 3, "0.000", "0"},
        {-0.0, 1, "-0.0", "-0"},
        {1.5, 1, "1.5", "2"},
        {0.125, 2, "0.12", "0.12"},  // ties round to even, as printf does
        {2.0 / 3.0, 5, "0.66667", "0.66667"},
        {1234567.0, 3, "1234567.000", "1.23e+06"},
        {0.0001234, 2, "0.00", "0.00012"},
        {static_cast<double>(0.1f), 15, "0.100000001490116", "0.100000001490116"},
        {-37.25, 0, "-37", "-4e+01"},
        {1e21, 1, "1000000000000000000000.0", "1e+21"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.fixed, FixedText(c.value, c.precision)) << c.value;
        EXPECT_EQ(Printf("%.*f", c.value, c.precision), FixedText(c.value, c.precision)) << c.value;
        EXPECT_EQ(c.general, GeneralText(c.value, c.precision)) << c.value;
        EXPECT_EQ(Printf("%.*g", c.value, c.precision), GeneralText(c.value, c.precision)) << c.value;
    }
    // The largest double still fits in fixed notation.
    const double largest = std::numeric_limits<double>::max();
    EXPECT_EQ(Printf("%.*f", largest, 6), FixedText(largest, 6));
}

TEST(NumberFormatTest, IntegersAndShortestTextsReadBackExactly) {
    EXPECT_EQ("0", IntegerText(0));
    EXPECT_EQ("-9223372036854775808", IntegerText(std::numeric_limits<long long>::min()));
    EXPECT_EQ("1234567", IntegerText(1234567));
    EXPECT_EQ("0.1", ShortestText(0.1));
    EXPECT_EQ("0.10000000149011612", ShortestText(0.1f));
    EXPECT_EQ("1e+21", ShortestText(1e21));
    EXPECT_EQ("0.30000000000000004", ShortestText(0.1 + 0.2));
}

TEST(NumberFormatTest, TextThatDoesNotFitIsEmpty) {
    std::array<char, 4> room;
    EXPECT_EQ("123", WriteInteger(room, 123));
    EXPECT_EQ("", WriteInteger(room, 12345));
    EXPECT_EQ("", WriteFixed(room, 1.5, 3));
    // At precision 100 the largest double needs 410 characters, more than FixedText makes room
    // for, so the text is empty.
    EXPECT_EQ("", FixedText(std::numeric_limits<double>::max(), 100));
}

TEST(NumberFormatTest, PointStaysUnderACommaLocale) {
    // The current locale's name is copied, since a later setlocale call may overwrite the text it
    // returned.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(nullptr, std::setlocale(LC_ALL, "de_DE.UTF-8"))
        << "the de_DE.UTF-8 locale is not installed (locales-all)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ("1,5", probe);
    EXPECT_EQ("1.5", FixedText(1.5, 1));
    EXPECT_EQ("1234.5", GeneralText(1234.5, 6));
    EXPECT_EQ("1234567", IntegerText(1234567));
    std::setlocale(LC_ALL, previous.c_str());
}

}  // namespace
}  // namespace km
