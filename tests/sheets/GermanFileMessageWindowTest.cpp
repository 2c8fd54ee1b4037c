// The program started in German on a file it cannot open: its message box
// says why in German, the detail line's words and the system's or the
// reader's reason alike. KM_RENDER_DIR keeps a picture of each box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

#include "core/Translator.h"
#include "shell/application/KestrelmondeApp.h"
#include "shell/frame/KestrelmondeDocTemplate.h"
#include "support/ModalDriver.h"
#include "support/PrivateUserFolders.h"

namespace km::test {
namespace {

TEST(GermanFileMessageWindowTest, AFileThatCannotBeOpenedIsExplainedInGerman) {
    PrivateUserFolders folders;
    ASSERT_TRUE(folders.WriteOptions("Language=\"German\""));
    Translator::ResetForTests();
    Translator::SetLanguageDirectory(KM_SOURCE_DIR "/resources/Language");

    struct Case {
        const char* name;
        const char* content;  // null: no such file
        const char* reason;
    };
    const Case cases[] = {
        // The system's reason.
        {"Sprint 3.kstt", nullptr, "Die Datei oder der Ordner existiert nicht"},
        // The reader's own words.
        {"Notizen.kstt", "<?xml version=\"1.0\"?>\n<notizen>eine Liste, kein Projekt</notizen>\n",
         "das Wurzelelement ist <notizen>, nicht <kestrelmonde>"},
    };
    QDir().mkpath(folders.Path("Planung"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folders.Path(QStringLiteral("Planung/") + c.name);
        if (c.content) {
            QFile project(path);
            ASSERT_TRUE(project.open(QIODevice::WriteOnly));
            project.write(c.content);
        }
        QString shown;
        ModalDriver driver;
        driver.Then([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box)
                return;
            shown = box->text();
            if (qEnvironmentVariableIsSet("KM_RENDER_DIR"))
                box->grab().save(qEnvironmentVariable("KM_RENDER_DIR") + "/german-file-message-" +
                                 QFileInfo(path).baseName() + ".png");
            box->button(QMessageBox::Ok)->click();
        });
        auto app = std::make_unique<KestrelmondeApp>();
        app->SetDocumentTemplate(std::make_unique<KestrelmondeDocTemplate>());
        app->SetRegisterFileTypes(false);
        EXPECT_TRUE(app->InitInstance({"kestrelmonde", path}));
        EXPECT_TRUE(driver.Done());
        EXPECT_TRUE(shown.endsWith("\nDatei '" + path + "': " + QString::fromUtf8(c.reason)))
            << shown.toStdString();
        app->ExitInstance(0);
    }
    Translator::ResetForTests();
    Translator::SetLanguageDirectory({});
}

}  // namespace
}  // namespace km::test
