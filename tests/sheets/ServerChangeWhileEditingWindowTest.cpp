// Another user stores a change on the server while the user's page holds
// edits he has not applied: the watcher leaves the page alone, and its
// question comes once the edits are applied; Yes merges and keeps them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <csignal>
#include <memory>
#include <stop_token>

#include "TaskSheetFixture.h"
#include "core/GuidText.h"
#include "core/Options.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/xml/XMLSerializer.h"
#include "platform/ScriptedPrompt.h"
#include "server/dialogs/ListBoxEx.h"
#include "server/dialogs/OpenFromServerDlg.h"
#include "server/peer/LoopbackHttpServer.h"
#include "server/peer/ProjectServiceFake.h"
#include "sheets/BaseSheet.h"
#include "sheets/PropertySheets.h"
#include "sheets/TaskGeneralPage.h"
#include "sheets/TaskPropSheet.h"
#include "shell/application/KestrelmondeApp.h"
#include "shell/application/ServerWatcher.h"
#include "shell/common/CommandIds.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/frame/CommandRouter.h"
#include "shell/frame/KestrelmondeDocTemplate.h"
#include "shell/frame/MainFrame.h"
#include "shell/tree/TreeView.h"
#include "shell/view/KestrelmondeView.h"
#include "support/ModalDriver.h"
#include "support/PrivateUserFolders.h"

namespace km::test {

namespace {

// A window test of the server watcher against a fake project service behind a loopback HTTP
// server. SetUp stores the XP fixture project as anna, starts the app with its server hooks and
// opens that project through the Open From Server dialog. BertAddsAStory then stores a newer
// revision as bert straight into the fake service. WatcherPass runs one watcher pass on the test's
// thread and pumps events, so any question it raises reaches the scripted prompt. The test holds
// an edit pending on the first task's page and checks when, and how often, the watcher asks.
class ServerChangeWhileEditingWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Ignore SIGPIPE so that writing to a loopback connection the peer has closed returns an
        // error instead of ending the process.
        std::signal(SIGPIPE, SIG_IGN);
        service.StampRevisions(true);
        service.AddUser("anna", "secret1");
        service.AddUser("bert", "secret2");
        ASSERT_TRUE(folders.WriteServerOptions(server.Url()));

        Project project;
        XMLSerializerPtr serializer = XMLSerializer::NewDocument(&project);
        ASSERT_TRUE(serializer->LoadFile(KM_FIXTURES_DIR "/xml/timegrid-xp.kstt", nullptr).ok);
        project.serverDocumentName = project.name;
        project.user = {"anna", "bert"};
        std::vector<uint8_t> form;
        ASSERT_TRUE(serializer->Compress(form));
        ASSERT_GT(service.StoreAs("anna", form), 0);
        // The project's GUID as text is the key of the stored document in service.Documents(),
        // used to read it back for Bert and to compare revisions.
        key = GuidToString(project.id);

        app = std::make_unique<KestrelmondeApp>();
        app->SetDocumentTemplate(std::make_unique<KestrelmondeDocTemplate>());
        app->SetRegisterFileTypes(false);
        app->Hooks().checkForNewVersion = [] { return false; };
        app->InstallServerHooks();
        // The passes are the test's own.
        app->watcherTiming = {std::chrono::hours(24), std::chrono::milliseconds(50), std::chrono::hours(24)};
        InstallPropertySheets();
        prompt = std::make_unique<ScriptedPrompt>();
        ASSERT_TRUE(app->InitInstance({"kestrelmonde"}));
        // Anna's password, as given to AddUser above, must be set before the open command, which
        // talks to the server as her.
        app->GetOptions()->SetUserPassword("secret1", false);
        ModalDriver driver;
        // Answers the dialog the open command shows modally: it picks the first listed document
        // and confirms. Any other modal is left untouched.
        driver.Then([](QWidget* modal) {
            if (auto* dialog = qobject_cast<OpenFromServerDlg*>(modal)) {
                dialog->DocumentList()->setCurrentRow(0);
                dialog->OnOkClicked();
            }
        });
        ASSERT_TRUE(app->Router().Execute(cmd::OpenFromServer));
        ASSERT_NE(Doc(), nullptr);
        // The main frame is made active and the test waits for it, so that focus and key input
        // during the edits reach its widgets.
        app->GetMainFrame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app->GetMainFrame()));
        Idle();
    }
    void TearDown() override {
        server.Stop();
        prompt.reset();
        if (app)
            app->ExitInstance(0);
        app.reset();
        KestrelmondeView::SetSheetFactory(nullptr);
    }

    // Ten rounds, so that events posted while earlier events are handled also run before the
    // checks.
    static void Idle() {
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
    }
    KestrelmondeDoc* Doc() const { return dynamic_cast<KestrelmondeDoc*>(app->Documents().ActiveDocument()); }
    Task& Form() const { return *Doc()->GetProject().iterations.at(0)->stories.at(0)->tasks.at(0); }
    TaskPropSheet* Sheet() const { return dynamic_cast<TaskPropSheet*>(ViewOf(*Doc())->GetSheet()); }

    // Bert adds a story and stores the project.
    void BertAddsAStory() {
        Project project;
        XMLSerializerPtr serializer = XMLSerializer::NewDocument(&project);
        ASSERT_TRUE(serializer->Decompress(service.Documents().at(key).bytes).ok);
        project.iterations.at(0)->AddStory("B-1")->name = "Bert's story";
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(serializer->Compress(bytes));
        ASSERT_GT(service.StoreAs("bert", bytes), 0);
    }
    bool HasBertsStory() const {
        for (const auto& story : Doc()->GetProject().iterations.at(0)->stories)
            if (story->name == "Bert's story")
                return true;
        return false;
    }
    void WatcherPass() {
        std::stop_source stop;
        // The stop source is never stopped, so the pass runs to its end. The callback raises the
        // same flag the app uses for a server change.
        RunWatcherPass(stop.get_token(), app->Watched(), [this] { app->SetServerChangesFlag(); });
        Idle();
    }

    PrivateUserFolders folders;
    ProjectServiceFake service;
    LoopbackHttpServer server{service.Handler()};
    std::unique_ptr<KestrelmondeApp> app;
    std::unique_ptr<ScriptedPrompt> prompt;
    std::string key;
};

}  // namespace

TEST_F(ServerChangeWhileEditingWindowTest, TheQuestionHeldBackByAPendingEditComesOnceItIsApplied) {
    TreeViewOf(*Doc())->SelectNode(TreeViewOf(*Doc())->NodeOf(&Form()));
    ASSERT_NE(Sheet(), nullptr);
    Sheet()->GeneralPage()->EstimateEdit()->setText("20");
    // Grid cell row 4, column 4 holds the task's day at index 3, as the checks after apply and
    // after the merge show.
    TypeIntoGridCell(*Sheet()->GeneralPage()->Grid(), 4, 4, "9");
    ASSERT_TRUE(ViewOf(*Doc())->IsActivePageModified());

    BertAddsAStory();
    WatcherPass();
    // While the page holds unapplied edits, the pass asks nothing and merges nothing.
    EXPECT_TRUE(prompt->shown.empty()) << prompt->Text(0);
    EXPECT_FALSE(HasBertsStory());

    Sheet()->PressApply();
    Idle();
    ASSERT_FALSE(ViewOf(*Doc())->IsActivePageModified());
    EXPECT_EQ(Form().days.at(3).done, 9.0f);
    ASSERT_TRUE(prompt->shown.empty()) << prompt->Text(0);

    // The watcher sees the same revision again: the question held back
    // comes now.
    prompt->Answer(PromptAnswer::Yes);
    WatcherPass();
    ASSERT_EQ(prompt->shown.size(), 1u);
    EXPECT_NE(prompt->Text(0).find("'bert'"), std::string::npos) << prompt->Text(0);
    EXPECT_TRUE(HasBertsStory());
    // After the merge the document carries Bert's revision and keeps the applied edits, and it is
    // still modified because those edits are not yet stored.
    EXPECT_EQ(Doc()->GetProject().serverTimestamp, service.Documents().at(key).revision);
    EXPECT_EQ(Form().estimation, 20.0f);
    EXPECT_EQ(Form().days.at(3).done, 9.0f);
    EXPECT_TRUE(Doc()->IsModified());
    ASSERT_NE(Sheet(), nullptr);
    EXPECT_EQ(Sheet()->GeneralPage()->Grid()->GetItemText(4, 4), u"9");

    // Asked once: the next pass is silent.
    WatcherPass();
    EXPECT_EQ(prompt->shown.size(), 1u);
}

}  // namespace km::test
