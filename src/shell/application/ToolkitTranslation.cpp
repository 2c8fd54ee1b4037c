/*
 * Installs the toolkit's own qtbase translation for the program's language into the running
 * application. The translator is returned to the caller, who decides how long it stays installed.
 */
#include "shell/application/ToolkitTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "shell/common/LanguageLocale.h"

namespace km {

std::unique_ptr<QTranslator> InstallToolkitTranslation(const std::string& language) {
    if (language.empty() || language == "English" || !QCoreApplication::instance())
        return nullptr;
    const QLocale locale = LocaleOfLanguage(QString::fromStdString(language));
    // A language that gives the C locale has no toolkit translation to load.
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
