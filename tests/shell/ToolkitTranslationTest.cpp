// The toolkit's own texts follow the program's language while its
// translation is installed, and go back to English when it goes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>

#include "shell/application/ToolkitTranslation.h"

namespace km::test {
namespace {

QString ToolkitCancel() {
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

TEST(ToolkitTranslationTest, GermanIsInstalledAndRemovedWithItsTranslator) {
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm"))
        GTEST_SKIP() << "the toolkit's translations are not installed (qt6-translations-l10n)";
    {
        const auto german = InstallToolkitTranslation("German");
        ASSERT_NE(german, nullptr);
        EXPECT_EQ(ToolkitCancel(), "Abbrechen");
    }
    EXPECT_EQ(ToolkitCancel(), "Cancel");
}

TEST(ToolkitTranslationTest, EnglishAndUnknownLanguagesLeaveTheTextsAlone) {
    for (const char* language : {"", "English", "Klingonisch", "../German"}) {
        EXPECT_EQ(InstallToolkitTranslation(language), nullptr) << language;
        EXPECT_EQ(ToolkitCancel(), "Cancel");
    }
}

}  // namespace
}  // namespace km::test
