// An upload whose outcome the window cannot know is settled by when things
// were heard: how soon a colleague's revision came after the window last
// heard the one her upload was made against. These rows keep that timeline
// under what a laptop and a user do to it: a suspend between the hearing and
// the colleague's store, a failure box read for longer than a colleague
// takes to store, the window held while the watcher hears her late store and
// a colleague's on top of it, and a rename on the server before the window
// gets to what it heard or while her upload awaits its outcome. The watcher
// runs on its own thread throughout.
#include <thread>

#include "ServerWindowFixture.h"
#include "platform/ElapsedClock.h"

namespace km::test {
namespace {

enum class History {
    // A router's 503 after it passed the upload on; the window hears the
    // revision she built on, then the machine sleeps or is paused (the row's
    // clocks): meanwhile her upload is stored and bert takes her rename
    // back. Nothing he stored shows whether he built on her store.
    SleepBeforeTheColleague,
    // Her upload is lost on its way ("Error code: 52"); the server answers
    // throughout. She reads the failure box for longer than a colleague
    // takes to store, and bert stores a change of his own meanwhile.
    FailureBoxReadSlowly,
    // A router's 503 after forwarding; while the failure box holds the
    // window, her upload is stored and the watcher hears it, and bert, 20 s
    // later, takes her rename back on top of it.
    HerStoreThenHisWhileHeld,
    // A router's 503 after forwarding; while the box holds the window, her
    // upload is stored and heard, and the document is renamed on the server
    // before the window gets to what the watcher heard.
    RenameBeforeTheHandling,
    // Her upload is lost on its way; while the failure box stands, bert
    // stores on the revision she built on right after the window last
    // heard it, the watcher hears him at once, and the box stands on past
    // the bound while the watcher's passes hear his revision again. It
    // counts from when it was first heard.
    HisStoreHeardSoonThenHeld,
    // A save whose upload the service never saw; the wall clock is then set
    // back (the row's clocks). The window asks every few seconds until no
    // store of it can come, on a clock that no setting moves.
    WallSetBackAfterAFailedSave,
    // A router's 503 after forwarding; while her upload awaits its outcome,
    // the document is renamed on the server: by her, in Open Document From
    // Server, or by bert. Then her upload is stored, and the service names
    // each copy it hands out by the title it lists (the new one). With
    // `...AndHisOnIt`, bert stores on her store while the window is held.
    HerRenameThenHerStore,
    HisRenameThenHerStore,
    HerRenameThenHerStoreAndHisOnIt,
    // Her upload is lost on its way; the window hears the revision she
    // built on, and bert stores at once. Her next save meets his revision,
    // and its question who stored the copy meets a second store of his,
    // whose copy comes only after the lid was closed for a while. No
    // watcher asks: his second revision counts from the answer that named
    // it.
    HisSecondStoreMetByTheQuestion,
    // As above, but her next upload is lost too, and the question right
    // after it hears bert's revision; the lid closes before the save after
    // that meets it. It counts from that answer.
    HisStoreHeardRightAfterHerUpload,
};

// How each clock of her machine and the server's moves while the history
// sleeps, in seconds. A suspend moves them all but the steady clock; a
// paused virtual machine moves the server's alone, and its wall clock is
// put right later, slowly or at once.
struct Clocks {
    int boot = 70;
    int wall = 70;
    int server = 70;
    // The service's answers carry their Date.
    bool dated = true;
    // The wall clock is put right only once the window has asked.
    bool wallLate = false;
};

struct TimelineRow {
    const char* label;
    History history;
    bool oldForm = false;
    Clocks clocks = {};
    friend void PrintTo(const TimelineRow& row, std::ostream* out) { *out << row.label; }
};

class UploadTimelineWindowTest : public ServerWindowTest, public ::testing::WithParamInterface<TimelineRow> {
protected:
    static constexpr const char* kMergeImpossible = "Automatic merge of local and server changes";
    static constexpr const char* kModifiedByBert = "was modified on server by user 'bert'";
    using ms = std::chrono::milliseconds;
    using s = std::chrono::seconds;

    // The recheck of a document that awaits an outcome often enough for the
    // test to reach; the pass over every document too, except where only
    // the recheck may hear the server while the box stands.
    ServerWatcherTiming WatcherTiming() const override {
        const History history = GetParam().history;
        if (history == History::HisSecondStoreMetByTheQuestion ||
            history == History::HisStoreHeardRightAfterHerUpload)
            return {std::chrono::hours(1), ms(10), std::chrono::hours(1)};
        const bool recheckAlone =
            history == History::FailureBoxReadSlowly || history == History::WallSetBackAfterAFailedSave;
        return {recheckAlone ? std::chrono::hours(1) : ms(300), ms(10), ms(100)};
    }

    void TearDown() override {
        ElapsedClock::SetWall({});
        BeforeAnswer(nullptr);
        ServerWindowTest::TearDown();
    }

    // What happens on the server's thread as a request comes, before it is
    // answered (given its SOAP action).
    HttpResponse Answer(const HttpRequest& request) override {
        std::function<void(const std::string&)> meanwhile;
        {
            std::lock_guard lock(faultMutex);
            meanwhile = beforeAnswer;
        }
        if (meanwhile)
            meanwhile(request.Header("SOAPAction"));
        return ServerWindowTest::Answer(request);
    }
    void BeforeAnswer(std::function<void(const std::string&)> meanwhile) {
        std::lock_guard lock(faultMutex);
        beforeAnswer = std::move(meanwhile);
    }

    // The row's clocks move as the history sleeps.
    void Sleep() {
        const Clocks& c = GetParam().clocks;
        ElapsedClock::Skip(s(c.boot));
        serverAheadMs += std::chrono::duration_cast<ms>(s(c.server)).count();
        if (!c.wallLate)
            SetTheWallRight();
    }
    void SetTheWallRight() {
        const Clocks& c = GetParam().clocks;
        ElapsedClock::SetWall(s(c.wall - c.boot));
    }

    std::string Upload() const { return GetParam().oldForm ? "SaveProject" : "SaveProjectV2"; }

    // The service stores the upload a front end answered with a page.
    void StoreHerHeldUpload() {
        ASSERT_NO_FATAL_FAILURE(StoreHeldUpload());
        ASSERT_EQ(service.Documents().at(key).lastAuthor, "anna");
    }

    // bert opens what the server holds now, changes it and stores it, in
    // the form it is kept in.
    void BertStores(const std::function<void(Project&)>& change) {
        if (GetParam().oldForm)
            StoreBertsOldFormChange(key, change);
        else
            BertChanges(id, change);
    }

    // The window's thread stays in the box: no event is handled, as while
    // a user reads it. The watcher's thread goes on asking.
    static void HoldTheWindow() { std::this_thread::sleep_for(ms(600)); }

    // What happens while anna reads the failure box of her save.
    void WhileTheFailureBoxStands(const std::function<void()>& meanwhile) {
        scripted->onShow = [this, meanwhile](size_t shown) {
            if (scripted->Text(shown).rfind("Cannot connect to server.", 0) != 0)
                return;
            // Once: the closure goes with the handler, so it runs from a copy.
            const std::function<void()> run = meanwhile;
            scripted->onShow = nullptr;
            run();
        };
    }

    void Save() {
        ASSERT_TRUE(Command(cmd::FileSave)->isEnabled());
        Command(cmd::FileSave)->trigger();
    }

    std::unique_ptr<Project> Stored() { return StoredEitherForm(key); }

    // The watcher offers to merge bert's revision, the window takes it in,
    // and her next save stores her rename and iteration beside his.
    void ExpectBothKeptAfterTheWatchersOffer(KestrelmondeDoc& doc) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Count(kModifiedByBert) > 0; }, 5000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return doc.GetProject().serverTimestamp == service.Documents().at(key).revision; }));
        Save();
        const std::unique_ptr<Project> stored = Stored();
        EXPECT_EQ(stored->name, "Apollo-A");
        EXPECT_TRUE(HasIteration(*stored, "A-iter"));
        EXPECT_TRUE(HasIteration(*stored, "Bert's iteration"));
    }

    size_t Count(const char* text) const {
        size_t n = 0;
        for (size_t i = 0; i < scripted->shown.size(); ++i)
            n += scripted->Text(i).find(text) != std::string::npos;
        return n;
    }

    // No text names a user the server did not name, nor anna herself.
    void ExpectNoTextNamesNobodyOrHer() const {
        for (size_t i = 0; i < scripted->shown.size(); ++i) {
            EXPECT_EQ(scripted->Text(i).find("user ''"), std::string::npos) << scripted->Text(i);
            EXPECT_EQ(scripted->Text(i).find("'anna'"), std::string::npos) << scripted->Text(i);
        }
    }

    Guid id;
    std::string key;
    std::function<void(const std::string&)> beforeAnswer;
};

TEST_P(UploadTimelineWindowTest, NoColleaguesChangeIsUndoneAndNoQuestionComesWithoutACause) {
    const TimelineRow& row = GetParam();
    id = row.oldForm ? StoreOldForm("Apollo") : StoreApollo();
    key = GuidToString(id);
    scripted->AnswerAlways(u"This project is currently stored using", PromptAnswer::No);
    scripted->AnswerAlways(u"Automatic merge of local and server changes", PromptAnswer::Cancel);
    ASSERT_TRUE(app->OpenServerDocument(id, u"Apollo"));
    KestrelmondeDoc* doc = Active();
    ASSERT_NE(doc, nullptr);
    serverDates = row.clocks.dated;
    doc->ApplyChange(doc->GetProject(), 0, [&] { doc->GetProject().name = "Apollo-A"; });

    const auto bertRenamesIteration = [](Project& p) { p.iterations.at(0)->name = "Bert's iteration"; };
    const auto bertTakesRenameBack = [](Project& p) { p.name = "Apollo"; };
    switch (row.history) {
        case History::SleepBeforeTheColleague: {
            HoldNextUpload();
            SetFault({.operation = Upload(), .status = 503, .body = "unavailable"});
            const auto before = ElapsedClock::now();
            Save();
            ASSERT_TRUE(QTest::qWaitFor([&] { return doc->BaseHeardAt() && *doc->BaseHeardAt() >= before; }));
            // The lid closes, or the host pauses the machine: no network,
            // and a minute passes on the clocks that count it.
            NetworkGoes();
            QTest::qWait(300);
            Sleep();
            ASSERT_NO_FATAL_FAILURE(StoreHerHeldUpload());
            BertStores(bertTakesRenameBack);
            NetworkBack();
            // Whether bert built on her store nothing shows: he is asked about.
            ASSERT_TRUE(QTest::qWaitFor([&] { return Count(kMergeImpossible) > 0; }, 5000));
            EXPECT_EQ(Count(kModifiedByBert), 1u);
            SetTheWallRight();
            Save();
            EXPECT_EQ(Stored()->name, "Apollo");
            break;
        }
        case History::FailureBoxReadSlowly: {
            SetFault({.operation = Upload(), .unseen = true});
            doc->ApplyChange(doc->GetProject(), 0, [&] { doc->GetProject().AddIteration("A-iter"); });
            WhileTheFailureBoxStands([&] {
                HoldTheWindow();
                ElapsedClock::Skip(s(24));
                HoldTheWindow();
                BertStores(bertRenamesIteration);
                HoldTheWindow();
            });
            Save();
            // His revision came within seconds of the last hearing of hers:
            // he built on no upload of hers, and both are kept.
            ExpectBothKeptAfterTheWatchersOffer(*doc);
            break;
        }
        case History::HerStoreThenHisWhileHeld: {
            HoldNextUpload();
            SetFault({.operation = Upload(), .status = 503, .body = "unavailable"});
            WhileTheFailureBoxStands([&] {
                HoldTheWindow();
                StoreHerHeldUpload();
                HoldTheWindow();
                ElapsedClock::Skip(s(20));
                BertStores(bertTakesRenameBack);
                HoldTheWindow();
            });
            Save();
            // Her store is hers; his revert on it is his change, merged.
            ASSERT_TRUE(QTest::qWaitFor([&] { return Count(kModifiedByBert) > 0; }, 5000));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return doc->GetProject().serverTimestamp == service.Documents().at(key).revision; }));
            EXPECT_EQ(doc->GetProject().name, "Apollo");
            doc->ApplyChange(doc->GetProject(), 0, [&] { doc->GetProject().AddIteration("A-later"); });
            Save();
            const std::unique_ptr<Project> stored = Stored();
            EXPECT_EQ(stored->name, "Apollo");
            EXPECT_TRUE(HasIteration(*stored, "A-later"));
            break;
        }
        case History::HisStoreHeardSoonThenHeld: {
            SetFault({.operation = Upload(), .unseen = true});
            doc->ApplyChange(doc->GetProject(), 0, [&] { doc->GetProject().AddIteration("A-iter"); });
            WhileTheFailureBoxStands([&] {
                HoldTheWindow();
                BertStores([](Project& p) {
                    p.name = "Apollo";
                    p.iterations.at(0)->name = "Bert's iteration";
                });
                HoldTheWindow();
                Suspend(s(24));
                HoldTheWindow();
                HoldTheWindow();
            });
            Save();
            // He came within seconds of the last hearing of hers: built on
            // no upload of hers, and her rename is no change of his.
            ExpectBothKeptAfterTheWatchersOffer(*doc);
            break;
        }
        case History::WallSetBackAfterAFailedSave: {
            SetFault({.operation = Upload(), .status = 503, .body = "unavailable"});
            Save();
            ASSERT_TRUE(doc->HasUnsettledUpload());
            SetTheWallRight();
            const auto rechecks = [&] { return Requests("GetProjectRowVersion"); };
            // Short of the service's time for a save on the boot clock: the
            // window goes on asking.
            Suspend(s(GetServerTimeouts().serviceSave / 1000 - 5));
            int before = rechecks();
            QTest::qWait(1500);
            EXPECT_TRUE(doc->HasUnsettledUpload());
            EXPECT_GT(rechecks(), before);
            // Past it: settled within a recheck or two, and no more asking.
            Suspend(s(5));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !doc->HasUnsettledUpload(); }, 3000));
            QTest::qWait(300);
            before = rechecks();
            QTest::qWait(1500);
            EXPECT_EQ(rechecks(), before);
            break;
        }
        case History::HerRenameThenHerStore:
        case History::HisRenameThenHerStore:
        case History::HerRenameThenHerStoreAndHisOnIt: {
            const bool herRename = row.history != History::HisRenameThenHerStore;
            const bool hisOnHers = row.history == History::HerRenameThenHerStoreAndHisOnIt;
            service.WriteListedNames(true);
            HoldNextUpload();
            SetFault({.operation = Upload(), .status = 503, .body = "unavailable"});
            Save();
            ASSERT_TRUE(doc->HasUnsettledUpload());
            service.Rename(key, "Apollo 2");
            if (herRename)
                app->ServerDocumentRenamed(id, u"Apollo 2");
            // The window is held while the watcher hears what the server
            // stores.
            StoreHerHeldUpload();
            if (hisOnHers) {
                HoldTheWindow();
                ElapsedClock::Skip(s(20));
                BertStores(bertRenamesIteration);
                HoldTheWindow();
            }
            ASSERT_EQ(service.Documents().at(key).title, "Apollo 2");
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return doc->GetProject().serverTimestamp == service.Documents().at(key).revision; },
                5000));
            QTest::qWait(400);
            // Her store is hers, whoever renamed the document; only bert's
            // store on it is asked about, in his name.
            EXPECT_FALSE(doc->HasUnconfirmedUpload());
            EXPECT_EQ(Count("was modified on server"), hisOnHers ? 1u : 0u);
            EXPECT_EQ(Count(kModifiedByBert), hisOnHers ? 1u : 0u);
            const std::string name = herRename ? "Apollo 2" : "Apollo";
            EXPECT_EQ(app->GetMainFrame()->GetStatusBar()->currentMessage().toStdString(),
                      "Your earlier save of '" + name + "' reached the server after all.");
            // Nothing was edited since: nothing is left to save, and no save
            // stores the same project again.
            EXPECT_FALSE(doc->IsModified());
            EXPECT_FALSE(Command(cmd::FileSave)->isEnabled());
            const std::unique_ptr<Project> stored = Stored();
            EXPECT_EQ(stored->name, "Apollo-A");
            EXPECT_EQ(service.Documents().at(key).lastAuthor, hisOnHers ? "bert" : "anna");
            EXPECT_EQ(HasIteration(doc->GetProject(), "Bert's iteration"), hisOnHers);
            break;
        }
        case History::HisSecondStoreMetByTheQuestion:
        case History::HisStoreHeardRightAfterHerUpload: {
            const bool byTheQuestion = row.history == History::HisSecondStoreMetByTheQuestion;
            SetFault({.operation = Upload(), .unseen = true});
            doc->ApplyChange(doc->GetProject(), 0, [&] { doc->GetProject().AddIteration("A-iter"); });
            Save();
            ASSERT_TRUE(doc->HasUnsettledUpload());
            ASSERT_TRUE(doc->BaseHeardAt());
            BertStores(bertRenamesIteration);
            int questions = 0;
            int reads = 0;
            if (byTheQuestion) {
                BeforeAnswer([&](const std::string& action) {
                    if (action.find("/GetProjectRowVersion\"") != std::string::npos && questions++ == 0)
                        BertStores([](Project& p) { p.AddIteration("Bert's second"); });
                    if (action.find("/GetProjectV2\"") != std::string::npos && reads++ == 1)
                        Suspend(s(24));
                });
            } else {
                SetFault({.operation = Upload(), .unseen = true});
                Save();
                ASSERT_TRUE(doc->HasUnsettledUpload());
                Suspend(s(24));
            }
            Save();
            BeforeAnswer(nullptr);
            // Both came within seconds of the last hearing of hers: built
            // on no upload of hers, and her rename is no change of his.
            EXPECT_FALSE(doc->IsModified());
            const std::unique_ptr<Project> stored = Stored();
            EXPECT_EQ(stored->name, "Apollo-A");
            EXPECT_TRUE(HasIteration(*stored, "A-iter"));
            EXPECT_TRUE(HasIteration(*stored, "Bert's iteration"));
            EXPECT_EQ(HasIteration(*stored, "Bert's second"), byTheQuestion);
            break;
        }
        case History::RenameBeforeTheHandling: {
            HoldNextUpload();
            SetFault({.operation = Upload(), .status = 503, .body = "unavailable"});
            WhileTheFailureBoxStands([&] {
                HoldTheWindow();
                StoreHerHeldUpload();
                HoldTheWindow();
                // As Open Document From Server's rename tells the window.
                app->ServerDocumentRenamed(id, u"Apollo 2");
            });
            Save();
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return doc->GetProject().serverTimestamp == service.Documents().at(key).revision; }));
            EXPECT_FALSE(doc->HasUnconfirmedUpload());
            EXPECT_EQ(doc->GetTitle(), u"SERVER\\\\Apollo 2");
            QTest::qWait(400);
            EXPECT_EQ(Count("was modified on server"), 0u);
            break;
        }
    }
    EXPECT_EQ(Count(kMergeImpossible), row.history == History::SleepBeforeTheColleague ? 2u : 0u);
    ExpectNoTextNamesNobodyOrHer();
}

INSTANTIATE_TEST_SUITE_P(
    Histories, UploadTimelineWindowTest,
    ::testing::Values(
        TimelineRow{"SleepBeforeTheColleague", History::SleepBeforeTheColleague},
        TimelineRow{"OldFormSleepBeforeTheColleague", History::SleepBeforeTheColleague, true},
        // A paused machine: neither local clock counts the pause; its
        // wall clock is slewed by 3 s, or set right after the recheck.
        TimelineRow{"PausedWallSlewed", History::SleepBeforeTheColleague, false, {0, 3, 70}},
        TimelineRow{"OldFormPausedWallSlewed", History::SleepBeforeTheColleague, true, {0, 3, 70}},
        TimelineRow{"PausedWallSetLate", History::SleepBeforeTheColleague, false, {0, 70, 70, true, true}},
        TimelineRow{
            "OldFormPausedWallSetLate", History::SleepBeforeTheColleague, true, {0, 70, 70, true, true}},
        // The local clocks disagree, the server's Date is not read.
        TimelineRow{"PausedWallSetRightUndated", History::SleepBeforeTheColleague, false, {0, 70, 0, false}},
        TimelineRow{
            "OldFormPausedWallSetRightUndated", History::SleepBeforeTheColleague, true, {0, 70, 0, false}},
        TimelineRow{
            "SuspendWallSetBackUndated", History::SleepBeforeTheColleague, false, {70, -3530, 0, false}},
        TimelineRow{"OldFormSuspendWallSetBackUndated",
                    History::SleepBeforeTheColleague,
                    true,
                    {70, -3530, 0, false}},
        TimelineRow{"HisStoreHeardSoonThenHeld", History::HisStoreHeardSoonThenHeld},
        TimelineRow{"OldFormHisStoreHeardSoonThenHeld", History::HisStoreHeardSoonThenHeld, true},
        TimelineRow{"WallSetBack300", History::WallSetBackAfterAFailedSave, false, {0, -300, 0}},
        TimelineRow{"WallSetBack3600", History::WallSetBackAfterAFailedSave, false, {0, -3600, 0}},
        TimelineRow{"FailureBoxReadSlowly", History::FailureBoxReadSlowly},
        TimelineRow{"OldFormFailureBoxReadSlowly", History::FailureBoxReadSlowly, true},
        TimelineRow{"HerStoreThenHisWhileHeld", History::HerStoreThenHisWhileHeld},
        TimelineRow{"OldFormHerStoreThenHisWhileHeld", History::HerStoreThenHisWhileHeld, true},
        TimelineRow{"RenameBeforeTheHandling", History::RenameBeforeTheHandling},
        TimelineRow{"OldFormRenameBeforeTheHandling", History::RenameBeforeTheHandling, true},
        TimelineRow{"HerRenameThenHerStore", History::HerRenameThenHerStore},
        TimelineRow{"OldFormHerRenameThenHerStore", History::HerRenameThenHerStore, true},
        TimelineRow{"HisRenameThenHerStore", History::HisRenameThenHerStore},
        TimelineRow{"OldFormHisRenameThenHerStore", History::HisRenameThenHerStore, true},
        TimelineRow{"HerRenameThenHerStoreAndHisOnIt", History::HerRenameThenHerStoreAndHisOnIt},
        TimelineRow{"OldFormHerRenameThenHerStoreAndHisOnIt", History::HerRenameThenHerStoreAndHisOnIt, true},
        TimelineRow{"HisSecondStoreMetByTheQuestion", History::HisSecondStoreMetByTheQuestion},
        TimelineRow{"OldFormHisSecondStoreMetByTheQuestion", History::HisSecondStoreMetByTheQuestion, true},
        TimelineRow{"HisStoreHeardRightAfterHerUpload", History::HisStoreHeardRightAfterHerUpload},
        TimelineRow{"OldFormHisStoreHeardRightAfterHerUpload", History::HisStoreHeardRightAfterHerUpload,
                    true}),
    [](const ::testing::TestParamInfo<TimelineRow>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace km::test
