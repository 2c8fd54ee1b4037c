// Where the Open and Save As dialogs start in the running application: the
// folder of the last file opened or saved, else the documents folder when
// it exists, else home; never with a folder's name typed in as a file name.
// With a private home, so that the user's own folders play no part.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>

#include <cstdlib>
#include <optional>
#include <string>

#include "shell/application/KestrelmondeApp.h"
#include "shell/common/CommandIds.h"
#include "shell/document/DocumentManager.h"
#include "shell/frame/CommandRouter.h"
#include "shell/frame/KestrelmondeDocTemplate.h"
#include "support/ModalDriver.h"
#include "support/PrivateUserFolders.h"

namespace km::test {
namespace {

// HOME pointed into the test's folder for the life of the object.
class PrivateHome {
public:
    explicit PrivateHome(const QString& path) {
        if (const char* old = std::getenv("HOME"))
            saved_ = old;
        QDir().mkpath(path);
        setenv("HOME", path.toLocal8Bit().constData(), 1);
    }
    ~PrivateHome() {
        if (saved_)
            setenv("HOME", saved_->c_str(), 1);
        else
            unsetenv("HOME");
    }

private:
    std::optional<std::string> saved_;
};

struct Shown {
    QString folder;
    QString fileName;
};

class FileDialogFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<KestrelmondeApp>();
        app->SetDocumentTemplate(std::make_unique<KestrelmondeDocTemplate>());
        app->SetRegisterFileTypes(false);
        app->Hooks().checkForNewVersion = [] { return false; };
    }
    void TearDown() override {
        if (app)
            app->ExitInstance(0);
        app.reset();
    }
    void Start(const QString& file = {}) {
        QStringList arguments{"kestrelmonde"};
        if (!file.isEmpty())
            arguments.push_back(file);
        ASSERT_TRUE(app->InitInstance(arguments));
    }

    // Runs a command and cancels the file dialog it shows (answering the
    // project-type dialog of New first), noting where the dialog started.
    Shown DialogOf(int command, bool answerProjectType = false) {
        Shown shown;
        ModalDriver driver;
        if (answerProjectType) {
            driver.Then([](QWidget* modal) {
                if (auto* types = modal->findChild<QComboBox*>())
                    types->setCurrentIndex(0);
                qobject_cast<QDialog*>(modal)->accept();
            });
        }
        driver.Then([&shown](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                shown.folder = dialog->directory().absolutePath();
                if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    shown.fileName = edit->text();
            }
            qobject_cast<QDialog*>(modal)->reject();
        });
        if (answerProjectType)
            app->Router().Execute(cmd::FileNew);
        app->Router().Execute(command);
        EXPECT_TRUE(driver.Done());
        return shown;
    }

    PrivateUserFolders folders;
    PrivateHome home{folders.Path("home")};
    std::unique_ptr<KestrelmondeApp> app;
};

TEST_F(FileDialogFoldersTest, WithoutADocumentsFolderTheDialogsStartAtHome) {
    Start();
    const QString home = QDir(folders.Path("home")).absolutePath();
    const Shown open = DialogOf(cmd::FileOpen);
    EXPECT_EQ(open.folder, home);
    EXPECT_EQ(open.fileName, "");
    const Shown save = DialogOf(cmd::FileSaveAs, true);
    EXPECT_EQ(save.folder, home);
    EXPECT_NE(save.fileName, "Documents");
}

TEST_F(FileDialogFoldersTest, TheDocumentsFolderThenTheLastFilesFolder) {
    const QString documents = folders.Path("home/Documents");
    ASSERT_TRUE(QDir().mkpath(documents));
    Start();
    EXPECT_EQ(DialogOf(cmd::FileOpen).folder, documents);
    EXPECT_EQ(DialogOf(cmd::FileSaveAs, true).folder, documents);

    // A file opened elsewhere: both dialogs start beside it, Save As of a
    // new document too.
    const QString elsewhere = folders.Path("plans");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString file = elsewhere + "/plan.kstt";
    ASSERT_TRUE(QFile::copy(QStringLiteral(KM_FIXTURES_DIR "/xml/timegrid-xp.kstt"), file));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_NE(app->Documents().OpenDocumentFile(file.toStdU16String()), nullptr);
    EXPECT_EQ(DialogOf(cmd::FileOpen).folder, elsewhere);
    EXPECT_EQ(DialogOf(cmd::FileSaveAs, true).folder, elsewhere);
}

TEST_F(FileDialogFoldersTest, AFolderGoneSinceIsPassedOver) {
    const QString gone = folders.Path("gone");
    ASSERT_TRUE(QDir().mkpath(gone));
    const QString file = gone + "/plan.kstt";
    ASSERT_TRUE(QFile::copy(QStringLiteral(KM_FIXTURES_DIR "/xml/timegrid-xp.kstt"), file));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Start(file);
    app->Documents().CloseAllDocuments();
    ASSERT_TRUE(QDir(gone).removeRecursively());
    const Shown open = DialogOf(cmd::FileOpen);
    EXPECT_EQ(open.folder, QDir(folders.Path("home")).absolutePath());
    EXPECT_EQ(open.fileName, "");
}

}  // namespace
}  // namespace km::test
