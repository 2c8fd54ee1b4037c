// Server documents in the real main window against the project service on
// loopback: open, save, merges with another user's revisions, Save On
// Server As, and the watcher's question.
#include "ServerWindowFixture.h"
#include "platform/ElapsedClock.h"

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
    // The status bar tells that bert's changes came in with the save.
    EXPECT_EQ(app->GetMainFrame()->GetStatusBar()->currentMessage(),
              "Changes stored on the server by user 'bert' were merged in before saving.");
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
    const auto storeOld = [&](const std::string& name) { return StoreOldForm(name); };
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

// The older form's dates end in January 2038: kept in that form, a project
// with a later date is refused with the reason a .qvl save gives, and
// nothing is sent; converted, it is stored.
TEST_F(ServerWindowTest, AnOldFormDocumentWithADateBeyond2038IsRefusedUnlessConverted) {
    const Guid id = StoreOldForm("Late");
    ASSERT_TRUE(app->OpenServerDocument(id, u"Late"));
    KestrelmondeDoc* doc = Active();
    ASSERT_NE(doc, nullptr);
    Iteration& iteration = *doc->GetProject().iterations.at(0);
    iteration.startDate = MakeUtcTime(2039, 3, 7, 2, 0, 0);
    iteration.MarkModified(true);
    doc->SetModifiedFlag(true);

    scripted->Answer(PromptAnswer::No);
    EXPECT_FALSE(doc->DoFileSave());
    ASSERT_EQ(scripted->shown.size(), 2u);
    EXPECT_EQ(scripted->Text(1),
              "Error saving document.\nThe date 07 Mar 2039 cannot be stored in a .qvl file, whose dates end "
              "in January 2038.\nSave the project as Compressed XML (*.kstz) or Uncompressed XML (*.kstt) "
              "instead.");
    EXPECT_EQ(Requests("SaveProject"), 0);
    EXPECT_TRUE(doc->IsModified());

    scripted->Answer(PromptAnswer::Yes);
    EXPECT_TRUE(doc->DoFileSave());
    EXPECT_EQ(scripted->shown.size(), 3u);
    EXPECT_EQ(Requests("SaveProjectV2"), 1);
    EXPECT_TRUE(service.Documents().at(GuidToString(id)).v2);
    EXPECT_FALSE(doc->IsModified());
}

// Kept in the older form, a project with a work type of its own and an
// e-mail address is sent only after the question that names them: No sends
// nothing; Yes sends it and leaves the document as the server holds it.
TEST_F(ServerWindowTest, AnOldFormDocumentNamesWhatItsFormLosesBeforeItIsSent) {
    const Guid id = StoreOldForm("Lossy");
    ASSERT_TRUE(app->OpenServerDocument(id, u"Lossy"));
    KestrelmondeDoc* doc = Active();
    ASSERT_NE(doc, nullptr);
    doc->GetProject().workTypes->Add({"Review", 1}, 3);
    doc->GetProject().email = {"anna@example.org"};
    doc->SetModifiedFlag(true);
    const std::string question =
        "The project is stored on the server in the older binary form, which cannot hold all of it. Saving "
        "it in that form loses:\n- work types: 1 (Review)\n- e-mail addresses: 1 (anna@example.org)\n\n"
        "Save all the same? The window then shows the project as it is saved.\nConverting the project to "
        "Kestrelmonde 2.0 format keeps everything: answer No, save again and answer Yes to the conversion.";

    scripted->Answer(PromptAnswer::No);  // no conversion
    scripted->Answer(PromptAnswer::No);  // nor the loss
    EXPECT_FALSE(doc->DoFileSave());
    ASSERT_EQ(scripted->shown.size(), 2u);
    EXPECT_EQ(scripted->Text(1), question);
    EXPECT_EQ(Requests("SaveProject"), 0);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetProject().workTypes->GetCount(), 4);

    scripted->shown.clear();
    scripted->Answer(PromptAnswer::No);
    scripted->Answer(PromptAnswer::Yes);
    EXPECT_TRUE(doc->DoFileSave());
    ASSERT_EQ(scripted->shown.size(), 2u);
    EXPECT_EQ(scripted->Text(1), question);
    EXPECT_EQ(Requests("SaveProject"), 1);
    EXPECT_FALSE(service.Documents().at(GuidToString(id)).v2);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetProject().workTypes->GetCount(), 3);
    EXPECT_TRUE(doc->GetProject().email.empty());
}

// Kept in the older form, a save whose losses anna accepted meets bert's
// newer revision, stored in that form too: what the form drops of anna's
// project is no change against bert's, so the two merge as any save's do
// and no conflict is reported.
TEST_F(ServerWindowTest, AnOldFormSaveThatLosesPartOfTheProjectMergesAColleaguesRevision) {
    const Guid id =
        StoreOldForm("Lossy", [](Project& p) { p.iterations.at(0)->AddStory("S-1")->name = "Story"; });
    const std::string key = GuidToString(id);
    ASSERT_TRUE(app->OpenServerDocument(id, u"Lossy"));
    KestrelmondeDoc* doc = Active();
    ASSERT_NE(doc, nullptr);
    doc->GetProject().workTypes->Add({"Review", 1}, 3);
    doc->GetProject().email = {"anna@example.org"};
    doc->GetProject().name = "Anna's name";
    Story& annas = *doc->GetProject().iterations.at(0)->stories.at(0);
    annas.name = "Anna's story";
    annas.MarkModified();
    doc->SetModifiedFlag(true);
    ASSERT_NO_FATAL_FAILURE(StoreBertsIterationName(key));

    scripted->Answer(PromptAnswer::No);   // no conversion
    scripted->Answer(PromptAnswer::Yes);  // the loss
    scripted->Answer(PromptAnswer::No);   // no conversion, asked again after the merge
    EXPECT_TRUE(doc->DoFileSave());
    ASSERT_EQ(scripted->shown.size(), 3u);
    EXPECT_EQ(scripted->Text(1).rfind("The project is stored on the server in the older binary form", 0), 0u);
    EXPECT_EQ(scripted->Text(2), scripted->Text(0));
    EXPECT_EQ(Requests("SaveProject"), 2);
    EXPECT_FALSE(service.Documents().at(key).v2);
    Project stored;
    ASSERT_TRUE(ReadBinaryProject(stored, service.Documents().at(key).bytes).ok);
    EXPECT_EQ(stored.name, "Anna's name");
    // Only what changed goes up: the iteration with anna's story and bert's
    // name, which the server puts over its own.
    ASSERT_EQ(stored.iterations.size(), 1u);
    EXPECT_EQ(stored.iterations[0]->name, "Bert's iteration");
    ASSERT_EQ(stored.iterations[0]->stories.size(), 1u);
    EXPECT_EQ(stored.iterations[0]->stories[0]->name, "Anna's story");
    const Project& shown = doc->GetProject();
    EXPECT_EQ(shown.name, "Anna's name");
    EXPECT_EQ(shown.iterations.at(0)->name, "Bert's iteration");
    EXPECT_EQ(shown.workTypes->GetCount(), 3);
    EXPECT_TRUE(shown.email.empty());
    EXPECT_FALSE(doc->IsModified());
}

// The same save, with the upload after the merge failing (HTTP 500): the
// server stores nothing, so anna's window is what it was before the save,
// her edits in full, unsaved, with their undo. The next save asks again,
// merges bert's revision again and stores both sides.
TEST_F(ServerWindowTest, AnOldFormUploadThatFailsAfterTheMergeLeavesTheWindowAsItWas) {
    const Guid id =
        StoreOldForm("Lossy", [](Project& p) { p.iterations.at(0)->AddStory("S-1")->name = "Story"; });
    const std::string key = GuidToString(id);
    ASSERT_TRUE(app->OpenServerDocument(id, u"Lossy"));
    KestrelmondeDoc* doc = Active();
    ASSERT_NE(doc, nullptr);
    Project& project = doc->GetProject();
    doc->ApplyChange(project, 0, [&] { project.name = "Łódź"; });
    project.workTypes->Add({"Review", 1}, 3);
    project.email = {"anna@example.org"};
    const std::string iterationName = project.iterations.at(0)->name;
    ASSERT_NO_FATAL_FAILURE(StoreBertsIterationName(key));
    const std::vector<uint8_t> bertsBytes = service.Documents().at(key).bytes;

    service.FailUpload(2);                // the upload after the merge
    scripted->Answer(PromptAnswer::No);   // no conversion
    scripted->Answer(PromptAnswer::Yes);  // the loss
    scripted->Answer(PromptAnswer::No);   // no conversion, asked again after the merge
    EXPECT_FALSE(doc->DoFileSave());
    ASSERT_EQ(scripted->shown.size(), 4u);
    EXPECT_NE(scripted->Text(3).find("Server was unable to process request."), std::string::npos)
        << scripted->Text(3);
    EXPECT_EQ(service.Documents().at(key).bytes, bertsBytes);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(project.name, "Łódź");
    EXPECT_EQ(project.workTypes->GetCount(), 4);
    EXPECT_EQ(project.email, std::vector<std::string>{"anna@example.org"});
    EXPECT_EQ(project.iterations.at(0)->name, iterationName);
    EXPECT_EQ(project.undoHistory->undoStack.size(), 1u);
    // The watcher's entry knows bert's revision, which the save merged, and
    // names him for the question a later flag asks.
    const std::optional<DocumentWatchEntry> entry = app->Watched().EntryOf(doc);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->revision, service.Documents().at(key).revision);
    EXPECT_EQ(entry->lastAuthor, "bert");

    scripted->shown.clear();
    scripted->Answer(PromptAnswer::No);
    scripted->Answer(PromptAnswer::Yes);
    scripted->Answer(PromptAnswer::No);
    EXPECT_TRUE(doc->DoFileSave());
    ASSERT_EQ(scripted->shown.size(), 3u);
    EXPECT_EQ(scripted->Text(1).rfind("The project is stored on the server in the older binary form", 0), 0u);
    Project stored;
    ASSERT_TRUE(ReadBinaryProject(stored, service.Documents().at(key).bytes).ok);
    EXPECT_EQ(stored.name, "?ód?");
    ASSERT_EQ(stored.iterations.size(), 1u);
    EXPECT_EQ(stored.iterations[0]->name, "Bert's iteration");
    EXPECT_EQ(project.iterations.at(0)->name, "Bert's iteration");
    EXPECT_FALSE(doc->IsModified());
}

// How the reply to the upload after the merge goes missing, whether the
// server stored the upload, and who meets that revision first: the next
// save, or the watcher before it.
struct LostReply {
    const char* label;
    bool drop;
    long cutAfter;
    int delayMs;
    int saveTimeLimitMs;  // 0: the usual one
    bool stored;
    bool watcherFirst;
};

class OldFormLostReplyTest : public ServerWindowTest, public ::testing::WithParamInterface<LostReply> {
protected:
    void TearDown() override {
        SetServerTimeouts({});
        ServerWindowTest::TearDown();
    }
};

// Kept in the older form, anna's save merges bert's revision and uploads the
// merge, whose reply never reaches her. Her window keeps what it sent: a
// revision stored from it is known as her own, and her later edit goes on
// top of it; one never stored is sent again with the edit. Either way no
// question comes but the form's own, and nothing of either side is lost.
TEST_P(OldFormLostReplyTest, AnUploadWithoutItsReplyKeepsTheMergeAndLaterWorkGoesOnTopOfIt) {
    const LostReply& lost = GetParam();
    if (lost.saveTimeLimitMs != 0) {
        ServerTimeouts timeouts;
        timeouts.saveProject = lost.saveTimeLimitMs;
        SetServerTimeouts(timeouts);
    }
    const Guid id = StoreOldForm("Lossy");
    const std::string key = GuidToString(id);
    ASSERT_TRUE(app->OpenServerDocument(id, u"Lossy"));
    KestrelmondeDoc* doc = Active();
    ASSERT_NE(doc, nullptr);
    ASSERT_NO_FATAL_FAILURE(StoreBertsOldFormChange(key, [](Project& bert) { bert.AddIteration("B-iter"); }));
    doc->GetProject().AddIteration("A-iter");
    doc->GetProject().name = "Łódź-A";
    doc->SetModifiedFlag(true);

    SetFault({.operation = "SaveProject",
              .delayMs = lost.delayMs,
              .drop = lost.drop,
              .cutAfter = lost.cutAfter,
              .after = 1,
              .unseen = !lost.stored});
    scripted->Answer(PromptAnswer::No);   // no conversion
    scripted->Answer(PromptAnswer::Yes);  // the loss
    scripted->Answer(PromptAnswer::No);   // no conversion, asked again after the merge
    NetworkGoes();
    Command(cmd::FileSave)->trigger();
    NetworkBack();
    ASSERT_EQ(scripted->shown.size(), 4u);
    EXPECT_EQ(scripted->Text(3).rfind("Cannot connect to server.\n", 0), 0u) << scripted->Text(3);
    const int64_t stored = service.Documents().at(key).revision;
    EXPECT_EQ(service.Documents().at(key).lastAuthor, lost.stored ? "anna" : "bert");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(HasIteration(doc->GetProject(), "A-iter"));
    EXPECT_TRUE(HasIteration(doc->GetProject(), "B-iter"));
    if (lost.watcherFirst) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return doc->GetProject().serverTimestamp == stored; }, 5000));
        QTest::qWait(300);
    } else {
        EXPECT_TRUE(doc->HasUnconfirmedUpload());
    }

    doc->GetProject().AddIteration("A-later");
    doc->SetModifiedFlag(true);
    scripted->shown.clear();
    scripted->Answer(PromptAnswer::No);  // no conversion, at each upload
    scripted->Answer(PromptAnswer::No);
    Command(cmd::FileSave)->trigger();
    for (size_t i = 0; i < scripted->shown.size(); ++i)
        EXPECT_EQ(scripted->Text(i).rfind("This project is currently stored using", 0), 0u)
            << scripted->Text(i);
    EXPECT_FALSE(doc->IsModified());
    Project onServer;
    ASSERT_TRUE(ReadBinaryProject(onServer, service.Documents().at(key).bytes).ok);
    EXPECT_GT(service.Documents().at(key).revision, stored);
    EXPECT_EQ(doc->GetProject().serverTimestamp, service.Documents().at(key).revision);
    EXPECT_EQ(onServer.name, "?ód?-A");
    for (const char* name : {"A-later", "A-iter", "B-iter"})
        EXPECT_TRUE(HasIteration(onServer, name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Ways, OldFormLostReplyTest,
                         ::testing::Values(LostReply{"ReplyDropped", true, -1, 0, 0, true, false},
                                           LostReply{"ReplyCut", false, 40, 0, 0, true, true},
                                           LostReply{"TimeLimitPassed", false, -1, 8000, 1500, true, false},
                                           LostReply{"NeverStored", true, -1, 0, 0, false, false}),
                         [](const auto& info) { return std::string(info.param.label); });

// What a colleague does after anna's upload, whose outcome her window
// cannot know: store on top of what the server holds, with an iteration of
// his own, and also renaming the project that anna's upload renamed.
enum class Colleague { None, AddsIteration, RenamesProject };

struct UnknownOutcome {
    const char* label;
    // The document is kept in the older form, which a colleague converts.
    bool oldForm;
    // How the upload's outcome goes missing: a reply lost, cut off, or a
    // gateway's error after the service stored it; `unseen`: never stored.
    Fault fault;
    Colleague colleague;
    // The watcher meets the server's latest revision before the next save.
    bool watcherFirst;
    // Nothing in bert's revision shows whether he built on anna's upload,
    // and the two bases disagree on the project's name: the save asks in
    // bert's name (anna cancels), and nothing of anyone's goes.
    bool bertAsked = false;
    friend void PrintTo(const UnknownOutcome& row, std::ostream* out) { *out << row.label; }
};

class UnknownUploadOutcomeTest : public ServerWindowTest,
                                 public ::testing::WithParamInterface<UnknownOutcome> {};

// anna's save merges bert's revision and uploads the merge; she never
// learns whether it was stored. Whatever the server then holds, her later
// edit reaches it with everything of hers and of her colleague's, no
// question names herself, and her window keeps all of it.
TEST_P(UnknownUploadOutcomeTest, LaterWorkReachesTheServerWithEveryonesChanges) {
    const UnknownOutcome& row = GetParam();
    const Guid id = row.oldForm ? StoreOldForm("Shared") : StoreApollo();
    const std::string key = GuidToString(id);
    ASSERT_TRUE(app->OpenServerDocument(id, u"Shared"));
    KestrelmondeDoc* doc = Active();
    ASSERT_NE(doc, nullptr);
    const auto bertsFirst = [](Project& bert) { bert.AddIteration("B-iter"); };
    if (row.oldForm) {
        ASSERT_NO_FATAL_FAILURE(StoreBertsOldFormChange(key, bertsFirst));
    } else {
        ASSERT_NO_FATAL_FAILURE(BertChanges(id, bertsFirst));
    }
    doc->GetProject().AddIteration("A-iter");
    doc->GetProject().name = "Łódź-A";
    doc->SetModifiedFlag(true);

    Fault fault = row.fault;
    fault.operation = row.oldForm ? "SaveProject" : "SaveProjectV2";
    fault.after = 1;  // the upload after the merge
    SetFault(fault);
    // The network goes with the upload: the window cannot ask the server
    // whether it stored it.
    AddFault({.operation = "GetProjectRowVersion", .status = 503, .lasting = true});
    if (row.oldForm) {
        scripted->Answer(PromptAnswer::No);   // no conversion
        scripted->Answer(PromptAnswer::Yes);  // the loss
        scripted->Answer(PromptAnswer::No);   // no conversion, asked again after the merge
    }
    Command(cmd::FileSave)->trigger();
    const size_t questions = row.oldForm ? 3 : 0;
    ASSERT_EQ(scripted->shown.size(), questions + 1);
    EXPECT_EQ(scripted->Text(questions).rfind("Cannot connect to server.\n", 0), 0u)
        << scripted->Text(questions);
    EXPECT_EQ(service.Documents().at(key).lastAuthor, row.fault.unseen ? "bert" : "anna");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(HasIteration(doc->GetProject(), "A-iter"));
    EXPECT_TRUE(HasIteration(doc->GetProject(), "B-iter"));

    if (row.colleague != Colleague::None) {
        // He opens what the server holds, works and stores: longer than the
        // quickest store by hand, however soon after her save the window
        // last heard the server.
        ElapsedClock::Skip(std::chrono::milliseconds(GetServerTimeouts().quickestStoreOnTop) +
                           std::chrono::seconds(5));
        ASSERT_NO_FATAL_FAILURE(BertStoresOnTop(key, [&](Project& bert) {
            bert.AddIteration("B-later");
            if (row.colleague == Colleague::RenamesProject)
                bert.name = "Bert's name";
        }));
    }
    // Back only now: the window heard nothing of the server between her
    // upload and bert's store, and cannot tell what he built on.
    RemoveFaults("GetProjectRowVersion");
    scripted->shown.clear();
    if (row.watcherFirst) {
        scripted->Answer(PromptAnswer::Yes);  // merge bert's revision
        const int64_t latest = service.Documents().at(key).revision;
        ASSERT_TRUE(QTest::qWaitFor([&] { return doc->GetProject().serverTimestamp == latest; }, 5000));
        QTest::qWait(300);
    }

    doc->GetProject().AddIteration("A-later");
    doc->SetModifiedFlag(true);
    for (int i = 0; i < 3; ++i)
        scripted->Answer(PromptAnswer::No);  // no conversion, at each upload
    scripted->AnswerAlways(u"Automatic merge of local and server changes", PromptAnswer::Cancel);
    Command(cmd::FileSave)->trigger();
    bool asked = false;
    for (size_t i = 0; i < scripted->shown.size(); ++i) {
        const std::string text = scripted->Text(i);
        const bool bertsQuestion =
            text.rfind("Automatic merge of local and server changes made by user 'bert'", 0) == 0;
        asked = asked || bertsQuestion;
        EXPECT_TRUE(text.rfind("This project is currently stored using", 0) == 0 ||
                    text.find("was modified on server by user 'bert'") != std::string::npos || bertsQuestion)
            << text;
    }
    EXPECT_EQ(asked, row.bertAsked);
    if (row.bertAsked) {
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(service.Documents().at(key).lastAuthor, "bert");
        const std::unique_ptr<Project> stored = StoredEitherForm(key);
        for (const char* name : {"B-iter", "B-later"})
            EXPECT_TRUE(HasIteration(*stored, name)) << name;
        for (const char* name : {"A-iter", "B-iter", "A-later"})
            EXPECT_TRUE(HasIteration(doc->GetProject(), name)) << name;
        return;
    }
    EXPECT_FALSE(doc->IsModified());
    const auto onServer = service.Documents().at(key);
    EXPECT_EQ(onServer.lastAuthor, "anna");
    EXPECT_EQ(doc->GetProject().serverTimestamp, onServer.revision);
    // Converted by the colleague, the document stays converted.
    EXPECT_EQ(onServer.v2, !row.oldForm || row.colleague != Colleague::None);
    const std::unique_ptr<Project> stored = StoredEitherForm(key);
    std::vector<const char*> names = {"A-iter", "B-iter", "A-later"};
    if (row.colleague != Colleague::None)
        names.push_back("B-later");
    for (const char* name : names) {
        EXPECT_TRUE(HasIteration(*stored, name)) << name;
        EXPECT_TRUE(HasIteration(doc->GetProject(), name)) << name;
    }
    EXPECT_EQ(stored->iterations.size(), names.size() + 1);
    EXPECT_EQ(stored->name, row.colleague == Colleague::RenamesProject ? "Bert's name"
                            : row.oldForm                              ? "?ód?-A"
                                                                       : "Łódź-A");
    EXPECT_EQ(doc->GetProject().name, stored->name);
}

constexpr const char* kGatewayPage =
    "<html><body><h1>Gateway</h1>The upstream server did not answer.</body></html>";

INSTANTIATE_TEST_SUITE_P(
    Ways, UnknownUploadOutcomeTest,
    ::testing::Values(
        UnknownOutcome{
            "Gateway504", false, {.status = 504, .body = kGatewayPage, .seen = true}, Colleague::None, false},
        UnknownOutcome{"LostReplyThenColleague", false, {.drop = true}, Colleague::AddsIteration, false},
        UnknownOutcome{
            "LostReplyThenColleagueWatcherFirst", false, {.drop = true}, Colleague::AddsIteration, true},
        UnknownOutcome{"ColleagueRenamesWhatTheUploadRenamed",
                       false,
                       {.cutAfter = 40},
                       Colleague::RenamesProject,
                       false},
        UnknownOutcome{"NeverStoredThenColleague",
                       false,
                       {.drop = true, .unseen = true},
                       Colleague::AddsIteration,
                       false,
                       true},
        UnknownOutcome{"OldFormGateway504",
                       true,
                       {.status = 504, .body = kGatewayPage, .seen = true},
                       Colleague::None,
                       false},
        UnknownOutcome{"OldFormGateway502",
                       true,
                       {.status = 502, .body = kGatewayPage, .seen = true},
                       Colleague::None,
                       false},
        UnknownOutcome{"OldFormHtml500",
                       true,
                       {.status = 500, .body = kGatewayPage, .seen = true},
                       Colleague::None,
                       false},
        UnknownOutcome{
            "OldFormLostReplyThenColleagueConverts", true, {.drop = true}, Colleague::AddsIteration, false},
        UnknownOutcome{"OldFormLostReplyThenColleagueConvertsWatcherFirst",
                       true,
                       {.drop = true},
                       Colleague::AddsIteration,
                       true},
        UnknownOutcome{"OldFormGateway504ThenColleagueRenames",
                       true,
                       {.status = 504, .body = kGatewayPage, .seen = true},
                       Colleague::RenamesProject,
                       false},
        UnknownOutcome{"OldFormNeverStoredThenColleagueConverts",
                       true,
                       {.drop = true, .unseen = true},
                       Colleague::AddsIteration,
                       false,
                       true}),
    [](const auto& info) { return std::string(info.param.label); });

// bert converts the older-form document and renames it outside the older
// form's code page; anna's window, opened before, saves an edit. Her merge
// takes the current form with bert's revision: no question of the older
// form after it, and bert's name and form stay.
TEST_F(ServerWindowTest, AColleaguesConversionIsKeptByAWindowOpenedBefore) {
    const Guid id = StoreOldForm("Team");
    const std::string key = GuidToString(id);
    ASSERT_TRUE(app->OpenServerDocument(id, u"Team"));
    KestrelmondeDoc* doc = Active();
    ASSERT_NE(doc, nullptr);
    ASSERT_NO_FATAL_FAILURE(BertStoresOnTop(key, [](Project& bert) { bert.name = "Łódź-Team"; }));
    doc->GetProject().AddIteration("A-iter");
    doc->SetModifiedFlag(true);

    for (int i = 0; i < 3; ++i)
        scripted->Answer(PromptAnswer::No);
    EXPECT_TRUE(doc->DoFileSave());
    // Asked once, before the window could know of bert's conversion.
    ASSERT_EQ(scripted->shown.size(), 1u) << scripted->Text(scripted->shown.size() - 1);
    EXPECT_EQ(scripted->Text(0).rfind("This project is currently stored using", 0), 0u);
    EXPECT_TRUE(service.Documents().at(key).v2);
    std::unique_ptr<Project> stored = StoredEitherForm(key);
    EXPECT_EQ(stored->name, "Łódź-Team");
    EXPECT_TRUE(HasIteration(*stored, "A-iter"));
    EXPECT_EQ(doc->GetProject().name, "Łódź-Team");

    doc->GetProject().AddIteration("A-later");
    doc->SetModifiedFlag(true);
    EXPECT_TRUE(doc->DoFileSave());
    EXPECT_EQ(scripted->shown.size(), 1u);
    EXPECT_TRUE(service.Documents().at(key).v2);
    EXPECT_TRUE(HasIteration(*StoredEitherForm(key), "A-later"));
}

// The older form's two questions at a save, as the German user sees them:
// the conversion first, then, after No, what the form loses, whose remedy
// is that conversion. The boxes are saved as pictures where KM_RENDER_DIR
// names a folder.
TEST_F(GermanServerWindowTest, TheOldFormsTwoQuestionsNameTheConversionAsTheRemedy) {
    const Guid id = StoreOldForm("Verlust");
    ASSERT_TRUE(app->OpenServerDocument(id, u"Verlust"));
    KestrelmondeDoc* doc = Active();
    ASSERT_NE(doc, nullptr);
    doc->GetProject().workTypes->Add({"Review", 1}, 3);
    doc->GetProject().name = "Łódź";
    doc->SetModifiedFlag(true);
    scripted.reset();  // the application's own boxes
    QStringList shown;
    ModalDriver driver;
    for (const char* picture : {"server-old-form-conversion-german.png", "server-old-form-loss-german.png"})
        driver.Then([&shown, picture](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            shown << box->text();
            if (qEnvironmentVariableIsSet("KM_RENDER_DIR"))
                box->grab().save(qEnvironmentVariable("KM_RENDER_DIR") + "/" + picture);
            box->button(QMessageBox::No)->click();
        });
    EXPECT_FALSE(doc->DoFileSave());
    ASSERT_EQ(driver.Ran(), 2);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith("Dieses Projekt ist im Format von Kestrelmonde 1.0 gespeichert."))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[1].startsWith("Das Projekt ist auf dem Server im älteren Binärformat gespeichert"))
        << shown[1].toStdString();
    EXPECT_TRUE(shown[1].contains("Zeichen, die der Codepage des älteren Formats fehlen"))
        << shown[1].toStdString();
    EXPECT_TRUE(
        shown[1].endsWith("Die Umwandlung in das Format von Kestrelmonde 2.0 behält alles: Antworten Sie "
                          "mit Nein, speichern Sie erneut und beantworten Sie die Frage nach der "
                          "Umwandlung mit Ja."))
        << shown[1].toStdString();
    EXPECT_FALSE(shown[1].contains("XML")) << shown[1].toStdString();
    EXPECT_EQ(Requests("SaveProject"), 0);
    EXPECT_TRUE(doc->IsModified());
}

// The naming dialogs' refusals, in Open Document From Server's rename and
// in Save On Server As, and the word after a Save On Server As into a page
// given after forwarding, as the German user reads them.
TEST_F(GermanServerWindowTest, TheNamingRefusalsAndTheWordAfterASaveAsIntoAPageAreGerman) {
    StoreApollo();
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    const auto refusedNames = [](QLineEdit* edit, const std::function<void()>& ok) {
        for (const char* name : {"  ", "APOLLO"}) {
            edit->setText(QString::fromUtf8(name));
            ok();
        }
    };
    {
        ModalDriver driver;
        driver.Then([](QWidget* modal) {
            auto* dialog = qobject_cast<OpenFromServerDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->DocumentList()->setCurrentRow(0);
            QMetaObject::invokeMethod(dialog, &OpenFromServerDlg::OnRename, Qt::QueuedConnection);
        });
        driver.Then([&](QWidget* modal) {
            auto* rename = qobject_cast<RenameServerDocumentDlg*>(modal);
            ASSERT_NE(rename, nullptr);
            refusedNames(rename->NewNameEdit(), [rename] { rename->RenameButton()->click(); });
            rename->reject();
        });
        driver.Then(ModalDriver::Reject());
        Command(cmd::OpenFromServer)->trigger();
        ASSERT_EQ(driver.Ran(), 3);
    }
    {
        ModalDriver driver;
        driver.Then([&](QWidget* modal) {
            auto* dialog = qobject_cast<ServerSaveNewDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            refusedNames(dialog->NameEdit(), [dialog] { dialog->OnOkClicked(); });
            dialog->NameEdit()->setText(QStringLiteral("Apollo Kopie"));
            dialog->OnOkClicked();
        });
        HoldNextUpload();
        SetFault({.operation = "SaveProjectV2", .status = 503, .body = "unavailable"});
        Command(cmd::SaveOnServerAs)->trigger();
        ASSERT_EQ(driver.Ran(), 1);
    }
    const std::string noName = "Bitte geben Sie einen Dokumentnamen ein.";
    const std::string taken =
        "Ein Dokument mit diesem Namen existiert bereits. Bitte geben Sie einen neuen Namen ein.";
    ASSERT_EQ(scripted->shown.size(), 6u);
    for (size_t i : {0u, 2u})
        EXPECT_EQ(scripted->Text(i), noName);
    for (size_t i : {1u, 3u})
        EXPECT_EQ(scripted->Text(i), taken);
    EXPECT_EQ(scripted->Text(4).rfind("Keine Verbindung zum Server.", 0), 0u) << scripted->Text(4);
    EXPECT_EQ(scripted->Text(5),
              "Es ließ sich nicht feststellen, ob der Server das Dokument als 'Apollo Kopie' gespeichert "
              "hat.\nEs kann in den nächsten Minuten noch auf dem Server erscheinen.\nSuchen Sie es unter "
              "'Dokument vom Server öffnen', bevor Sie es erneut auf dem Server speichern.");
    EXPECT_EQ(doc->GetTitle(), u"SERVER\\\\Apollo");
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
    // The reopened document may take the closed one's address: wait for its content.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Active() && Active()->GetProject().name == "Bert's name"; }, 5000));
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

TEST_F(ServerWindowTest, ASaveWhoseReplyWasLostIsRecognisedAtTheNextSave) {
    const Guid id = StoreApollo();
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    const int64_t opened = doc->GetProject().serverTimestamp;

    // The server stores the first save, but its reply never arrives.
    doc->GetProject().AddIteration("First edit");
    doc->SetModifiedFlag(true);
    SetFault({.operation = "SaveProjectV2", .drop = true});
    NetworkGoes();
    EXPECT_FALSE(doc->DoFileSave());
    NetworkBack();
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetProject().serverTimestamp, opened);
    EXPECT_NE(service.Documents().at(GuidToString(id)).revision, opened);
    ASSERT_EQ(scripted->shown.size(), 1u);
    EXPECT_EQ(scripted->Text(0).rfind("Cannot connect to server.\n", 0), 0u) << scripted->Text(0);

    // The next save meets that revision as the user's own: no question, and
    // both edits reach the server.
    doc->GetProject().name = "Second edit";
    doc->SetModifiedFlag(true);
    EXPECT_TRUE(doc->DoFileSave());
    EXPECT_EQ(scripted->shown.size(), 1u) << scripted->Text(scripted->shown.size() - 1);
    EXPECT_FALSE(doc->IsModified());
    const auto stored = StoredProject(id);
    EXPECT_EQ(stored->name, "Second edit");
    EXPECT_TRUE(HasIteration(*stored, "First edit"));
    EXPECT_EQ(doc->GetProject().serverTimestamp, service.Documents().at(GuidToString(id)).revision);

    // Another user's revision is still a merge, and a conflict still asks.
    BertChanges(id, [](Project& p) { p.name = "Bert's name"; });
    doc->GetProject().name = "Third edit";
    doc->SetModifiedFlag(true);
    scripted->Answer(PromptAnswer::Cancel);
    EXPECT_FALSE(doc->DoFileSave());
    ASSERT_EQ(scripted->shown.size(), 2u);
    EXPECT_NE(scripted->Text(1).find("made by user 'bert' is impossible"), std::string::npos);
}

TEST_F(ServerWindowTest, ALostUploadOfAProtectedBudgetIsRecognisedWithItsRatesUnlocked) {
    // Bert's project with a budget password: its rates travel enciphered only.
    Project protectedProject;
    protectedProject.id = NewGuid();
    protectedProject.name = "Vault";
    protectedProject.serverDocumentName = "Vault";
    protectedProject.user = {"anna", "bert"};
    protectedProject.AddIteration("Iteration 1");
    protectedProject.iterations.at(0)->resources->AddResource("Carol", 0, 80.0f);
    protectedProject.passwordHash = Project::PasswordHash(u"budget");
    protectedProject.password = u"budget";
    ASSERT_TRUE(protectedProject.iterations.at(0)->resources->resources.at(0)->EncryptRate(u"budget"));
    service.StoreAs("bert", Form(protectedProject));
    const Guid id = protectedProject.id;

    // Anna unlocks the rates (as a budget page does) and changes one; the
    // server stores the save, but its reply is lost.
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->GetProject().CheckPassword(u"budget"));
    Resource& carol = *doc->GetProject().iterations.at(0)->resources->resources.at(0);
    EXPECT_EQ(carol.rate, 80.0f);
    carol.SetRate(95.0f);
    doc->SetModifiedFlag(true);
    SetFault({.operation = "SaveProjectV2", .drop = true});
    NetworkGoes();
    EXPECT_FALSE(doc->DoFileSave());
    NetworkBack();
    ASSERT_EQ(scripted->shown.size(), 1u);

    // The next save changes the same rate again: only a save that knows the
    // stored revision for its own goes through without a merge question.
    carol.SetRate(99.0f);
    doc->SetModifiedFlag(true);
    scripted->Answer(PromptAnswer::Cancel);
    EXPECT_TRUE(doc->DoFileSave());
    EXPECT_EQ(scripted->shown.size(), 1u) << scripted->Text(scripted->shown.size() - 1);
    EXPECT_EQ(carol.rate, 99.0f);
    const auto stored = StoredProject(id);
    ASSERT_TRUE(stored->CheckPassword(u"budget"));
    EXPECT_EQ(stored->iterations.at(0)->resources->resources.at(0)->rate, 99.0f);
}

TEST_F(ServerWindowTest, AFailedSaveOnServerAsLeavesTheLocalFileAsItWas) {
    StoreApollo();
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    const std::u16string path = folders.Path("apollo.kstz").toStdU16String();
    ASSERT_TRUE(doc->DoSave(path));
    doc->GetProject().name = "Edited locally";
    doc->SetModifiedFlag(true);
    const Guid id = doc->GetProject().id;
    const Guid iterationId = doc->GetProject().iterations.at(0)->id;
    const SyncStatus status = doc->GetProject().iterations.at(0)->syncStatus;

    // The server refuses the upload: it does not become a server document.
    doc->chooseServerName = [] { return std::optional<std::u16string>(u"Apollo copy"); };
    SetFault({.operation = "SaveProjectV2", .status = 503});
    Command(cmd::SaveOnServerAs)->trigger();
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_EQ(doc->GetStorageKind(), StorageCompressedXml);
    EXPECT_EQ(doc->GetProject().id, id);
    EXPECT_EQ(doc->GetProject().serverTimestamp, 0);
    EXPECT_EQ(doc->GetProject().serverDocumentName, "");
    EXPECT_EQ(doc->GetProject().iterations.at(0)->id, iterationId);
    EXPECT_EQ(doc->GetProject().iterations.at(0)->syncStatus, status);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(app->Watched().Contains(doc));
    EXPECT_EQ(doc->GetTitle(), u"apollo.kstz");
    // A front end's page may come after it passed the upload on: the copy
    // may still appear.
    ASSERT_EQ(scripted->shown.size(), 2u);
    EXPECT_EQ(scripted->Text(0).rfind("Cannot connect to server.\n", 0), 0u) << scripted->Text(0);
    EXPECT_EQ(scripted->Text(1).rfind("It could not be found out whether the server stored the document as "
                                      "'Apollo copy'.",
                                      0),
              0u)
        << scripted->Text(1);
    EXPECT_EQ(service.Documents().size(), 1u);

    // Save goes to the file, not to the server.
    const int uploads = Requests("SaveProjectV2");
    ASSERT_TRUE(Command(cmd::FileSave)->isEnabled());
    Command(cmd::FileSave)->trigger();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Requests("SaveProjectV2"), uploads);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdU16String(path)));
}

// The server stores the upload of Save On Server As, but its reply is cut
// off or lost: the document learns that the server holds it, becomes that
// server document and says so by its name, and of that alone.
TEST_F(ServerWindowTest, ASaveOnServerAsStoredWithoutItsReplyIsTakenAndNamed) {
    StoreApollo();
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->DoSave(folders.Path("apollo.kstz").toStdU16String()));
    const std::pair<Fault, std::u16string> cases[] = {
        {Fault{.operation = "SaveProjectV2", .cutAfter = 40}, u"Copy one"},
        {Fault{.operation = "SaveProjectV2", .drop = true}, u"Copy two"},
    };
    for (const auto& [failure, name] : cases) {
        scripted->shown.clear();
        doc->GetProject().name = "Edited";
        doc->SetModifiedFlag(true);
        doc->chooseServerName = [name = name] { return std::optional<std::u16string>(name); };
        SetFault(failure);
        Command(cmd::SaveOnServerAs)->trigger();
        // A save that ends stored tells of no failure on its way.
        ASSERT_EQ(scripted->shown.size(), 1u) << scripted->Text(0);
        EXPECT_EQ(scripted->Text(0), "The server has stored the document as '" + WideToUtf8(name) +
                                         "', although its reply did not arrive.\nThe document is now that "
                                         "server document.");
        EXPECT_EQ(doc->GetTitle(), u"SERVER\\\\" + name);
        EXPECT_EQ(doc->GetStorageKind(), StorageServer);
        EXPECT_FALSE(doc->IsModified());
        const auto stored = service.Documents().at(GuidToString(doc->GetProject().id));
        EXPECT_EQ(Utf8ToWide(stored.title), name);
        EXPECT_EQ(doc->GetProject().serverTimestamp, stored.revision);
        EXPECT_EQ(app->Watched().Copy().at(doc).guid, doc->GetProject().id);
    }
    EXPECT_EQ(service.Documents().size(), 3u);
}

// Ticks of the window thread while a slow call runs: the longest gap tells
// how long the window went without its event loop.
class WindowPulse {
public:
    WindowPulse() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = std::chrono::steady_clock::now();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        last_ = std::chrono::steady_clock::now();
        timer_.start();
    }
    std::chrono::milliseconds Longest() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(longest_);
    }

private:
    QTimer timer_;
    std::chrono::steady_clock::time_point last_;
    std::chrono::steady_clock::duration longest_{};
};

// Presses Cancel on the progress dialog once it shows, and notes when.
class CancelWhenProgressShows {
public:
    explicit CancelWhenProgressShows(std::chrono::milliseconds after) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this, after] {
            auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != kProgressDialogName)
                return;
            if (!shown_)
                shown_ = std::chrono::steady_clock::now();
            if (std::chrono::steady_clock::now() - *shown_ < after || cancelled_)
                return;
            label_ = dialog->labelText().toStdString();
            auto* button = dialog->findChild<QPushButton*>();
            if (!button)
                return;
            cancelled_ = std::chrono::steady_clock::now();
            button->click();
        });
        timer_.start();
    }
    bool Cancelled() const { return cancelled_.has_value(); }
    std::chrono::milliseconds SinceCancel() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                     *cancelled_);
    }
    const std::string& Label() const { return label_; }

private:
    QTimer timer_;
    std::optional<std::chrono::steady_clock::time_point> shown_;
    std::optional<std::chrono::steady_clock::time_point> cancelled_;
    std::string label_;
};

TEST_F(ServerWindowTest, ASlowServerLeavesTheWindowLiveAndCancelLeavesTheDocumentAsItWas) {
    const Guid id = StoreApollo();
    // Open: the call is cancelled, nothing opens, nothing is said.
    {
        SetFault({.operation = "GetProjectV2", .delayMs = 5000});
        WindowPulse pulse;
        CancelWhenProgressShows cancel(std::chrono::milliseconds(300));
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(app->OpenServerDocument(id, u"Apollo"));
        ASSERT_TRUE(cancel.Cancelled());
        std::cout << "[ figures  ] open: window thread blocked at most " << pulse.Longest().count()
                  << " ms, call ended " << cancel.SinceCancel().count() << " ms after Cancel, "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                           started)
                         .count()
                  << " ms in all\n";
        // Only a held window or an uncancelled call fails this: either
        // lasts the server's 5 s (less the 0.3 s before Cancel); the
        // margins below that are for a loaded sanitizer build.
        EXPECT_LT(pulse.Longest(), std::chrono::milliseconds(3000));
        EXPECT_LT(cancel.SinceCancel(), std::chrono::milliseconds(3500));
        EXPECT_EQ(cancel.Label(), "Reading the project from the server...");
        EXPECT_TRUE(app->Documents().Documents().empty());
        EXPECT_TRUE(scripted->shown.empty()) << scripted->Text(0);
    }

    // Save: cancelled after the server stored it; the document is as it was.
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    const int64_t revision = doc->GetProject().serverTimestamp;
    doc->GetProject().name = "Slow save";
    doc->SetModifiedFlag(true);
    {
        SetFault({.operation = "SaveProjectV2", .delayMs = 5000});
        WindowPulse pulse;
        CancelWhenProgressShows cancel(std::chrono::milliseconds(300));
        EXPECT_FALSE(doc->DoFileSave());
        ASSERT_TRUE(cancel.Cancelled());
        std::cout << "[ figures  ] save: window thread blocked at most " << pulse.Longest().count()
                  << " ms, call ended " << cancel.SinceCancel().count() << " ms after Cancel\n";
        EXPECT_LT(pulse.Longest(), std::chrono::milliseconds(3000));
        EXPECT_LT(cancel.SinceCancel(), std::chrono::milliseconds(3500));
        EXPECT_EQ(cancel.Label(), "Saving the project on the server...");
    }
    EXPECT_TRUE(scripted->shown.empty()) << scripted->Text(0);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetProject().serverTimestamp, revision);
    EXPECT_EQ(doc->GetProject().name, "Slow save");
    EXPECT_EQ(doc->GetTitle(), u"SERVER\\\\Apollo");

    // The server had stored it: the next save takes that as its own.
    EXPECT_TRUE(doc->DoFileSave());
    EXPECT_TRUE(scripted->shown.empty()) << scripted->Text(0);
    EXPECT_EQ(StoredProject(id)->name, "Slow save");
}

TEST_F(ServerWindowTest, CancelAfterTheServerStoredASaveOnServerAsLeavesNoOrphan) {
    StoreApollo();
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->DoSave(folders.Path("apollo.kstz").toStdU16String()));
    doc->chooseServerName = [] { return std::optional<std::u16string>(u"Apollo copy"); };
    // The service stores the upload at once; its reply is late, and the
    // user cancels meanwhile.
    SetFault({.operation = "SaveProjectV2", .delayMs = 5000});
    {
        CancelWhenProgressShows cancel(std::chrono::milliseconds(100));
        Command(cmd::SaveOnServerAs)->trigger();
        ASSERT_TRUE(cancel.Cancelled());
    }
    ASSERT_EQ(scripted->shown.size(), 1u);
    EXPECT_EQ(scripted->Text(0),
              "The server has stored the document as 'Apollo copy', although its reply did not arrive.\nThe "
              "document is now that server document.");
    EXPECT_EQ(doc->GetTitle(), u"SERVER\\\\Apollo copy");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(app->Watched().Copy().at(doc).guid, doc->GetProject().id);

    // Trying again under the same name: the naming dialog knows it is taken.
    doc->chooseServerName = nullptr;
    ModalDriver driver;
    driver.Then([](QWidget* modal) {
        auto* dialog = qobject_cast<ServerSaveNewDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("Apollo copy"));
        dialog->OnOkClicked();
        dialog->reject();
    });
    Command(cmd::SaveOnServerAs)->trigger();
    EXPECT_EQ(driver.Ran(), 1);
    ASSERT_EQ(scripted->shown.size(), 2u);
    EXPECT_EQ(scripted->Text(1), "Document with this name already exists. Please enter new name.");
    int copies = 0;
    for (const auto& [id, stored] : service.Documents())
        copies += stored.title == "Apollo copy" ? 1 : 0;
    EXPECT_EQ(copies, 1);
}

// A server that answers with a fault of any size: the window keeps its
// event loop, and the message box comes soon with only the start of it.
TEST_F(ServerWindowTest, AHugeFaultNeitherHoldsTheWindowNorFillsTheMessageBox) {
    const Guid id = StoreApollo();
    scripted.reset();  // the application's own message boxes
    for (const size_t bytes : {size_t{100} << 20, size_t{1} << 20}) {
        std::string envelope =
            "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
            "<faultcode>soap:Server</faultcode><faultstring>";
        envelope.append(bytes, 'x');
        envelope += "</faultstring></soap:Fault></soap:Body></soap:Envelope>";
        SetFault({.operation = "GetProjectV2", .status = 500, .body = std::move(envelope)});

        std::optional<std::chrono::steady_clock::duration> shownAfter;
        QString text;
        const auto started = std::chrono::steady_clock::now();
        QTimer closer;
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || shownAfter)
                return;
            shownAfter = std::chrono::steady_clock::now() - started;
            text = box->text();
            box->accept();
        });
        closer.start();
        WindowPulse pulse;
        EXPECT_FALSE(app->OpenServerDocument(id, u"Apollo"));
        ASSERT_TRUE(shownAfter.has_value()) << bytes;
        const auto shownMs = std::chrono::duration_cast<std::chrono::milliseconds>(*shownAfter);
        std::cout << "[ figures  ] fault of " << (bytes >> 20) << " MB: message after " << shownMs.count()
                  << " ms, window thread blocked at most " << pulse.Longest().count() << " ms, "
                  << text.size() << " characters shown\n";
        // The figures above are for reading; the bounds only catch a window
        // held for good (a whole fault in the box took 40 s for 1 MB and
        // minutes for 100 MB). On an idle machine the longest gap stays well
        // below 100 ms, but a loaded sanitizer build has shown 1.3 s.
        EXPECT_LT(pulse.Longest(), std::chrono::seconds(15)) << bytes;
        EXPECT_LT(shownMs, std::chrono::seconds(15)) << bytes;
        EXPECT_TRUE(
            text.startsWith("Cannot connect to server.\nThe server reported an error. SOAP Error: xxx"))
            << text.left(200).toStdString();
        EXPECT_TRUE(text.endsWith(QChar(0x2026)));
        EXPECT_LT(text.size(), 5000);
        // A fault is not a setting: no settings dialog follows.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(app->Documents().Documents().empty());
    }
}

TEST_F(ServerWindowTest, AnEmptyStoredPasswordIsNotSentAndItsBoxShowsItsWholeTitle) {
    const Guid id = StoreApollo();
    app->GetOptions()->SetUserPassword("", false);
    scripted.reset();  // the application's own message boxes
    QString text;
    int width = 0;
    int needed = 0;
    bool settingsOffered = false;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            text = box->text();
            width = box->width();
            needed = DialogTitleWidth::MinimumWidthFor(*box);
            box->accept();
        } else if (auto* settings = qobject_cast<OptionsDlg*>(modal)) {
            settingsOffered = true;
            settings->reject();
        }
    });
    closer.start();
    EXPECT_FALSE(app->OpenServerDocument(id, u"Apollo"));
    EXPECT_EQ(text, "No password is stored for the login 'anna'.\nPlease enter it in the server settings.");
    EXPECT_GT(needed, 0);
    EXPECT_GE(width, needed);
    // The password is a setting: the settings are offered.
    EXPECT_TRUE(settingsOffered);
    EXPECT_EQ(Requests("GetProjectV2"), 0);

    // The server's short answer to a wrong one shows its title whole too.
    app->GetOptions()->SetUserPassword("wrong", false);
    service.ForceError(ServerResultWrongPassword);
    text.clear();
    width = needed = 0;
    EXPECT_FALSE(app->OpenServerDocument(id, u"Apollo"));
    EXPECT_EQ(text, "Incorrect password");
    EXPECT_GT(needed, 0);
    EXPECT_GE(width, needed);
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

// anna's request is lost before it is forwarded, while the server answers
// throughout; the watcher meets bert's revision moments after it heard the
// one anna's upload was made against, and she declines to merge it. Saving
// long after, she meets that same revision: what tells is how soon it came
// after the hearing, not how long she took, so he did not build on her
// upload by hand and nothing is asked.
TEST_F(ServerWindowTest, ARevisionTheWatcherMetSoonAfterTheHearingIsMergedWithoutAQuestionLater) {
    ServerTimeouts timeouts;
    timeouts.quickestStoreOnTop = 2000;
    SetServerTimeouts(timeouts);
    struct Restore {
        ~Restore() { SetServerTimeouts({}); }
    } restore;
    const Guid id = StoreApollo();
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    doc->ApplyChange(doc->GetProject(), 0, [&] { doc->GetProject().name = "Anna's name"; });
    SetFault({.operation = "SaveProjectV2", .unseen = true});
    EXPECT_FALSE(doc->DoFileSave());
    ASSERT_TRUE(doc->HasUnsettledUpload());
    ASSERT_TRUE(doc->BaseHeardAt().has_value());

    BertChanges(id, [](Project& p) { p.AddIteration("Bert's sprint"); });
    scripted->AnswerAlways(u"Document 'Apollo' was modified on server", PromptAnswer::No);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->Watched().Contains(doc); }, 5000));
    QTest::qWait(2500);

    const size_t shown = scripted->shown.size();
    EXPECT_TRUE(doc->DoFileSave());
    for (size_t i = shown; i < scripted->shown.size(); ++i)
        ADD_FAILURE() << scripted->Text(i);
    const std::unique_ptr<Project> stored = StoredProject(id);
    EXPECT_EQ(stored->name, "Anna's name");
    EXPECT_TRUE(HasIteration(*stored, "Bert's sprint"));
}

// Each of bert's saves renames the same iteration; anna's copy takes each
// one in through the watcher. With `localEdit`, anna renames the project
// before the second merge and keeps that edit unsaved until the end.
class SuccessiveMergesTest : public ServerWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SuccessiveMergesTest, EveryWatcherMergeWorksAndTheUsersOwnSaveAsksNothing) {
    const bool localEdit = GetParam();
    const Guid id = StoreApollo();
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    for (const std::string sprint : {"Sprint A", "Sprint B", "Sprint C"}) {
        if (localEdit && sprint == "Sprint B") {
            doc->GetProject().name = "Anna's name";
            doc->SetModifiedFlag(true);
        }
        BertChanges(id, [&](Project& p) { p.iterations.at(0)->name = sprint; });
        scripted->Answer(PromptAnswer::Yes);
        ASSERT_TRUE(QTest::qWaitFor([&] { return doc->GetProject().iterations.at(0)->name == sprint; }, 5000))
            << sprint << ": " << (scripted->shown.empty() ? "" : scripted->Text(scripted->shown.size() - 1));
        EXPECT_EQ(doc->GetProject().serverTimestamp, service.Documents().at(GuidToString(id)).revision);
    }
    ASSERT_EQ(scripted->shown.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(scripted->Text(i).find("was modified on server by user 'bert'"), std::string::npos)
            << scripted->Text(i);
    EXPECT_EQ(doc->GetProject().name, localEdit ? "Anna's name" : "Apollo");
    EXPECT_EQ(doc->IsModified(), localEdit);

    doc->GetProject().AddIteration("Anna's sprint");
    doc->SetModifiedFlag(true);
    EXPECT_TRUE(doc->DoFileSave());
    EXPECT_EQ(scripted->shown.size(), 3u) << scripted->Text(scripted->shown.size() - 1);
    const auto stored = StoredProject(id);
    EXPECT_EQ(stored->iterations.at(0)->name, "Sprint C");
    EXPECT_TRUE(HasIteration(*stored, "Anna's sprint"));
    EXPECT_EQ(stored->name, localEdit ? "Anna's name" : "Apollo");
    EXPECT_EQ(service.Documents().at(GuidToString(id)).lastAuthor, "anna");
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutALocalEdit, SuccessiveMergesTest, ::testing::Bool());

TEST_F(ServerWindowTest, ASaveThatMergedAndThenFailedItsUploadAsksWhereTheColleagueMayHaveBuiltOnIt) {
    const Guid id = StoreApollo();
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    doc->GetProject().name = "Anna's name";
    doc->SetModifiedFlag(true);

    // The first upload meets bert's revision; the one after the merge meets
    // a gateway's time-out, and the service may still store it. The network
    // goes with it: the window hears nothing more of the server until bert
    // has stored again.
    BertChanges(id, [](Project& p) { p.iterations.at(0)->name = "Sprint A"; });
    SetFault({.operation = "SaveProjectV2", .status = 504, .after = 1});
    NetworkGoes();
    EXPECT_FALSE(doc->DoFileSave());
    // The revision the save merged is the one the watcher asks after now.
    EXPECT_TRUE(app->Watched().AnyAwaitingOutcome());
    ASSERT_EQ(scripted->shown.size(), 1u);
    EXPECT_EQ(scripted->Text(0).rfind("Cannot connect to server.\n", 0), 0u) << scripted->Text(0);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetProject().iterations.at(0)->name, "Sprint A");

    // Bert renames the same iteration again. Whether he built on the upload
    // (and took anna's name back) or on the revision before it, the window
    // cannot tell, and the two disagree on the project's name: the save
    // asks in bert's name, and Cancel keeps every edit of anna's.
    BertChanges(id, [](Project& p) { p.iterations.at(0)->name = "Sprint B"; });
    NetworkBack();
    scripted->Answer(PromptAnswer::Cancel);
    EXPECT_FALSE(doc->DoFileSave());
    ASSERT_EQ(scripted->shown.size(), 2u);
    EXPECT_EQ(scripted->Text(1).rfind("Automatic merge of local and server changes made by user 'bert'", 0),
              0u)
        << scripted->Text(1);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetProject().name, "Anna's name");
    EXPECT_EQ(StoredProject(id)->iterations.at(0)->name, "Sprint B");
}

TEST_F(ServerWindowTest, WatcherTakesTheUsersOwnLostUploadWithoutAsking) {
    const Guid id = StoreApollo();
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    doc->GetProject().AddIteration("First edit");
    doc->SetModifiedFlag(true);
    SetFault({.operation = "SaveProjectV2", .drop = true});
    NetworkGoes();
    EXPECT_FALSE(doc->DoFileSave());
    NetworkBack();
    ASSERT_EQ(scripted->shown.size(), 1u);
    const int64_t stored = service.Documents().at(GuidToString(id)).revision;

    // The watcher sees anna's revision: it is the lost upload, taken quietly.
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc->GetProject().serverTimestamp == stored; }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(scripted->shown.size(), 1u) << scripted->Text(scripted->shown.size() - 1);
    // Nothing was edited since: the document is that revision.
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(HasIteration(doc->GetProject(), "First edit"));

    // The next save goes on from it with every edit.
    doc->GetProject().name = "Second edit";
    doc->SetModifiedFlag(true);
    EXPECT_TRUE(doc->DoFileSave());
    EXPECT_EQ(scripted->shown.size(), 1u) << scripted->Text(scripted->shown.size() - 1);
    const auto project = StoredProject(id);
    EXPECT_EQ(project->name, "Second edit");
    EXPECT_TRUE(HasIteration(*project, "First edit"));
    EXPECT_EQ(Requests("GetProjectV2"), 2);

    // Another lost upload, overtaken by anna's save from elsewhere of the
    // revision before it: that is not the upload, so the question comes,
    // and Yes merges.
    const std::vector<uint8_t> before = service.Documents().at(GuidToString(id)).bytes;
    doc->GetProject().AddIteration("Third edit");
    doc->SetModifiedFlag(true);
    SetFault({.operation = "SaveProjectV2", .drop = true});
    NetworkGoes();
    EXPECT_FALSE(doc->DoFileSave());
    NetworkBack();
    ASSERT_EQ(scripted->shown.size(), 2u);
    service.StoreAs("anna", before);
    BertChanges(
        id, [](Project& p) { p.AddIteration("Elsewhere"); }, "anna");
    scripted->Answer(PromptAnswer::Yes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return HasIteration(doc->GetProject(), "Elsewhere"); }, 5000));
    ASSERT_EQ(scripted->shown.size(), 3u);
    EXPECT_NE(scripted->Text(2).find("modified on server by user 'anna'"), std::string::npos);
    EXPECT_TRUE(HasIteration(doc->GetProject(), "Third edit"));
}

TEST_F(ServerWindowTest, WatcherLeavesADocumentAloneWhileItsPageIsEdited) {
    KestrelmondeView::SetSheetFactory([](SheetKind, ModelObject*, KestrelmondeDoc&, KestrelmondeView&) {
        return static_cast<ViewSheet*>(new EditedSheet);
    });
    EditedSheet::modified = true;
    const Guid id = StoreApollo();
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    TreeViewOf(*doc)->SelectNode(TreeViewOf(*doc)->topLevelItem(0));
    ASSERT_TRUE(ViewOf(*doc)->IsActivePageModified());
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

    // Once the edit is over, the question held back comes at the next pass,
    // without a further revision, and only once.
    EditedSheet::modified = false;
    scripted->Answer(PromptAnswer::Yes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return HasIteration(doc->GetProject(), "Edited meanwhile"); }, 5000));
    const int merged = revisionQueries();
    ASSERT_TRUE(QTest::qWaitFor([&] { return revisionQueries() >= merged + 3; }, 5000));
    QTest::qWait(50);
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
    // The reopened document may take the closed one's address: wait for its content.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Active() && Active()->GetProject().name == "Bert's name"; }, 5000));
    EXPECT_EQ(Active()->GetProject().name, "Bert's name");
    ASSERT_EQ(scripted->shown.size(), 2u);
    EXPECT_NE(scripted->Text(1).find("made by user 'bert' is impossible"), std::string::npos);
}

// Where the project is stored is no part of an edit: a project step made
// before the document moved stays undoable, and an undo or redo leaves the
// document where it now is.
class ServerStorageUndoTest : public ServerWindowTest {
protected:
    void Rename(KestrelmondeDoc& doc, const std::string& name) {
        Project& project = doc.GetProject();
        doc.ApplyChange(project, 0, [&] { project.name = name; });
    }
    void ExpectUndoAndRedo(KestrelmondeDoc& doc, const std::string& before, const std::string& after) {
        const Project& project = doc.GetProject();
        const int64_t timestamp = project.serverTimestamp;
        const std::string serverName = project.serverDocumentName;
        const size_t shown = scripted->shown.size();
        // The commands' states follow the document on the router's next pass.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Command(cmd::Undo)->isEnabled(); }, 5000));
        Command(cmd::Undo)->trigger();
        EXPECT_EQ(project.name, before);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Command(cmd::Redo)->isEnabled(); }, 5000));
        Command(cmd::Redo)->trigger();
        EXPECT_EQ(project.name, after);
        Command(cmd::Undo)->trigger();
        EXPECT_EQ(project.name, before);
        EXPECT_EQ(project.serverTimestamp, timestamp);
        EXPECT_EQ(project.serverDocumentName, serverName);
        EXPECT_EQ(scripted->shown.size(), shown) << scripted->Text(scripted->shown.size() - 1);
    }
};

TEST_F(ServerStorageUndoTest, SaveAsOfAServerDocumentToALocalFile) {
    StoreApollo();
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    Rename(*doc, "Apollo renamed");
    const std::u16string path = folders.Path("apollo.kstz").toStdU16String();
    doc->chooseSavePath = [&] { return std::optional<std::u16string>(path); };
    Command(cmd::FileSaveAs)->trigger();
    ASSERT_EQ(doc->GetPathName(), path);
    ASSERT_EQ(doc->GetProject().serverTimestamp, 0);
    ExpectUndoAndRedo(*doc, "Apollo", "Apollo renamed");
    EXPECT_EQ(doc->GetProject().serverDocumentName, "");
}

TEST_F(ServerStorageUndoTest, OwnLostUploadTakenByTheWatcher) {
    const Guid id = StoreApollo();
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    const int64_t opened = doc->GetProject().serverTimestamp;
    Rename(*doc, "First edit");
    SetFault({.operation = "SaveProjectV2", .drop = true});
    NetworkGoes();
    Command(cmd::FileSave)->trigger();
    NetworkBack();
    ASSERT_EQ(scripted->shown.size(), 1u);
    const int64_t stored = service.Documents().at(GuidToString(id)).revision;
    ASSERT_NE(stored, opened);
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc->GetProject().serverTimestamp == stored; }, 5000));
    ExpectUndoAndRedo(*doc, "Apollo", "First edit");
}

TEST_F(ServerStorageUndoTest, OwnLostUploadTakenByTheNextSave) {
    const Guid id = StoreApollo();
    KestrelmondeDoc* doc = OpenFirstFromServer();
    ASSERT_NE(doc, nullptr);
    // Only the save may take the lost upload in.
    app->UnregisterWatchedDocument(doc);
    const int64_t opened = doc->GetProject().serverTimestamp;
    Rename(*doc, "First edit");
    SetFault({.operation = "SaveProjectV2", .drop = true});
    NetworkGoes();
    Command(cmd::FileSave)->trigger();
    NetworkBack();
    ASSERT_EQ(scripted->shown.size(), 1u);
    const int64_t stored = service.Documents().at(GuidToString(id)).revision;

    // The next save takes that revision as its own; the reply to its own
    // upload is lost as well.
    Rename(*doc, "Second edit");
    SetFault({.operation = "SaveProjectV2", .drop = true, .after = 1});
    NetworkGoes(1);  // after the save asked who stored the revision it met
    Command(cmd::FileSave)->trigger();
    NetworkBack();
    ASSERT_EQ(scripted->shown.size(), 2u);
    EXPECT_EQ(Requests("SaveProjectV2"), 3);
    ASSERT_EQ(doc->GetProject().serverTimestamp, stored);
    ASSERT_NE(stored, opened);
    EXPECT_TRUE(doc->IsModified());
    ExpectUndoAndRedo(*doc, "First edit", "Second edit");
    Command(cmd::Undo)->trigger();
    EXPECT_EQ(doc->GetProject().name, "Apollo");
    EXPECT_EQ(scripted->shown.size(), 2u) << scripted->Text(scripted->shown.size() - 1);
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
