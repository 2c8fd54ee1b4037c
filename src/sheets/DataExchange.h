#pragma once
// Moving values between a page's controls and its fields, with the
// standard checks of a field (an integer, a number, a range, a length).
// The page's own checks run first; the first failure shows its message,
// focuses the control and stops the operation that asked for the exchange.

#include <QString>

#include <string>

class QLineEdit;
class QWidget;

namespace km {

class BasePage;

class DataExchange {
public:
    DataExchange(BasePage& page, bool saveAndValidate) : page_(page), save_(saveAndValidate) {}

    bool Saving() const { return save_; }
    bool Failed() const { return failed_; }

    // The control that the following checks are about.
    void PrepareEdit(QLineEdit* edit);
    QWidget* LastControl() const { return control_; }

    // Shows the message, focuses the last control (an edit with its whole
    // text selected) and fails the exchange. Later checks do nothing.
    void Fail(const std::u16string& message);
    void Fail(const std::u16string& message, QWidget* control, bool isEdit);

private:
    BasePage& page_;
    bool save_;
    bool failed_ = false;
    QWidget* control_ = nullptr;
    bool isEdit_ = false;
};

// Text of an edit.
void ExchangeText(DataExchange& dx, QLineEdit* edit, std::u16string& value);
void ExchangeText(DataExchange& dx, QLineEdit* edit, QString& value);
// Whole numbers in the user's notation-free form ("-12"), whatever the locale.
void ExchangeInt(DataExchange& dx, QLineEdit* edit, int& value);
// Numbers with a decimal point ("2.5"), whatever the locale.
void ExchangeDouble(DataExchange& dx, QLineEdit* edit, double& value);

void ValidateMaxChars(DataExchange& dx, const std::u16string& value, int maxChars);
void ValidateMaxChars(DataExchange& dx, const QString& value, int maxChars);
void ValidateMinMaxInt(DataExchange& dx, int value, int minValue, int maxValue);
void ValidateMinMaxDouble(DataExchange& dx, double value, double minValue, double maxValue);

// The texts of the standard checks.
std::u16string EnterIntegerMessage();
std::u16string EnterNumberMessage();
std::u16string IntegerRangeMessage(int minValue, int maxValue);
std::u16string NumberRangeMessage(double minValue, double maxValue);
std::u16string MaxCharsMessage(int maxChars);

}  // namespace km
