/*
 * Carries out the exchange helpers. When loading, each Exchange function writes a field's value
 * into its edit; when saving, it reads and parses the edit's text into the field. Each Validate
 * function checks a value already read, and only when saving. Every helper returns at once once
 * the exchange has failed, so after the first failure the rest of the sequence does nothing and
 * the later fields keep their values. PrepareEdit records the edit, so that a failed check that
 * follows it focuses that edit.
 */
#include "sheets/DataExchange.h"

#include <QLineEdit>

#include <charconv>
#include <cmath>

#include "core/FormattedMessage.h"
#include "core/NumberFormat.h"
#include "core/Translator.h"
#include "sheets/BasePage.h"

namespace km {

namespace {

// Whitespace at both ends is dropped before parsing, so " 42 " reads as 42.
std::string Trimmed(const QString& text) {
    return text.trimmed().toStdString();
}

// from_chars rejects a leading '+', so it is skipped here. The whole text must be consumed, so
// "12a" fails, and "" fails before any parse. A value out of T's range gives an error code and
// fails.
template <typename T>
bool ParseWhole(const std::string& text, T& value) {
    if (text.empty())
        return false;
    const char* first = text.data();
    if (*first == '+')
        ++first;
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last;
}

bool ParseDecimal(const std::string& text, double& value) {
    if (text.empty())
        return false;
    const char* first = text.data();
    if (*first == '+')
        ++first;
    const char* last = text.data() + text.size();
    // The fixed format takes no exponent and only '.' as the point: "1e5" stops at 'e' and "2,5"
    // stops at ',', both failing the end check.
    auto [end, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
    // from_chars accepts "inf" and "nan", which isfinite rejects.
    return ec == std::errc() && end == last && std::isfinite(value);
}

std::u16string NumberText(double value) {
    return QString::fromStdString(ShortestText(value)).toStdU16String();
}

std::u16string WholeText(long long value) {
    return QString::number(value).toStdU16String();
}

}  // namespace

void DataExchange::PrepareEdit(QLineEdit* edit) {
    control_ = edit;
    isEdit_ = true;
}

void DataExchange::Fail(const std::u16string& message) {
    Fail(message, control_, isEdit_);
}

// Only the first failure is shown; a later call returns before touching control_, so LastControl
// stays the control that failed.
void DataExchange::Fail(const std::u16string& message, QWidget* control, bool isEdit) {
    if (failed_)
        return;
    failed_ = true;
    control_ = control;
    isEdit_ = isEdit;
    page_.ShowExchangeFailure(message, control, isEdit);
}

void ExchangeText(DataExchange& dx, QLineEdit* edit, std::u16string& value) {
    if (dx.Failed())
        return;
    dx.PrepareEdit(edit);
    if (dx.Saving())
        value = edit->text().toStdU16String();
    else
        edit->setText(QString::fromStdU16String(value));
}

void ExchangeText(DataExchange& dx, QLineEdit* edit, QString& value) {
    if (dx.Failed())
        return;
    dx.PrepareEdit(edit);
    if (dx.Saving())
        value = edit->text();
    else
        edit->setText(value);
}

void ExchangeInt(DataExchange& dx, QLineEdit* edit, int& value) {
    if (dx.Failed())
        return;
    dx.PrepareEdit(edit);
    if (!dx.Saving()) {
        edit->setText(QString::number(value));
        return;
    }
    int read = 0;
    if (!ParseWhole(Trimmed(edit->text()), read))
        return dx.Fail(EnterIntegerMessage());
    value = read;
}

void ExchangeDouble(DataExchange& dx, QLineEdit* edit, double& value) {
    if (dx.Failed())
        return;
    dx.PrepareEdit(edit);
    if (!dx.Saving()) {
        edit->setText(QString::fromStdU16String(NumberText(value)));
        return;
    }
    double read = 0;
    if (!ParseDecimal(Trimmed(edit->text()), read))
        return dx.Fail(EnterNumberMessage());
    value = read;
}

// The conversion makes the count UTF-16 code units, as QString::size gives them, so a character
// outside the basic plane counts as two.
void ValidateMaxChars(DataExchange& dx, const std::u16string& value, int maxChars) {
    ValidateMaxChars(dx, QString::fromStdU16String(value), maxChars);
}

void ValidateMaxChars(DataExchange& dx, const QString& value, int maxChars) {
    if (dx.Failed() || !dx.Saving())
        return;
    if (value.size() > maxChars)
        dx.Fail(MaxCharsMessage(maxChars));
}

void ValidateMinMaxInt(DataExchange& dx, int value, int minValue, int maxValue) {
    if (dx.Failed() || !dx.Saving())
        return;
    // Both bounds are inclusive: with 1 and 12, the value 12 passes and 0 fails.
    if (value < minValue || value > maxValue)
        dx.Fail(IntegerRangeMessage(minValue, maxValue));
}

void ValidateMinMaxDouble(DataExchange& dx, double value, double minValue, double maxValue) {
    if (dx.Failed() || !dx.Saving())
        return;
    if (value < minValue || value > maxValue)
        dx.Fail(NumberRangeMessage(minValue, maxValue));
}

std::u16string EnterIntegerMessage() {
    return Translator::Translate("Common", "Enter a whole number.");
}

std::u16string EnterNumberMessage() {
    return Translator::Translate("Common", "Enter a number.");
}

std::u16string IntegerRangeMessage(int minValue, int maxValue) {
    // The bounds are written as plain integers, without locale grouping, in the same form
    // ExchangeInt accepts.
    return FormatTranslatedMessageArgs("Common", "Enter a whole number from %1% to %2%.",
                                       {WholeText(minValue), WholeText(maxValue)});
}

std::u16string NumberRangeMessage(double minValue, double maxValue) {
    return FormatTranslatedMessageArgs("Common", "Enter a number from %1% to %2%.",
                                       {NumberText(minValue), NumberText(maxValue)});
}

std::u16string MaxCharsMessage(int maxChars) {
    return FormatTranslatedMessageArgs("Common", "Enter at most %1% characters.", {WholeText(maxChars)});
}

}  // namespace km
