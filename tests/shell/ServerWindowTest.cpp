// Server documents in the real main window against the project service on
// loopback: open, save, merges with another user's revisions, Save On
// Server As, and the watcher's question.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <csignal>

#include "ShellTestSupport.h"
#include "core/GuidText.h"
#include "core/Options.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/binary/BinaryProjectFormat.h"
#include "platform/ScriptedPrompt.h"
#include "server/ServerCalls.h"
#include "server/dialogs/ListBoxEx.h"
#include "server/dialogs/OpenFromServerDlg.h"
#include "server/dialogs/RenameServerDocumentDlg.h"
#include "server/peer/LoopbackHttpServer.h"
#include "server/peer/ProjectServiceFake.h"
#include "shell/CommandIds.h"
#include "shell/CommandRouter.h"
#include "shell/DocumentManager.h"
#include "shell/KestrelmondeApp.h"
#include "shell/KestrelmondeDoc.h"
#include "shell/KestrelmondeDocTemplate.h"
#include "shell/KestrelmondeView.h"
#include "shell/MainFrame.h"
#include "shell/RecentFileList.h"
#include "shell/TreeView.h"
#include "support/ModalDriver.h"

namespace km::test {
namespace {

// A sheet whose active page the test marks as being edited.
class EditedSheet : public QWidget, public ViewSheet {
public:
    static inline bool modified = false;
    QWidget* Widget() override { return this; }
    void Layout() override {}
    bool IsActivePageValid() const override { return true; }
    bool IsActivePageModified() const override { return modified; }
    bool AnyPageIsNew() const override { return false; }
    void PressApply() override {}
    void PressUndo() override {}
    int ActivePageIndex() const override { return 0; }
    void ShowPage(int) override {}
    bool ActivePageCanExport() const override { return false; }
    void ExportActivePage(int) override {}
};

class ServerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::signal(SIGPIPE, SIG_IGN);
        service.StampRevisions(true);
        service.AddUser("anna", "secret1");
        service.AddUser("bert", "secret2");
        const QString folder = folders.Path("xdg_data_home/Kestrelmonde");
        QDir().mkpath(folder);
        QFile file(folder + "/options.xml");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("<?xml version=\"1.0\"?>\n<kestrelmonde><options WebServiceURL=\"") +
                   QByteArray::fromStdString(server.Url()) +
                   "\" UserLogin=\"anna\" RememberPassword=\"true\" "
                   "DisableNewVersionCheck=\"true\"/></kestrelmonde>\n");
        file.close();

        app = std::make_unique<KestrelmondeApp>();
        app->SetDocumentTemplate(std::make_unique<KestrelmondeDocTemplate>());
        app->SetRegisterFileTypes(false);
        app->InstallServerHooks();
        app->watcherTiming = {std::chrono::milliseconds(100), std::chrono::milliseconds(10)};
        ASSERT_TRUE(app->InitInstance({"kestrelmonde"}));
        app->GetOptions()->SetUserPassword("secret1", false);
        // After the application, which installs its own.
        scripted = std::make_unique<ScriptedPrompt>();
    }
    void TearDown() override {
        // The service's connection threads use the XML library: they end
        // before the application's exit shuts the library down.
        server.Stop();
        KestrelmondeDoc::maxServerMerges = 5;
        KestrelmondeView::SetSheetFactory(nullptr);
        if (app)
            app->ExitInstance(0);
        scripted.reset();
        app.reset();
    }

    // The server form of a project as another client writes it.
    static std::vector<uint8_t> Form(Project& project) {
        XMLSerializerPtr serializer = XMLSerializer::NewDocument(&project);
        serializer->Write();
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(serializer->Compress(bytes));
        return bytes;
    }

    // Bert's project "Apollo", shared with anna.
    Guid StoreApollo() {
        Project project;
        project.id = NewGuid();
        project.name = "Apollo";
        project.serverDocumentName = "Apollo";
        project.type = 0;
        project.user = {"anna", "bert"};
        project.AddIteration("Iteration 1");
        service.StoreAs("bert", Form(project));
        return project.id;
    }

    // Bert loads the stored project, changes it and stores it again.
    void BertChanges(const Guid& id, const std::function<void(Project&)>& change) {
        const auto stored = service.Documents().at(GuidToString(id));
        Project project;
        XMLSerializerPtr serializer = XMLSerializer::NewDocument(&project);
        ASSERT_TRUE(serializer->Decompress(stored.bytes));
        int code = 0;
        ASSERT_TRUE(serializer->Read(code));
        change(project);
        serializer->Write();
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(serializer->Compress(bytes));
        service.StoreAs("bert", bytes);
    }

    std::unique_ptr<Project> StoredProject(const Guid& id) {
        auto project = std::make_unique<Project>();
        XMLSerializerPtr serializer = XMLSerializer::NewDocument(project.get());
        EXPECT_TRUE(serializer->Decompress(service.Documents().at(GuidToString(id)).bytes));
        int code = 0;
        EXPECT_TRUE(serializer->Read(code));
        return project;
    }

    QAction* Command(int id) {
        app->Router().UpdateAll();
        return app->Router().Action(id);
    }

    KestrelmondeDoc* Active() { return dynamic_cast<KestrelmondeDoc*>(app->Documents().ActiveDocument()); }

    // Opens the first listed document through the ribbon's command.
    KestrelmondeDoc* OpenFirstFromServer() {
        ModalDriver driver;
        driver.Then([](QWidget* modal) {
            auto* dialog = qobject_cast<OpenFromServerDlg*>(modal);
            if (!dialog)
                return;
            dialog->DocumentList()->setCurrentRow(0);
            dialog->OnOkClicked();
        });
        EXPECT_TRUE(Command(cmd::OpenFromServer)->isEnabled());
        Command(cmd::OpenFromServer)->trigger();
        return Active();
    }

    static bool HasIteration(const Project& project, const std::string& name) {
        for (const auto& iteration : project.iterations)
            if (iteration->name == name)
                return true;
        return false;
    }

    PrivateUserFolders folders;
    ProjectServiceFake service;
    LoopbackHttpServer server{service.Handler()};
    std::unique_ptr<KestrelmondeApp> app;
    std::unique_ptr<ScriptedPrompt> scripted;
};

TEST_F(ServerWindowTest, OpenSaveAndMergeAnotherUsersRevision) {
    const Guid id = StoreApollo();
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), u"SERVER\\\\Apollo");
    EXPECT_EQ(doc->GetStorageKind(), StorageServer);
    EXPECT_TRUE(app->Watched().Contains(doc));
    EXPECT_EQ(app->GetRecentFileList()->GetEntryName(0), u"Apollo");

    // Opening it again activates the open one.
    OpenFirstFromServer();
    EXPECT_EQ(app->Documents().Documents().size(), 1u);

    // Bert adds an iteration meanwhile; anna renames the project and saves.
    BertChanges(id, [](Project& p) { p.AddIteration("Bert's sprint"); });
    doc->GetProject().name = "Apollo renamed";
    doc->SetModifiedFlag(true);
    ASSERT_TRUE(Command(cmd::FileSave)->isEnabled());
    Command(cmd::FileSave)->trigger();
    EXPECT_FALSE(doc->IsModified());
    const auto stored = StoredProject(id);
    EXPECT_EQ(stored->name, "Apollo renamed");
    EXPECT_TRUE(HasIteration(*stored, "Bert's sprint"));
    EXPECT_EQ(service.Documents().at(GuidToString(id)).lastAuthor, "anna");
    EXPECT_EQ(doc->GetProject().serverTimestamp, service.Documents().at(GuidToString(id)).revision);
    EXPECT_TRUE(scripted->shown.empty()) << scripted->Text(0);
}

// The recent list's entries of one server document, by its GUID.
std::vector<std::u16string> RecentNamesOf(const RecentFileList& recent, const Guid& id) {
    std::vector<std::u16string> names;
    for (int i = 0; i < recent.GetSize(); ++i)
        if (!recent[i].empty() && recent.GetEntryGuid(i) == id)
            names.push_back(recent.GetEntryName(i));
    return names;
}

TEST_F(ServerWindowTest, ARenamedDocumentGoesByItsNewNameInItsWindowAndTheRecentList) {
    const Guid id = StoreApollo();
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetTitle(), u"SERVER\\\\Apollo");

    // Renamed through the Open From Server dialog while it is open.
    ModalDriver driver;
    driver.Then([](QWidget* modal) {
        auto* dialog = qobject_cast<OpenFromServerDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->DocumentList()->setCurrentRow(0);
        // As the list's popup runs it: from the dialog's own loop.
        QMetaObject::invokeMethod(dialog, &OpenFromServerDlg::OnRename, Qt::QueuedConnection);
    });
    driver.Then([](QWidget* modal) {
        auto* rename = qobject_cast<RenameServerDocumentDlg*>(modal);
        ASSERT_NE(rename, nullptr);
        rename->findChild<QLineEdit*>(QStringLiteral("newName"))->setText(QStringLiteral("Zeus"));
        rename->RenameButton()->click();
    });
    driver.Then(ModalDriver::Reject());
    Command(cmd::OpenFromServer)->trigger();
    ASSERT_EQ(driver.Ran(), 3);
    ASSERT_EQ(service.Documents().at(GuidToString(id)).title, "Zeus");
    EXPECT_EQ(doc->GetTitle(), u"SERVER\\\\Zeus");
    EXPECT_EQ(app->Documents().FrameOf(doc)->windowTitle(), "SERVER\\\\Zeus[*]");
    EXPECT_TRUE(app->GetMainFrame()->windowTitle().contains("SERVER\\\\Zeus"));
    EXPECT_EQ(RecentNamesOf(*app->GetRecentFileList(), id), std::vector<std::u16string>{u"Zeus"});
    EXPECT_EQ(app->Watched().Copy().at(doc).name, "Zeus");

    // A save keeps the new name, in the window, the list and the server.
    doc->GetProject().name = "Apollo, edited";
    doc->SetModifiedFlag(true);
    Command(cmd::FileSave)->trigger();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), u"SERVER\\\\Zeus");
    EXPECT_EQ(RecentNamesOf(*app->GetRecentFileList(), id), std::vector<std::u16string>{u"Zeus"});
    EXPECT_EQ(StoredProject(id)->serverDocumentName, "Zeus");
    EXPECT_EQ(service.Documents().at(GuidToString(id)).title, "Zeus");
}

TEST_F(ServerWindowTest, ADocumentRenamedWhileClosedKeepsItsNewNameAfterASave) {
    const Guid id = StoreApollo();
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    Command(cmd::FileClose)->trigger();
    ASSERT_TRUE(app->Documents().Documents().empty());
    // Another client renames it; the stored project still names itself Apollo.
    ASSERT_EQ(ServerRenameProject(id, u"Zeus"), ServerResultOk);

    doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), u"SERVER\\\\Zeus");
    doc->GetProject().name = "Apollo, edited";
    doc->SetModifiedFlag(true);
    Command(cmd::FileSave)->trigger();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), u"SERVER\\\\Zeus");
    EXPECT_EQ(RecentNamesOf(*app->GetRecentFileList(), id), std::vector<std::u16string>{u"Zeus"});
    EXPECT_TRUE(scripted->shown.empty()) << scripted->Text(0);
}

TEST_F(ServerWindowTest, RecentListReopensAndNoAccessGivesUpAtOnce) {
    StoreApollo();
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(Command(cmd::FileClose)->isEnabled());
    Command(cmd::FileClose)->trigger();
    EXPECT_TRUE(app->Documents().Documents().empty());
    ASSERT_TRUE(Command(cmd::FileMruFirst)->isEnabled());
    Command(cmd::FileMruFirst)->trigger();
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->GetTitle(), u"SERVER\\\\Apollo");

    // Bert's own document: no settings can grant access, so none are offered.
    Project secret;
    secret.id = NewGuid();
    secret.serverDocumentName = "Secret";
    service.StoreAs("bert", Form(secret));
    ModalDriver driver;
    driver.Then(ModalDriver::Reject());
    EXPECT_FALSE(app->OpenServerDocument(secret.id, u"Secret"));
    EXPECT_EQ(driver.Ran(), 0);
    ASSERT_EQ(scripted->shown.size(), 1u);
    EXPECT_EQ(scripted->Text(0), "You do not have access to this project.");
    EXPECT_EQ(app->Documents().Documents().size(), 1u);
}

TEST_F(ServerWindowTest, AnOldFormDocumentAsksForConversionAtEverySave) {
    // Two documents stored by bert in the older binary form.
    const auto storeOld = [&](const std::string& name) {
        Project old;
        old.id = NewGuid();
        old.name = name;
        old.serverDocumentName = name;
        old.type = 0;
        old.user = {"anna", "bert"};
        old.AddIteration("Iteration 1");
        old.MarkAllSynchronized();
        service.StoreOldFormAs("bert", GuidToString(old.id), {"anna"}, [&](int64_t revision) {
            old.serverTimestamp = revision;
            std::vector<uint8_t> bytes;
            EXPECT_TRUE(WriteBinaryProject(old, bytes));
            return bytes;
        });
        return old.id;
    };
    const auto uploads = [&](const char* operation) {
        int n = 0;
        for (const HttpRequest& r : server.Requests())
            if (r.Header("SOAPAction").find(std::string("/") + operation + "\"") != std::string::npos)
                ++n;
        return n;
    };
    const auto edit = [](KestrelmondeDoc& doc, const char* name) {
        doc.GetProject().name = name;
        doc.SetModifiedFlag(true);
    };
    const std::string question =
        "This project is currently stored using Kestrelmonde 1.0 format.\nIt is recommended to convert this "
        "project "
        "to Kestrelmonde 2.0 format.\nAfter this conversion all users working with this project will have to "
        "use "
        "Kestrelmonde 2.0 or later.\nDo you want to convert the project to Kestrelmonde 2.0 format?";

    // No keeps the binary form, with only the changed objects, and asks again next time.
    const Guid kept = storeOld("Kept");
    ASSERT_TRUE(app->OpenServerDocument(kept, u"Kept"));
    KestrelmondeDoc* doc = Active();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetProject().name, "Kept");
    edit(*doc, "Kept, edited");
    scripted->Answer(PromptAnswer::No);
    EXPECT_TRUE(doc->DoFileSave());
    edit(*doc, "Kept, edited again");
    scripted->Answer(PromptAnswer::No);
    doc->DoFileSave();
    EXPECT_EQ(uploads("SaveProject"), 2);
    EXPECT_EQ(uploads("SaveProjectV2"), 0);
    ASSERT_GE(scripted->shown.size(), 2u);
    EXPECT_EQ(scripted->Text(0), question);
    EXPECT_EQ(scripted->Text(1), question);

    // Yes converts: the current form is stored under the same document.
    scripted->shown.clear();
    const Guid converted = storeOld("Converted");
    ASSERT_TRUE(app->OpenServerDocument(converted, u"Converted"));
    doc = Active();
    edit(*doc, "Converted, edited");
    scripted->Answer(PromptAnswer::Yes);
    EXPECT_TRUE(doc->DoFileSave());
    ASSERT_EQ(scripted->shown.size(), 1u);
    EXPECT_EQ(scripted->Text(0), question);
    EXPECT_EQ(uploads("SaveProjectV2"), 1);
    EXPECT_TRUE(service.Documents().at(GuidToString(converted)).v2);
    edit(*doc, "Converted, edited again");
    EXPECT_TRUE(doc->DoFileSave());
    EXPECT_EQ(scripted->shown.size(), 1u);  // no question any more
}

TEST_F(ServerWindowTest, AServerThatKeepsReportingConflictsEndsInAMessage) {
    StoreApollo();
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    KestrelmondeDoc::maxServerMerges = 2;
    service.ForceConflict("carl");
    doc->GetProject().name = "Local";
    doc->SetModifiedFlag(true);
    EXPECT_FALSE(doc->DoFileSave());
    EXPECT_TRUE(doc->IsModified());
    ASSERT_EQ(scripted->shown.size(), 1u);
    EXPECT_EQ(
        scripted->Text(0),
        "The server keeps reporting newer changes by other users. The project was not saved on the server; "
        "please try again later.");
}

TEST_F(ServerWindowTest, AFailedMergeOnSaveReopensTheServerCopyOnOk) {
    const Guid id = StoreApollo();
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    BertChanges(id, [](Project& p) { p.name = "Bert's name"; });
    doc->GetProject().name = "Anna's name";
    doc->SetModifiedFlag(true);
    scripted->Answer(PromptAnswer::Cancel);
    EXPECT_FALSE(doc->DoFileSave());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetProject().name, "Anna's name");

    scripted->Answer(PromptAnswer::Ok);
    EXPECT_FALSE(doc->DoFileSave());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Active() && Active() != doc; }, 5000));
    EXPECT_EQ(Active()->GetProject().name, "Bert's name");
    EXPECT_FALSE(Active()->IsModified());
    EXPECT_EQ(app->Documents().Documents().size(), 1u);
    EXPECT_EQ(scripted->Text(0),
              "Automatic merge of local and server changes made by user 'bert' is impossible.\n\nClick 'OK' "
              "to reload "
              "server changes with lost of recent local modification");
}

TEST_F(ServerWindowTest, SaveOnServerAsStoresANewDocumentWithNewGuids) {
    const Guid id = StoreApollo();
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    const Guid iterationId = doc->GetProject().iterations.at(0)->id;
    doc->chooseServerName = [] { return std::optional<std::u16string>(u"Apollo copy"); };
    ASSERT_TRUE(Command(cmd::SaveOnServerAs)->isEnabled());
    Command(cmd::SaveOnServerAs)->trigger();
    EXPECT_EQ(scripted->Text(0), "Document has been successfully saved on server.");
    EXPECT_NE(doc->GetProject().id, id);
    EXPECT_NE(doc->GetProject().iterations.at(0)->id, iterationId);
    EXPECT_EQ(doc->GetTitle(), u"SERVER\\\\Apollo copy");
    const auto documents = service.Documents();
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents.at(GuidToString(doc->GetProject().id)).title, "Apollo copy");
    EXPECT_EQ(app->Watched().Copy().at(doc).guid, doc->GetProject().id);
}

TEST_F(ServerWindowTest, WatcherNoticesAnotherUsersSaveAndMergesOnYes) {
    const Guid id = StoreApollo();
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    BertChanges(id, [](Project& p) { p.AddIteration("Watched sprint"); });
    scripted->Answer(PromptAnswer::Yes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return HasIteration(doc->GetProject(), "Watched sprint"); }, 5000));
    ASSERT_EQ(scripted->shown.size(), 1u);
    EXPECT_EQ(scripted->Text(0),
              "Document 'Apollo' was modified on server by user 'bert'.\nDo you want to merge changes of "
              "both projects "
              "if possible?");
    // The merge took the server's revision: no second question.
    EXPECT_EQ(doc->GetProject().serverTimestamp, service.Documents().at(GuidToString(id)).revision);
    QTest::qWait(300);
    EXPECT_EQ(scripted->shown.size(), 1u);

    // No stops the watching.
    BertChanges(id, [](Project& p) { p.AddIteration("Unwatched sprint"); });
    scripted->Answer(PromptAnswer::No);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->Watched().Contains(doc); }, 5000));
    EXPECT_FALSE(HasIteration(doc->GetProject(), "Unwatched sprint"));
}

TEST_F(ServerWindowTest, WatcherLeavesADocumentAloneWhileItsPageIsEdited) {
    KestrelmondeView::SetSheetFactory([](SheetKind, ModelObject*, KestrelmondeDoc&, KestrelmondeView&) {
        return static_cast<ViewSheet*>(new EditedSheet);
    });
    EditedSheet::modified = true;
    const Guid id = StoreApollo();
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    doc->GetTreeView()->SelectNode(doc->GetTreeView()->topLevelItem(0));
    ASSERT_TRUE(doc->GetView()->IsActivePageModified());
    const auto revisionQueries = [&] {
        int n = 0;
        for (const HttpRequest& r : server.Requests())
            if (r.Header("SOAPAction").find("GetProjectRowVersion") != std::string::npos)
                ++n;
        return n;
    };
    BertChanges(id, [](Project& p) { p.AddIteration("Edited meanwhile"); });
    const int before = revisionQueries();
    ASSERT_TRUE(QTest::qWaitFor([&] { return revisionQueries() >= before + 3; }, 5000));
    QTest::qWait(50);
    EXPECT_TRUE(scripted->shown.empty());
    EXPECT_FALSE(HasIteration(doc->GetProject(), "Edited meanwhile"));

    // Once the edit is over, only a further revision brings the question.
    EditedSheet::modified = false;
    BertChanges(id, [](Project& p) { p.AddIteration("Later"); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return HasIteration(doc->GetProject(), "Later"); }, 5000));
    EXPECT_TRUE(HasIteration(doc->GetProject(), "Edited meanwhile"));
    EXPECT_EQ(scripted->shown.size(), 1u);
}

TEST_F(ServerWindowTest, WatcherOffersToReopenWhenTheMergeFails) {
    const Guid id = StoreApollo();
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    doc->GetProject().name = "Anna's name";
    doc->SetModifiedFlag(true);
    BertChanges(id, [](Project& p) { p.name = "Bert's name"; });
    scripted->Answer(PromptAnswer::Yes);
    scripted->Answer(PromptAnswer::Ok);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Active() && Active() != doc; }, 5000));
    EXPECT_EQ(Active()->GetProject().name, "Bert's name");
    ASSERT_EQ(scripted->shown.size(), 2u);
    EXPECT_NE(scripted->Text(1).find("made by user 'bert' is impossible"), std::string::npos);
}

TEST_F(ServerWindowTest, WatcherStaysSilentWithoutServerDocumentsAndStopsQuickly) {
    QTest::qWait(300);
    EXPECT_TRUE(server.Requests().empty());
    StoreApollo();
    ASSERT_NE(OpenFirstFromServer(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const HttpRequest& r : server.Requests())
                if (r.Header("SOAPAction").find("GetProjectRowVersion") != std::string::npos)
                    return true;
            return false;
        },
        5000));
    server.Stop();
    const auto started = std::chrono::steady_clock::now();
    app->ExitInstance(0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

}  // namespace
}  // namespace km::test
