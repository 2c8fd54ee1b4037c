// The reasons of a file message's detail line in the window's language.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "core/FileMessageDetail.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"

namespace km {
namespace {

// Every test starts from a fresh Translator that reads the language files of the source tree, so
// Init("German") finds the real German file.
class FileMessageDetailTest : public ::testing::Test {
protected:
    void SetUp() override {
        Translator::ResetForTests();
        Translator::SetLanguageDirectory(KM_SOURCE_DIR "/resources/Language");
    }
    // Clearing the language directory keeps later tests from loading these files by accident.
    void TearDown() override {
        Translator::ResetForTests();
        Translator::SetLanguageDirectory({});
    }
};

TEST_F(FileMessageDetailTest, TheErrorsUsersMeetAreInTheWindowsLanguage) {
    struct Case {
        int error;
        const char* english;
        const char* german;
    };
    // Error 0 stands for no reason at all and must give empty text in both languages.
    const Case cases[] = {
        {ENOENT, "No such file or directory", "Die Datei oder der Ordner existiert nicht"},
        {EACCES, "Permission denied", "Keine Berechtigung"},
        {EPERM, "Operation not permitted", "Der Vorgang ist nicht erlaubt"},
        {ENOSPC, "No space left on device", "Auf dem Datenträger ist kein Platz mehr frei"},
        {EDQUOT, "Disk quota exceeded", "Das Speicherkontingent ist erschöpft"},
        {EROFS, "Read-only file system", "Das Dateisystem ist schreibgeschützt"},
        {EISDIR, "Is a directory", "Es ist ein Ordner"},
        {EFBIG, "File too large", "Die Datei ist zu groß"},
        {ENAMETOOLONG, "File name too long", "Der Dateiname ist zu lang"},
        {ELOOP, "Too many levels of symbolic links", "Zu viele Ebenen symbolischer Verknüpfungen"},
        // Others keep the system's text; none is no reason.
        {EBADF, std::strerror(EBADF), std::strerror(EBADF)},
        {0, "", ""},
    };
    // Before Init, SystemReason is expected to give the English text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        // Comparing in UTF-8 lets the translations with umlauts and ß match the UTF-8 literals in
        // the table.
        EXPECT_EQ(WideToUtf8(SystemReason(c.error)), c.english);
    }
    ASSERT_TRUE(Translator::Init("German"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(WideToUtf8(SystemReason(c.error)), c.german);
    }
    // FileDetailLine puts the path in quotes after the translated word for file and adds the
    // reason after a colon.
    EXPECT_EQ(WideToUtf8(FileDetailLine(u"/home/anna/plan.kstt", SystemReason(ENOENT))),
              "Datei '/home/anna/plan.kstt': Die Datei oder der Ordner existiert nicht");
}

}  // namespace
}  // namespace km
