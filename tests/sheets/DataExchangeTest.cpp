// The standard field checks: numbers read whatever the locale, ranges and
// lengths with their messages, and the first failure ends the exchange.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <clocale>

#include "platform/ScriptedPrompt.h"
#include "sheets/BasePage.h"
#include "sheets/DataExchange.h"

namespace km {

TEST(DataExchangeTest, NumbersAreReadAndCheckedWithoutTheLocale) {
    struct Case {
        const char* text;
        const char* message;  // "" when accepted
        double value;
    };
    // "99999999999" lies outside the int range and is rejected as not a whole number. "101"
    // parses, so only the -10 to 100 range check rejects it, with the range message.
    const Case integers[] = {
        {"42", "", 42},
        {" -7 ", "", -7},
        {"+3", "", 3},
        {"", "Enter a whole number.", 0},
        {"4.5", "Enter a whole number.", 0},
        {"12abc", "Enter a whole number.", 0},
        {"99999999999", "Enter a whole number.", 0},
        {"101", "Enter a whole number from -10 to 100.", 0},
    };
    // A reader that followed a comma locale would accept "2,5", so its rejection shows that the
    // locale is ignored. Exponent form and "nan" are refused as well.
    const Case numbers[] = {
        {"2.5", "", 2.5},
        {"-0.25", "", -0.25},
        {"2,5", "Enter a number.", 0},
        {"1e3", "Enter a number.", 0},
        {"nan", "Enter a number.", 0},
        {"100.5", "Enter a number from -1 to 100.", 0},
    };
    // A comma locale must not change what is read.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns null when the query fails, so "C" stands in. The name is copied into a
    // string because the next setlocale call may overwrite the buffer the returned pointer refers
    // to.
    const std::string saved = previous ? previous : "C";
    // If this locale is not installed, the call fails and the numeric locale stays unchanged, so
    // the cases below then run without a comma locale.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    BasePage page(QStringLiteral("Numbers"), nullptr);
    QLineEdit edit;
    for (const Case& c : integers) {
        SCOPED_TRACE(c.text);
        ScriptedPrompt prompt;
        edit.setText(QString::fromUtf8(c.text));
        int value = -1;
        // true makes this exchange save, reading the control into the value. The load at the end
        // passes false, which writes the value into the control.
        DataExchange dx(page, true);
        ExchangeInt(dx, &edit, value);
        ValidateMinMaxInt(dx, value, -10, 100);
        if (*c.message == 0) {
            EXPECT_FALSE(dx.Failed());
            EXPECT_EQ(value, static_cast<int>(c.value));
            EXPECT_TRUE(prompt.shown.empty());
        } else {
            EXPECT_TRUE(dx.Failed());
            // ASSERT ends the case here when the count is wrong, before Text(0) could read a
            // prompt that was never shown.
            ASSERT_EQ(prompt.shown.size(), 1u);  // the first failure only
            EXPECT_EQ(prompt.Text(0), c.message);
            EXPECT_EQ(dx.LastControl(), &edit);
        }
    }
    for (const Case& c : numbers) {
        SCOPED_TRACE(c.text);
        ScriptedPrompt prompt;
        edit.setText(QString::fromUtf8(c.text));
        double value = -1;
        DataExchange dx(page, true);
        ExchangeDouble(dx, &edit, value);
        ValidateMinMaxDouble(dx, value, -1, 100);
        if (*c.message == 0) {
            EXPECT_FALSE(dx.Failed());
            EXPECT_EQ(value, c.value);
        } else {
            ASSERT_EQ(prompt.shown.size(), 1u);
            EXPECT_EQ(prompt.Text(0), c.message);
        }
    }
    // Loading writes a point.
    double half = 0.5;
    DataExchange load(page, false);
    ExchangeDouble(load, &edit, half);
    EXPECT_EQ(edit.text(), "0.5");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace km
