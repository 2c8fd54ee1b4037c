/*
 * Wraps the translator for Qt strings and message boxes, and upper-cases only ASCII letters, so
 * "straße" becomes "STRAßE".
 */
#include "server/dialogs/DialogText.h"

#include "core/Translator.h"

namespace km {

QString Tr(const char* context, const char* text) {
    return QString::fromStdU16String(Translator::Translate(context, text));
}

void ShowDialogMessage(const char* text, PromptIcon icon) {
    ShowMessage(Translator::Translate("MessageBox", text), PromptButtons::Ok, icon);
}

QString UpperAsciiLetters(const QString& text) {
    QString upper = text;
    for (QChar& c : upper) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return upper;
}

}  // namespace km
