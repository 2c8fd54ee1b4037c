#include "shell/common/LanguageLocale.h"

#include "core/Translator.h"

namespace km {

QLocale LocaleOfLanguage(const QString& name) {
    for (int code = QLocale::C + 1; code <= QLocale::LastLanguage; ++code) {
        const auto language = static_cast<QLocale::Language>(code);
        if (QLocale::languageToString(language) == name)
            return QLocale(language);
    }
    return QLocale::c();
}

QLocale LanguageLocale() {
    return LocaleOfLanguage(QString::fromStdString(Translator::CurrentLanguage()));
}

}  // namespace km
