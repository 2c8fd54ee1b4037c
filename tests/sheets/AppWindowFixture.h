#pragma once
// The whole application with its real main window, started on a copy of a
// project file as a user starts it, with its sheets installed and the
// user's messages answered by a script.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>

#include <memory>

#include "platform/ProjectFileLock.h"
#include "platform/ScriptedPrompt.h"
#include "sheets/BaseSheet.h"
#include "sheets/PropertySheets.h"
#include "shell/application/KestrelmondeApp.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/frame/CommandRouter.h"
#include "shell/frame/KestrelmondeDocTemplate.h"
#include "shell/frame/MainFrame.h"
#include "shell/tree/TreeView.h"
#include "shell/view/KestrelmondeView.h"
#include "support/PrivateUserFolders.h"

namespace km::test {

class AppWindowFixture {
protected:
    // `fixture` names a file of tests/fixtures/xml.
    void Start(const char* fixture) {
        ProjectFileLock::retries = 3;
        ProjectFileLock::retryDelayMs = 1;
        path = folders.Path("project.kstt");
        const QString source = QStringLiteral(KM_FIXTURES_DIR "/xml/") + QLatin1String(fixture);
        ASSERT_TRUE(QFile::copy(source, path));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        original = ReadAll(path);
        app = std::make_unique<KestrelmondeApp>();
        app->SetDocumentTemplate(std::make_unique<KestrelmondeDocTemplate>());
        app->SetRegisterFileTypes(false);
        app->Hooks().checkForNewVersion = [] { return false; };
        InstallPropertySheets();
        prompt = std::make_unique<ScriptedPrompt>();
        ASSERT_TRUE(app->InitInstance({"kestrelmonde", path}));
        Idle();
    }
    // The same with the main window active, as the keyboard needs it.
    void StartActive(const char* fixture) {
        Start(fixture);
        if (::testing::Test::HasFatalFailure())
            return;
        Frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    }
    void Stop() {
        prompt.reset();
        if (app)
            app->ExitInstance(0);
        app.reset();
        KestrelmondeView::SetSheetFactory(nullptr);
        ProjectFileLock::retries = 50;
        ProjectFileLock::retryDelayMs = 100;
    }

    // Lets the scheduled updates of the buttons and commands run, and
    // nothing else: no input event goes by. A loaded machine can hold the
    // event loop past the update's delay, so it waits for the pass itself.
    void Settle() const {
        QTest::qWait(150);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !app->Router().UpdatePending(); }, 10000));
    }

    static void Idle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    static QByteArray ReadAll(const QString& file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    KestrelmondeDoc& Document() const {
        return *dynamic_cast<KestrelmondeDoc*>(app->Documents().ActiveDocument());
    }
    TreeView& Tree() const { return *TreeViewOf(Document()); }
    BaseSheet* Sheet() const { return dynamic_cast<BaseSheet*>(ViewOf(Document())->GetSheet()); }
    MainFrame& Frame() const { return *app->GetMainFrame(); }

    PrivateUserFolders folders;
    QString path;
    QByteArray original;
    std::unique_ptr<KestrelmondeApp> app;
    std::unique_ptr<ScriptedPrompt> prompt;
};

}  // namespace km::test
