// An upload whose outcome the window cannot know is settled by when things
// were heard: how soon a colleague's revision came after the window last
// heard the one her upload was made against. These rows keep that timeline
// under what a laptop and a user do to it: a suspend between the hearing and
// the colleague's store, a failure box read for longer than a colleague
// takes to store, the window held while the watcher hears her late store and
// a colleague's on top of it, and a rename on the server before the window
// gets to what it heard. The watcher runs on its own thread throughout.
#include <thread>

#include "ServerWindowFixture.h"
#include "platform/ElapsedClock.h"

namespace km::test {
namespace {

enum class History {
    // A router's 503 after it passed the upload on; the window hears the
    // revision she built on, then the laptop sleeps: meanwhile her upload is
    // stored and bert takes her rename back. Nothing he stored shows
    // whether he built on her store.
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
};

struct TimelineRow {
    const char* label;
    History history;
    bool oldForm = false;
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
        const bool recheckAlone = GetParam().history == History::FailureBoxReadSlowly;
        return {recheckAlone ? std::chrono::hours(1) : ms(300), ms(10), ms(100)};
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
            // The lid closes: no network, and a minute passes on every clock
            // but the steady one.
            NetworkGoes();
            QTest::qWait(300);
            ElapsedClock::Skip(s(70));
            ASSERT_NO_FATAL_FAILURE(StoreHerHeldUpload());
            BertStores(bertTakesRenameBack);
            NetworkBack();
            // Whether bert built on her store nothing shows: he is asked about.
            ASSERT_TRUE(QTest::qWaitFor([&] { return Count(kMergeImpossible) > 0; }, 5000));
            EXPECT_EQ(Count(kModifiedByBert), 1u);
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
            ASSERT_TRUE(QTest::qWaitFor([&] { return Count(kModifiedByBert) > 0; }, 5000));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return doc->GetProject().serverTimestamp == service.Documents().at(key).revision; }));
            Save();
            const std::unique_ptr<Project> stored = Stored();
            EXPECT_EQ(stored->name, "Apollo-A");
            EXPECT_TRUE(HasIteration(*stored, "A-iter"));
            EXPECT_TRUE(HasIteration(*stored, "Bert's iteration"));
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
    ::testing::Values(TimelineRow{"SleepBeforeTheColleague", History::SleepBeforeTheColleague},
                      TimelineRow{"OldFormSleepBeforeTheColleague", History::SleepBeforeTheColleague, true},
                      TimelineRow{"FailureBoxReadSlowly", History::FailureBoxReadSlowly},
                      TimelineRow{"OldFormFailureBoxReadSlowly", History::FailureBoxReadSlowly, true},
                      TimelineRow{"HerStoreThenHisWhileHeld", History::HerStoreThenHisWhileHeld},
                      TimelineRow{"OldFormHerStoreThenHisWhileHeld", History::HerStoreThenHisWhileHeld, true},
                      TimelineRow{"RenameBeforeTheHandling", History::RenameBeforeTheHandling},
                      TimelineRow{"OldFormRenameBeforeTheHandling", History::RenameBeforeTheHandling, true}),
    [](const ::testing::TestParamInfo<TimelineRow>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace km::test
