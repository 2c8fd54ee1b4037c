// The amount a grid cell shows, worked out with and without its text: the
// model's pass over every record relies on both agreeing for every value.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "core/ShownAmount.h"

namespace km {
namespace {

// The slow way, by the text a cell writes.
bool ByText(float x, float& shown) {
    return ReadShownAmount(ShownAmountText(x), shown);
}

void ExpectSame(float x) {
    float byText = -1.0f;
    float computed = -1.0f;
    const bool readable = ByText(x, byText);
    ASSERT_EQ(ShownAmount(x, computed), readable) << x << " " << ShownAmountText(x);
    if (readable)
        ASSERT_EQ(byText, computed) << x << " " << ShownAmountText(x);
}

TEST(ShownAmountTest, TextsAndTheirAmounts) {
    struct Case {
        float x;
        const char* text;
        bool readable;
        float shown;
    } cases[] = {
        {0.0f, "-", true, 0.0f},     {-0.0f, "-", true, 0.0f},         {7.0f, "7", true, 7.0f},
        {2.5f, "2.5", true, 2.5f},   {0.3333f, "0.333", true, 0.333f}, {1.0001f, "1.", true, 1.0f},
        {0.0004f, "0.", true, 0.0f}, {-1.5f, "-1.5", false, 0.0f},     {3e9f, "3000000000.", true, 3e9f},
        {NAN, "nan", false, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShownAmountText(c.x), c.text) << c.x;
        float shown = -1.0f;
        ASSERT_EQ(ShownAmount(c.x, shown), c.readable) << c.x;
        if (c.readable)
            EXPECT_EQ(shown, c.shown) << c.x;
        ExpectSame(c.x);
    }
}

TEST(ShownAmountTest, TheComputedAmountIsTheTextsForEveryKindOfValue) {
    // Values at every scale, thousandths and their halves (the ties of the
    // rounding), and the floats right around them.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> exponent(-8.0, 9.0);
    for (int i = 0; i < 200000; ++i) {
        const float x = static_cast<float>(std::pow(10.0, exponent(random)));
        ExpectSame(x);
        ExpectSame(std::nextafter(x, 0.0f));
    }
    for (int k = 0; k < 200000; ++k) {
        for (const double place : {1000.0, 2000.0}) {
            const float x = static_cast<float>((k + 0.5) / place);
            ExpectSame(x);
            ExpectSame(std::nextafter(x, 0.0f));
            ExpectSame(std::nextafter(x, 1e9f));
        }
    }
    ExpectSame(std::numeric_limits<float>::max());
    ExpectSame(std::numeric_limits<float>::infinity());
    ExpectSame(std::numeric_limits<float>::denorm_min());
}

}  // namespace
}  // namespace km
