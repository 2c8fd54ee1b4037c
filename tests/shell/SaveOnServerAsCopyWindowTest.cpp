// Save On Server As into a page that a front end gave after it passed the
// upload on: the server does not hold the new document when the window
// asks right after, and the service stores it a moment later, or never.
// No server document is left that nobody knows of, and a second try makes
// no second copy.
#include "ServerWindowFixture.h"
#include "core/GuidText.h"
#include "model/Iteration.h"
#include "platform/ElapsedClock.h"
#include "shell/document/StructureChange.h"

namespace km::test {
namespace {

constexpr const char* kPageAfterForwarding = "<html><body><h1>503 Service Unavailable</h1></body></html>";
constexpr const char* kMayStillAppear =
    "It could not be found out whether the server stored the document as 'Apollo copy'.\nIt may still "
    "appear on the server during the next minutes.\nLook for it in 'Open Document From Server' before you "
    "save it on the server again.";
constexpr const char* kRenamedCopy = "Apollo copy for bert";
std::string BecameTheCopy(const std::string& name) {
    return "The server has stored the document as '" + name +
           "', although its reply did not arrive.\nThe document is now that server document.";
}
constexpr const char* kToldWhereItIs =
    "The server has stored the document as 'Apollo copy', although its reply did not arrive.\nIt is "
    "listed under 'Recent Documents' and in 'Open Document From Server'.";

class SaveOnServerAsCopyTest : public ServerWindowTest {
protected:
    // The watcher's minute pass never comes in a test; the copy is looked
    // for at the recheck's pace.
    ServerWatcherTiming WatcherTiming() const override {
        return {std::chrono::hours(1), std::chrono::milliseconds(10), std::chrono::milliseconds(30)};
    }
    void TearDown() override {
        ServerWindowTest::TearDown();
        SetServerTimeouts({});
        ElapsedClock::SetWall({});
    }

    // anna's "Apollo": a local file, or opened from the server, where bert
    // keeps it in the older form.
    KestrelmondeDoc* OpenApollo(bool oldForm) {
        if (oldForm) {
            EXPECT_TRUE(app->OpenServerDocument(StoreOldForm("Apollo"), u"Apollo"));
            return Active();
        }
        StoreApollo();
        KestrelmondeDoc* doc = OpenFirstFromServer();
        if (doc) {
            EXPECT_TRUE(doc->DoSave(folders.Path("apollo.kstz").toStdU16String()));
        }
        return doc;
    }

    // Save On Server As "Apollo copy": a front end passes the upload on and
    // answers with a 503 page before the service has stored it. Its failure
    // is told, and that the copy may still appear; the document is what it
    // was.
    void SaveAsIntoAPage(KestrelmondeDoc& doc) {
        doc.chooseServerName = [] { return std::optional<std::u16string>(u"Apollo copy"); };
        const std::u16string title = doc.GetTitle();
        HoldNextUpload();
        // The current form whatever the document's: a page meets it.
        SetFault({.operation = "SaveProjectV2", .status = 503, .body = kPageAfterForwarding});
        Command(cmd::SaveOnServerAs)->trigger();
        ASSERT_EQ(scripted->shown.size(), 2u);
        EXPECT_EQ(scripted->Text(0).rfind("Cannot connect to server.\n", 0), 0u) << scripted->Text(0);
        EXPECT_EQ(scripted->Text(1), kMayStillAppear);
        EXPECT_EQ(doc.GetTitle(), title);
        EXPECT_EQ(Copies(), 0);
        const std::optional<HttpRequest> held = HeldUpload();
        ASSERT_TRUE(held.has_value());
        const auto upload = service.ReadUpload(*held);
        ASSERT_TRUE(upload.has_value());
        copyId = StringToGuid(upload->id);
        EXPECT_TRUE(doc.SeeksCopy(copyId));
        EXPECT_TRUE(app->Sought().Seeks(copyId));
    }

    // As the tree adds one and its page names it.
    static void AddIteration(KestrelmondeDoc& doc, const std::string& name) {
        Project& project = doc.GetProject();
        IterationPtr added;
        {
            StructureChange change(doc, project);
            added = project.AddIteration("New");
            change.Added(*added, added->id);
        }
        doc.ApplyChange(*added, 0, [&] { added->name = name; });
    }

    // Under the name it was saved as, or the one it was renamed to.
    int Copies() const {
        int copies = 0;
        for (const auto& [key, stored] : service.Documents())
            copies += stored.title == "Apollo copy" || stored.title == kRenamedCopy ? 1 : 0;
        return copies;
    }

    bool RecentListHolds(const Guid& id, const std::u16string& name = u"Apollo copy") const {
        const RecentFileList& recent = *app->GetRecentFileList();
        for (int k = 0; k < recent.GetSize(); ++k)
            if (recent.GetEntryGuid(k) == id && recent.GetEntryName(k) == name)
                return true;
        return false;
    }

    Guid copyId;
};

// What happens between the failed Save On Server As and the store.
enum class Meanwhile {
    Nothing,
    // anna renames the first iteration and adds one.
    Edits,
    ClosesTheWindow,
    // bert finds the copy in the server's list and stores on it before the
    // window hears of it.
    ColleagueStoresOnTheCopy,
    // The service writes the name it lists a document under into each copy
    // it hands out, and the copy is renamed there before the window hears
    // of it.
    CopyRenamedOnServer,
};

struct LateCopyRow {
    const char* label;
    bool oldForm = false;
    Meanwhile meanwhile = Meanwhile::Nothing;
    friend void PrintTo(const LateCopyRow& row, std::ostream* out) { *out << row.label; }
};

class LateCopyTest : public SaveOnServerAsCopyTest, public ::testing::WithParamInterface<LateCopyRow> {};

TEST_P(LateCopyTest, TheWindowTakesTheCopyOrTellsWhereItIs) {
    const LateCopyRow& row = GetParam();
    const bool renamed = row.meanwhile == Meanwhile::CopyRenamedOnServer;
    service.WriteListedNames(renamed);
    KestrelmondeDoc* doc = OpenApollo(row.oldForm);
    ASSERT_NE(doc, nullptr);
    const Guid formerId = doc->GetProject().id;
    ASSERT_NO_FATAL_FAILURE(SaveAsIntoAPage(*doc));
    EXPECT_EQ(doc->GetProject().id, formerId);

    switch (row.meanwhile) {
        case Meanwhile::Nothing: break;
        case Meanwhile::Edits:
            doc->ApplyChange(*doc->GetProject().iterations.at(0), 0,
                             [&] { doc->GetProject().iterations.at(0)->name = "Renamed since"; });
            AddIteration(*doc, "Added since");
            break;
        case Meanwhile::ClosesTheWindow:
            app->Documents().DiscardDocument(doc);
            doc = nullptr;
            break;
        case Meanwhile::ColleagueStoresOnTheCopy:
        case Meanwhile::CopyRenamedOnServer: NetworkGoes(); break;
    }
    ASSERT_NO_FATAL_FAILURE(StoreHeldUpload());
    ASSERT_EQ(Copies(), 1);
    const std::unique_ptr<Project> uploaded = StoredProject(copyId);
    if (row.meanwhile == Meanwhile::ColleagueStoresOnTheCopy) {
        BertChanges(copyId, [](Project& p) { p.name = "Bert's copy"; });
        NetworkBack();
    }
    if (renamed) {
        service.Rename(GuidToString(copyId), kRenamedCopy);
        NetworkBack();
    }
    const std::string listedName = renamed ? kRenamedCopy : "Apollo copy";
    const bool taken =
        row.meanwhile != Meanwhile::ClosesTheWindow && row.meanwhile != Meanwhile::ColleagueStoresOnTheCopy;
    ASSERT_TRUE(QTest::qWaitFor([&] { return scripted->shown.size() == 3; }, 5000));
    EXPECT_EQ(scripted->Text(2), taken ? BecameTheCopy(listedName) : kToldWhereItIs);
    EXPECT_FALSE(app->Sought().Any());
    EXPECT_TRUE(RecentListHolds(copyId, Utf8ToWide(listedName)));
    if (!taken) {
        if (doc) {
            EXPECT_EQ(doc->GetProject().id, formerId);
            EXPECT_FALSE(doc->SeeksCopy(copyId));
        }
        EXPECT_EQ(Copies(), 1);
        return;
    }

    // The document is that server document under the name the server lists,
    // as a stored Save On Server As makes it; what anna did since is unsaved
    // against it.
    const auto stored = service.Documents().at(GuidToString(copyId));
    EXPECT_EQ(doc->GetTitle(), u"SERVER\\\\" + Utf8ToWide(listedName));
    EXPECT_EQ(doc->GetProject().serverDocumentName, listedName);
    EXPECT_EQ(doc->GetStorageKind(), StorageServer);
    EXPECT_EQ(doc->GetProject().id, copyId);
    EXPECT_EQ(doc->GetProject().serverTimestamp, stored.revision);
    EXPECT_EQ(doc->GetProject().iterations.at(0)->id, uploaded->iterations.at(0)->id);
    EXPECT_EQ(doc->IsModified(), row.meanwhile == Meanwhile::Edits);
    EXPECT_EQ(app->Watched().Copy().at(doc).guid, copyId);

    // Her next save stores on that copy: no question, no second copy.
    doc->GetProject().name = "Saved again";
    doc->SetModifiedFlag(true);
    const int currentFormUploads = Requests("SaveProjectV2");
    ASSERT_TRUE(Command(cmd::FileSave)->isEnabled());
    Command(cmd::FileSave)->trigger();
    EXPECT_EQ(scripted->shown.size(), 3u) << scripted->Text(scripted->shown.size() - 1);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Requests("SaveProjectV2"), currentFormUploads + 1);
    EXPECT_EQ(Copies(), 1);
    const std::unique_ptr<Project> saved = StoredProject(copyId);
    EXPECT_EQ(saved->name, "Saved again");
    EXPECT_EQ(doc->GetProject().serverTimestamp, service.Documents().at(GuidToString(copyId)).revision);
    if (row.meanwhile == Meanwhile::Edits) {
        EXPECT_EQ(saved->iterations.at(0)->id, uploaded->iterations.at(0)->id);
        EXPECT_EQ(saved->iterations.at(0)->name, "Renamed since");
        EXPECT_TRUE(HasIteration(*saved, "Added since"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    StoredAMomentLater, LateCopyTest,
    ::testing::Values(
        LateCopyRow{.label = "FromALocalFile"},
        LateCopyRow{.label = "FromAnOlderFormServerDocument", .oldForm = true},
        LateCopyRow{.label = "EditedSince", .meanwhile = Meanwhile::Edits},
        LateCopyRow{.label = "OlderFormEditedSince", .oldForm = true, .meanwhile = Meanwhile::Edits},
        LateCopyRow{.label = "WindowClosed", .meanwhile = Meanwhile::ClosesTheWindow},
        LateCopyRow{.label = "ColleagueStoredOnIt", .meanwhile = Meanwhile::ColleagueStoresOnTheCopy},
        LateCopyRow{.label = "RenamedOnTheServer", .meanwhile = Meanwhile::CopyRenamedOnServer}),
    [](const ::testing::TestParamInfo<LateCopyRow>& info) { return std::string(info.param.label); });

// The service stores the copy while anna reads the failure box: the window
// that asks once she has read it becomes the copy at once, and never says
// that it may still appear. Where bert found it in the server's list and
// stored on it before she closed the box, it is not hers as it stands: the
// window goes back, and the seeking tells her where it is, his store kept.
class CopyStoredWhileTheFailureIsReadTest : public SaveOnServerAsCopyTest,
                                            public ::testing::WithParamInterface<LateCopyRow> {
protected:
    std::optional<Guid> StoredCopyId() const {
        for (const auto& [key, stored] : service.Documents())
            if (stored.title == "Apollo copy")
                return StringToGuid(key);
        return std::nullopt;
    }
};

TEST_P(CopyStoredWhileTheFailureIsReadTest, TheWindowBecomesTheCopyAtOnceWhereItIsHers) {
    const bool colleague = GetParam().meanwhile == Meanwhile::ColleagueStoresOnTheCopy;
    KestrelmondeDoc* doc = OpenApollo(GetParam().oldForm);
    ASSERT_NE(doc, nullptr);
    const Guid formerId = doc->GetProject().id;
    const std::u16string formerTitle = doc->GetTitle();
    doc->chooseServerName = [] { return std::optional<std::u16string>(u"Apollo copy"); };
    HoldNextUpload();
    SetFault({.operation = "SaveProjectV2", .status = 503, .body = kPageAfterForwarding});
    scripted->onShow = [this, colleague](size_t shown) {
        if (scripted->Text(shown).rfind("Cannot connect to server.\n", 0) != 0)
            return;
        scripted->onShow = nullptr;
        ElapsedClock::Skip(std::chrono::seconds(10));
        StoreHeldUpload();
        if (colleague)
            BertChanges(*StoredCopyId(), [](Project& p) { p.name = "Bert's copy"; });
        ElapsedClock::Skip(std::chrono::seconds(77));
    };
    Command(cmd::SaveOnServerAs)->trigger();
    ASSERT_EQ(Copies(), 1);
    const std::optional<Guid> copy = StoredCopyId();
    ASSERT_TRUE(copy.has_value());
    const int64_t revision = service.Documents().at(GuidToString(*copy)).revision;
    if (colleague) {
        ASSERT_EQ(scripted->shown.size(), 2u) << scripted->Text(scripted->shown.size() - 1);
        EXPECT_EQ(scripted->Text(1), kMayStillAppear);
        ASSERT_TRUE(QTest::qWaitFor([&] { return scripted->shown.size() == 3; }, 5000));
        EXPECT_EQ(scripted->Text(2), kToldWhereItIs);
        EXPECT_EQ(doc->GetTitle(), formerTitle);
        EXPECT_EQ(doc->GetProject().id, formerId);
        EXPECT_FALSE(doc->SeeksCopy(*copy));
        EXPECT_TRUE(RecentListHolds(*copy));
        // His store stays as he made it.
        EXPECT_EQ(service.Documents().at(GuidToString(*copy)).revision, revision);
        EXPECT_EQ(StoredProject(*copy)->name, "Bert's copy");
        EXPECT_FALSE(app->Sought().Any());
        return;
    }
    ASSERT_EQ(scripted->shown.size(), 2u) << scripted->Text(scripted->shown.size() - 1);
    EXPECT_EQ(scripted->Text(1), BecameTheCopy("Apollo copy"));
    EXPECT_EQ(doc->GetTitle(), u"SERVER\\\\Apollo copy");
    EXPECT_EQ(doc->GetStorageKind(), StorageServer);
    EXPECT_EQ(doc->GetProject().id, *copy);
    EXPECT_EQ(doc->GetProject().serverTimestamp, revision);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(doc->SeeksCopy(doc->GetProject().id));
    EXPECT_FALSE(app->Sought().Any());
    // Nothing more is told once the watcher has had its turns.
    QTest::qWait(200);
    EXPECT_EQ(scripted->shown.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    StoredWhileTheBoxStood, CopyStoredWhileTheFailureIsReadTest,
    ::testing::Values(LateCopyRow{.label = "FromALocalFile"},
                      LateCopyRow{.label = "FromAnOlderFormServerDocument", .oldForm = true},
                      LateCopyRow{.label = "ColleagueStoredOnIt",
                                  .meanwhile = Meanwhile::ColleagueStoresOnTheCopy},
                      LateCopyRow{.label = "OlderFormColleagueStoredOnIt",
                                  .oldForm = true,
                                  .meanwhile = Meanwhile::ColleagueStoresOnTheCopy}),
    [](const ::testing::TestParamInfo<LateCopyRow>& info) { return std::string(info.param.label); });

// The store never comes: the window said that the copy may still appear,
// looks for it while the service may still store it, however the wall
// clock is set meanwhile, and no longer after that.
TEST_F(SaveOnServerAsCopyTest, ACopyThatNeverComesIsLookedForUntilNoStoreCanCome) {
    ServerTimeouts timeouts;
    timeouts.serviceSave = 60000;
    SetServerTimeouts(timeouts);
    KestrelmondeDoc* doc = OpenApollo(false);
    ASSERT_NE(doc, nullptr);
    ASSERT_NO_FATAL_FAILURE(SaveAsIntoAPage(*doc));

    // A wall clock set forward past the service's limit ends nothing.
    ElapsedClock::SetWall(std::chrono::hours(1));
    const int asked = Requests("GetProjectRowVersion");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Requests("GetProjectRowVersion") >= asked + 3; }, 5000));
    EXPECT_TRUE(app->Sought().Seeks(copyId));
    EXPECT_TRUE(doc->SeeksCopy(copyId));

    // Once the limit has passed on every clock, the next answer ends it,
    // without a word.
    ElapsedClock::Skip(std::chrono::seconds(61));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app->Sought().Any(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !doc->SeeksCopy(copyId); }, 5000));
    EXPECT_EQ(scripted->shown.size(), 2u);
    EXPECT_EQ(doc->GetTitle(), u"apollo.kstz");
    EXPECT_EQ(Copies(), 0);
}

}  // namespace
}  // namespace km::test
