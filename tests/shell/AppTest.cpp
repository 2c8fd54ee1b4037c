// The application object started and stopped as the executable does it,
// with the user's folders pointed into a temporary folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTimer>

#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "ShellTestSupport.h"
#include "core/FormattedMessage.h"
#include "core/GuidText.h"
#include "core/GzipStream.h"
#include "core/TranslationBounds.h"
#include "core/Translator.h"
#include "platform/ScriptedPrompt.h"
#include "shell/application/KestrelmondeApp.h"
#include "shell/common/CommandIds.h"
#include "shell/common/RecentFileList.h"
#include "shell/document/DocumentManager.h"
#include "shell/frame/CommandRouter.h"
#include "shell/frame/MainFrame.h"

namespace km::test {
namespace {

// Runs a local event loop for ms milliseconds so queued events, timers and idle handling get their
// turn, then returns.
void Settle(int ms = 50) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The stub template records every document it creates. The hooks replace the server watcher with a
// loop that only waits for its stop request, and replace the version check with a counter. Both
// flags are atomic because the background tasks set them while the test thread reads them.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto docTemplate = std::make_unique<StubTemplate>();
        stubTemplate = docTemplate.get();
        app = std::make_unique<KestrelmondeApp>();
        app->SetDocumentTemplate(std::move(docTemplate));
        app->SetRegisterFileTypes(false);
        app->Hooks().watchServerDocuments = [this](std::stop_token stop) {
            watcherStarted = true;
            while (!stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        // The comma expression counts the check and then reports that no new version exists.
        app->Hooks().checkForNewVersion = [this] { return ++versionChecks, false; };
    }
    void TearDown() override {
        if (app)
            app->ExitInstance(0);
        app.reset();
    }
    void WriteOptions(const char* attributes) {
        const QString folder = folders.Path("xdg_data_home/Kestrelmonde");
        QDir().mkpath(folder);
        QFile file(folder + "/options.xml");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("<?xml version=\"1.0\"?>\n<kestrelmonde><options ") + attributes +
                   "/></kestrelmonde>\n");
    }

    PrivateUserFolders folders;
    std::unique_ptr<KestrelmondeApp> app;
    StubTemplate* stubTemplate = nullptr;
    std::atomic<bool> watcherStarted{false};
    std::atomic<int> versionChecks{0};
};

TEST_F(AppTest, StartsWithoutDocumentAndStopsItsTasks) {
    ASSERT_TRUE(app->InitInstance({"kestrelmonde"}));
    EXPECT_TRUE(app->Documents().Documents().empty());
    EXPECT_TRUE(stubTemplate->created.empty());
    ASSERT_NE(app->GetMainFrame(), nullptr);
    EXPECT_TRUE(app->GetMainFrame()->isVisible());
    EXPECT_EQ(app->GetMainFrame()->windowTitle(), "Kestrelmonde 6.50");
    // The two background tasks are the watcher and the version check.
    EXPECT_EQ(app->BackgroundTaskCount(), 2u);
    // Waiting until the watcher has run makes the later watcherStarted check meaningful instead of
    // racing with the task's start.
    while (!watcherStarted)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // ExitInstance returns the code it was given and stops both tasks before it returns, so the
    // count is 0 right after the call.
    EXPECT_EQ(app->ExitInstance(7), 7);
    EXPECT_TRUE(app->IsStopping());
    EXPECT_EQ(app->BackgroundTaskCount(), 0u);
    EXPECT_EQ(versionChecks, 1);
    app.reset();
}

TEST_F(AppTest, AnIdleApplicationRunsNoIdleTest) {
    ASSERT_TRUE(app->InitInstance({"kestrelmonde"}));
    Settle(300);
    // After 300 ms without a raised flag, the idle test has not run once. Raising the new-version
    // flag makes it run exactly once.
    EXPECT_EQ(app->IdleTestRuns(), 0);  // nothing polls
    app->SetNewVersionFlag();
    Settle();
    EXPECT_EQ(app->IdleTestRuns(), 1);
}

TEST_F(AppTest, OpensTheFileNamedOnTheCommandLine) {
    ASSERT_TRUE(app->InitInstance({"kestrelmonde", "/tmp/named.kstz"}));
    ASSERT_EQ(stubTemplate->created.size(), 1u);
    EXPECT_EQ(stubTemplate->created[0]->openedPaths, std::vector<std::u16string>{u"/tmp/named.kstz"});
    // [*] is Qt's placeholder for the modified marker in a window title.
    EXPECT_EQ(app->GetMainFrame()->windowTitle(), "Kestrelmonde 6.50 - named.kstz[*]");
    EXPECT_EQ((*app->GetRecentFileList())[0], u"/tmp/named.kstz");
}

TEST_F(AppTest, FailedOpenOfTheNamedFileKeepsTheWindowOpen) {
    stubTemplate->openResult = false;
    ASSERT_TRUE(app->InitInstance({"kestrelmonde", "/tmp/broken.kstz"}));
    EXPECT_TRUE(app->Documents().Documents().empty());
    EXPECT_TRUE(app->GetMainFrame()->isVisible());
    EXPECT_EQ(app->GetMainFrame()->windowTitle(), "Kestrelmonde 6.50");
    // A failed open still starts both background tasks.
    EXPECT_EQ(app->BackgroundTaskCount(), 2u);
}

TEST_F(AppTest, DisabledVersionCheckStartsOnlyTheWatcher) {
    // Upper-case TRUE must disable the check as well.
    WriteOptions("DisableNewVersionCheck=\"TRUE\"");
    ASSERT_TRUE(app->InitInstance({"kestrelmonde"}));
    EXPECT_EQ(app->BackgroundTaskCount(), 1u);
    app->ExitInstance(0);
    EXPECT_EQ(versionChecks, 0);
    EXPECT_TRUE(watcherStarted);
}

TEST_F(AppTest, FlagsFromTasksReachTheIdleTestOnceAndWaitForModalDialogs) {
    int dialogs = 0, merges = 0;
    app->Hooks().showNewVersionDialog = [&] { ++dialogs; };
    app->Hooks().handleServerChanges = [&] { return ++merges, true; };
    ASSERT_TRUE(app->InitInstance({"kestrelmonde"}));

    // The flags are raised from another thread, as the background tasks raise them. The next idle
    // pass handles each one once, and a second Settle does not repeat them.
    std::thread([&] {
        app->SetNewVersionFlag();
        app->SetServerChangesFlag();
    }).join();
    Settle();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(merges, 1);
    Settle();
    EXPECT_EQ(dialogs, 1);

    QDialog modal(app->GetMainFrame());
    modal.setModal(true);
    modal.show();
    Settle();
    // While a modal dialog is shown, the raised flag waits. It is handled only after the dialog
    // hides, so merges goes from 1 to 2 at that point.
    std::thread([&] { app->SetServerChangesFlag(); }).join();
    Settle();
    EXPECT_EQ(merges, 1);
    modal.hide();
    Settle();
    EXPECT_EQ(merges, 2);
}

TEST_F(AppTest, RecentEntryThatFailsToOpenIsRemoved) {
    ASSERT_TRUE(app->InitInstance({"kestrelmonde"}));
    RecentFileList& recent = *app->GetRecentFileList();
    recent.Add(u"/tmp/gone.kstz");
    recent.Add(u"/tmp/kept.kstz");
    const Guid guid = StringToGuid("{11111111-2222-3333-4444-555555555555}");
    // Newest entries go first: index 0 is Remote, 1 is kept.kstz and 2 is gone.kstz, so the fourth
    // item is empty and disabled.
    recent.AddServerDocument(u"Remote", guid);
    std::vector<std::pair<Guid, std::u16string>> serverOpens;
    app->Hooks().openServerDocument = [&](const Guid& g, const std::u16string& name) {
        serverOpens.emplace_back(g, name);
        return false;
    };
    app->Router().UpdateAll();
    EXPECT_TRUE(app->Router().Action(cmd::FileMruFirst)->isEnabled());
    EXPECT_FALSE(app->Router().Action(cmd::FileMruFirst + 3)->isEnabled());

    // The open hook reports failure, so the server entry is removed and kept.kstz moves to the
    // top.
    app->Router().Execute(cmd::FileMruFirst);  // the server entry
    ASSERT_EQ(serverOpens.size(), 1u);
    EXPECT_EQ(serverOpens[0].first, guid);
    EXPECT_EQ(serverOpens[0].second, u"Remote");
    EXPECT_EQ(recent[0], u"/tmp/kept.kstz");

    stubTemplate->openResult = false;
    // gone.kstz, now second, fails to open and is removed, which leaves the second slot empty.
    app->Router().Execute(cmd::FileMruFirst + 1);
    EXPECT_EQ(recent[0], u"/tmp/kept.kstz");
    EXPECT_TRUE(recent[1].empty());

    stubTemplate->openResult = true;
    // A successful open keeps the entry at the top and adds one document.
    app->Router().Execute(cmd::FileMruFirst);
    EXPECT_EQ(app->Documents().Documents().size(), 1u);
    EXPECT_EQ(recent[0], u"/tmp/kept.kstz");
}

TEST_F(AppTest, ExitWritesTheRecentListAndWindowState) {
    ASSERT_TRUE(app->InitInstance({"kestrelmonde", "/tmp/written.kstt"}));
    app->ExitInstance(0);
    app.reset();
    // Profile.ini is written under the config folder when the application exits.
    QSettings ini(folders.Path("xdg_config_home/Kestrelmonde/Profile.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value("Recent File List/File1").toString(), "/tmp/written.kstt");
    // The Guid1 key is written even for a local file.
    EXPECT_TRUE(ini.contains("Recent File List/Guid1"));
    EXPECT_FALSE(ini.value("Settings/WindowGeometry").toString().isEmpty());
}

TEST_F(AppTest, SettingsThatCannotBeKeptNeverStopTheStart) {
    // A file where the data folder should be: the settings cannot be kept.
    const QString folder = folders.Path("xdg_data_home/Kestrelmonde");
    // A plain file where the data folder should be makes that folder impossible to create.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    {
        ScriptedPrompt prompt;
        EXPECT_TRUE(app->InitInstance({"kestrelmonde"}));
        ASSERT_EQ(prompt.shown.size(), 1u);
        EXPECT_EQ(prompt.Text(0),
                  "The settings cannot be kept: the folder '" + folder.toStdString() +
                      "' cannot be written.\nChanges to the settings last until the program ends.");
    }
    app->ExitInstance(0);
    app.reset();
    // The blocker is removed so the second case can create the real folder.
    QFile::remove(folder);

    // A named pipe by the options file's name: the start neither waits for
    // a writer nor replaces it, and says so once.
    QDir().mkpath(folder);
    const std::string pipe = folder.toStdString() + "/options.xml";
    // A named pipe with mode 0600. Opening it for reading would block until a writer came, so a
    // start that returns at all shows it was not read that way.
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    app = std::make_unique<KestrelmondeApp>();
    app->SetDocumentTemplate(std::make_unique<StubTemplate>());
    app->SetRegisterFileTypes(false);
    {
        ScriptedPrompt prompt;
        EXPECT_TRUE(app->InitInstance({"kestrelmonde"}));
        ASSERT_EQ(prompt.shown.size(), 1u);
        EXPECT_EQ(prompt.Text(0), "The settings file '" + pipe +
                                      "' is a named pipe, not a file.\nThe program starts with its default "
                                      "settings and leaves '" +
                                      pipe +
                                      "' as it is; changes to the settings last until the program ends.");
    }
    app->ExitInstance(0);
    app.reset();
    struct stat info {};
    // lstat does not follow links, so the check sees that the pipe itself is still there and was
    // not replaced.
    ASSERT_EQ(0, ::lstat(pipe.c_str(), &info));
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Each unreadable options file must be renamed to options.xml.broken with its bytes unchanged.
// Defaults are then written in its place, and exactly one message says so.
TEST_F(AppTest, AnOptionsFileThatGivesNoSettingsIsKeptAsideAndTheStartGoesOn) {
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"cut",
         "<?xml version=\"1.0\"?>\n<kestrelmonde><options WebServiceURL=\"https://pm.example/s\" Lang"},
        {"binary", QByteArray("\x1F\x8B\x00\xFF\x00garbage\x01\x02", 14)},
        {"empty", ""},
        {"wrong root", "<settings><options WebServiceURL=\"https://pm.example/s\"/></settings>"},
        {"deeply nested", "<kestrelmonde>" + QByteArray("<a>").repeated(100000) + "<options/>"},
    };
    const QString folder = folders.Path("xdg_data_home/Kestrelmonde");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the folder keeps the previous case's .broken file out of the way; with it
        // present, a later file is kept under a different name.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QFile file(folder + "/options.xml");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        if (!app) {
            app = std::make_unique<KestrelmondeApp>();
            app->SetDocumentTemplate(std::make_unique<StubTemplate>());
            app->SetRegisterFileTypes(false);
        }
        ScriptedPrompt prompt;  // after the application, which installs its own
        ASSERT_TRUE(app->InitInstance({"kestrelmonde"}));
        ASSERT_EQ(prompt.shown.size(), 1u);
        const std::string path = folder.toStdString() + "/options.xml";
        EXPECT_EQ(prompt.Text(0), "The settings could not be read from '" + path +
                                      "' and were reset to their defaults.\nThe file was kept as '" + path +
                                      ".broken'.");
        QFile kept(folder + "/options.xml.broken");
        // The .broken file must hold exactly the bytes that were written, including the empty
        // case.
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.bytes);
        // The defaults are written in its place, readable at the next start.
        QFile written(folder + "/options.xml");
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().contains("<options"));
        app->ExitInstance(0);
        app.reset();
    }
}

// Each file holds its own name as text, which is no valid options file, so reading a file's
// content shows which file it was. The new broken file goes to a name starting
// options.xml.broken-, and the existing .broken file stays untouched.
TEST_F(AppTest, ASecondBrokenOptionsFileIsKeptUnderADatedName) {
    const QString folder = folders.Path("xdg_data_home/Kestrelmonde");
    QDir().mkpath(folder);
    for (const char* name : {"/options.xml.broken", "/options.xml"}) {
        QFile file(folder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name);
    }
    ScriptedPrompt prompt;
    ASSERT_TRUE(app->InitInstance({"kestrelmonde"}));
    const QStringList kept = QDir(folder).entryList({"options.xml.broken-*"});
    ASSERT_EQ(kept.size(), 1);
    QFile dated(folder + "/" + kept[0]);
    ASSERT_TRUE(dated.open(QIODevice::ReadOnly));
    EXPECT_EQ(dated.readAll(), "/options.xml");
    QFile first(folder + "/options.xml.broken");
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), "/options.xml.broken");
}

// The user's language file can hold anything: the program starts all the
// same, without a word, and a message the file cannot translate within its
// bounds is shown in English; a sound file translates it.
TEST_F(AppTest, AHostileLanguageFileLeavesTheMessagesInEnglish) {
    // Builds a language file with one translation of the Cannot open file message.
    const auto languageFile = [](const std::string& translated) {
        return "<?xml version=\"1.0\"?>\n<kestrelmonde><messages><message context=\"MessageBox\">"
               "<original>Cannot open file '%1%'</original><translated>" +
               translated + "</translated></message></messages></kestrelmonde>\n";
    };
    std::string twice;
    // Compresses the file twice. The input is copied first because it is the same string that
    // receives the output.
    ASSERT_TRUE(DeflateGzip(languageFile("Datei '%1%' kaputt"), twice) &&
                DeflateGzip(std::string(twice), twice));
    // Every case shows the English text except Sound. Wide and Precise carry huge width and
    // precision directives, Long is one character over kMaxTranslationChars, Huge is padded with
    // kMaxLanguageFileBytes spaces, and Cut stops after 90 bytes.
    const struct Case {
        const char* language;
        std::string bytes;
        std::u16string shown = u"Cannot open file 'plan.kstt'";
    } cases[] = {
        {"Sound", languageFile("Datei '%1%' kaputt"), u"Datei 'plan.kstt' kaputt"},
        {"Wide", languageFile("%2000000000s")},
        {"Precise", languageFile("%|1$.999999999s|")},
        {"Long", languageFile(std::string(kMaxTranslationChars + 1, 'x'))},
        {"Huge", languageFile("Datei '%1%' kaputt") + std::string(kMaxLanguageFileBytes, ' ')},
        {"Twice", twice},
        {"Cut", languageFile("Datei '%1%' kaputt").substr(0, 90)},
        {"Binary", std::string("\x7F"
                               "ELF\x02\x01\x01\0\0\xFF\xFE",
                               11)},
    };
    const QString languages = folders.Path("languages");
    QDir().mkpath(languages);
    Translator::SetLanguageDirectory(languages.toStdString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        QFile file(languages + "/" + c.language + ".xml");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes.data(), static_cast<qint64>(c.bytes.size()));
        file.close();
        WriteOptions(("Language=\"" + std::string(c.language) + "\"").c_str());
        // Makes the translator forget the loaded language, so the next start reads the file again.
        Translator::ResetForTests();  // as a new process starts
        if (!app) {
            app = std::make_unique<KestrelmondeApp>();
            app->SetDocumentTemplate(std::make_unique<StubTemplate>());
            app->SetRegisterFileTypes(false);
        }
        ScriptedPrompt prompt;
        ASSERT_TRUE(app->InitInstance({"kestrelmonde"}));
        EXPECT_TRUE(app->GetMainFrame()->isVisible());
        // No message at all: a hostile language file is dropped without a word.
        EXPECT_TRUE(prompt.shown.empty());
        EXPECT_EQ(FormatTranslatedMessage("MessageBox", "Cannot open file '%1%'", u"plan.kstt"), c.shown);
        app->ExitInstance(0);
        app.reset();
    }
    // Puts the language directory and translator back so later tests start untranslated.
    Translator::SetLanguageDirectory({});
    Translator::ResetForTests();
}

TEST_F(AppTest, SecondStartHandsItsFileToTheRunningInstance) {
    ASSERT_TRUE(app->InitInstance({"kestrelmonde"}));
    QProcess second;
    QEventLoop loop;
    // The loop ends when the second process finishes, or after 20 seconds so a hanging process
    // cannot stall the test.
    QObject::connect(&second, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    second.start(QStringLiteral(KM_APP_PATH), {QStringLiteral("/tmp/handed over.kstz")});
    loop.exec();
    ASSERT_EQ(second.state(), QProcess::NotRunning) << "the second start did not end";
    // Exit code 0 means the second start handed the path over and ended instead of opening its own
    // window.
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    Settle();
    ASSERT_EQ(stubTemplate->created.size(), 1u);
    // The path arrives whole, space included.
    EXPECT_EQ(stubTemplate->created[0]->openedPaths, std::vector<std::u16string>{u"/tmp/handed over.kstz"});
}

TEST_F(AppTest, RequestsWhileAModalDialogIsOpenAreDropped) {
    ASSERT_TRUE(app->InitInstance({"kestrelmonde"}));
    MainFrame* frame = app->GetMainFrame();
    QDialog modal(frame);
    modal.setModal(true);
    modal.show();
    // Sent while a modal dialog is open, the request is dropped, not queued: nothing opens even
    // after the dialog hides.
    frame->OnExecute(MainFrame::MakeOpenCommand("/tmp/while-modal.kstz"));
    EXPECT_TRUE(stubTemplate->created.empty());
    modal.hide();

    // Cut to 519 characters, the request no longer names a file.
    frame->OnExecute(MainFrame::MakeOpenCommand("/tmp/" + QString(600, 'x')));
    // A name that is only partly kept names no file, so nothing opens.
    EXPECT_TRUE(stubTemplate->created.empty());
    // A request of normal length afterwards opens its file, so the frame still accepts commands.
    frame->OnExecute(MainFrame::MakeOpenCommand("/tmp/fine.kstz"));
    ASSERT_EQ(stubTemplate->created.size(), 1u);
}

}  // namespace
}  // namespace km::test
