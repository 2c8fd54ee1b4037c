/*
 * Converts between the model's CR LF line ends and the LF that controls use, and formats numbers
 * with five significant digits. RoundToFiveDigits reads its own formatted text back, so a stored
 * value matches the shown one.
 */
#include "sheets/PageText.h"

#include <charconv>

#include "core/NumberFormat.h"

namespace km {

QString ShownMultiLineText(const std::string& model) {
    QString text = QString::fromStdString(model);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

std::string ModelMultiLineText(const QString& shown) {
    QString text = shown;
    // Line ends are first folded to LF so an existing CR LF does not become CR CR LF: "a\rb\r\nc"
    // gives "a\nb\nc", then "a\r\nb\r\nc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text.toStdString();
}

bool SameMultiLineText(const std::string& model, const QString& shown) {
    // Both sides are folded to LF before comparing, so CR, LF and CR LF endings compare equal.
    return ShownMultiLineText(model) == ShownMultiLineText(shown.toStdString());
}

QString FormatFiveDigits(double value) {
    return QString::fromStdString(GeneralText(value, 5));
}

float RoundToFiveDigits(float value) {
    const std::string text = FormatFiveDigits(value).toStdString();
    float read = 0.0f;
    // If parsing fails, read keeps its 0.
    std::from_chars(text.data(), text.data() + text.size(), read);
    return read;
}

}  // namespace km
