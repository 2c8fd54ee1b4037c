#include "shell/application/ToolkitTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace km {

namespace {

// The language whose English name is `name`; C when none is.
QLocale LocaleOfLanguage(const QString& name) {
    for (int code = QLocale::C + 1; code <= QLocale::LastLanguage; ++code) {
        const auto language = static_cast<QLocale::Language>(code);
        if (QLocale::languageToString(language) == name)
            return QLocale(language);
    }
    return QLocale::c();
}

}  // namespace

std::unique_ptr<QTranslator> InstallToolkitTranslation(const std::string& language) {
    if (language.empty() || language == "English" || !QCoreApplication::instance())
        return nullptr;
    const QLocale locale = LocaleOfLanguage(QString::fromStdString(language));
    if (locale.language() == QLocale::C)
        return nullptr;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

}  // namespace km
