// Saves whose upload the window cannot know the outcome of, in the real
// window, on a shared project that holds every kind of content, with a
// colleague who works through a client of his own: whatever the server
// then holds, no question names the user herself, nothing of anyone's is
// lost or undone without a word, and the server and the window end up
// holding everyone's changes.
#include "SaveHistoryOracle.h"
#include "ServerWindowFixture.h"
#include "core/ZlibSlices.h"
#include "model/Story.h"
#include "model/Task.h"
#include "shell/common/CommandIds.h"
#include "shell/document/ServerProjectLoad.h"
#include "shell/document/StructureChange.h"
#include "support/FullProject.h"

namespace km::test {
namespace {

constexpr const char16_t* kConversionQuestion = u"This project is currently stored using";
constexpr const char16_t* kFormLossQuestion = u"The project is stored on the server in the older binary form";
constexpr const char* kUnavailablePage = "<html><body><h1>503 Service Unavailable</h1></body></html>";
constexpr const char* kGatewayTimeoutPage =
    "<html><body><h1>Gateway</h1>The upstream server did not answer.</body></html>";

// How anna's saves after her first one fail.
enum class Then {
    Nothing,
    Offline,      // no server reached
    Unavailable,  // a proxy in front of a stopped service answers 503
};

// What bert does, through his own client, on top of what the server holds.
enum class Bert {
    Nothing,
    AddsIteration,
    ChangesAddresses,
    DeletesAddedIteration,
    DeletesAddedStory,
    // anna's first edit is a rename that never reaches the server; bert
    // makes the same one and adds an iteration; anna takes hers back.
    RenamesAsAnnaDid,
    // The second story of the first iteration, "Story-B".
    RenamesOtherStory,
    // On anna's stored revision: her renamed story's name taken back, or
    // that story renamed "Story-C".
    TakesStoryRenameBack,
    RenamesHerStoryAgain,
};

// What anna's first save uploads.
enum class Anna {
    AddsAndRenames,     // "A-iter" and "A-story", and the project renamed
    AddsIteration,      // "A-1" alone
    DeletesStory,       // the second story of the first iteration, alone
    RenamesProject,     // alone
    RenamesStory,       // the first story of the first iteration, "Story-A", alone
    SetsRemainingWork,  // of the first day of that story's first task, alone
};

// The rows that are no run of failed saves.
enum class Scenario {
    FailedSaves,
    // Save On Server As of an older-form document, refused by the service;
    // then a save.
    RefusedSaveOnServerAs,
    // One older-form save that merges bert's revision as the older form
    // holds the project; bert converts the document before its upload.
    ConversionBetweenTheMerges,
    // The same save, and anna accepts the conversion when it is asked again
    // after the merge.
    ConversionAtTheSecondAsk,
    // Where nothing in bert's revision shows whether he built on anna's
    // upload or on the revision before it. anna renames the first iteration,
    // bert stores on top, anna takes her rename back.
    RenameTakenBack,
    // The same after an earlier upload (adding "A-iter") that a gateway
    // answered 504 and never forwarded.
    NeverStoredThenRenameTakenBack,
    // anna deletes a story; bert stores on top; anna undoes the deletion.
    DeletionUndone,
    // anna's rename of the project never reaches the service; bert makes
    // the same rename on his own; anna takes hers back.
    SameRenameTakenBack,
    // anna adds "A-iter"; bert deletes it and stores, then stores again.
    ColleagueDeletesAndStoresAgain,
    // anna renames the first iteration "Sprint 1": stored, reply lost. She
    // renames it "Sprint 2" and saves; the server answers, but its answer
    // who stored the copy read meets a proxy's 503.
    AuthorUnknown,
    // The same, and anna cancels that question's progress.
    AuthorQuestionCancelled,
    // The same, and bert stores between the read of the copy and that
    // question.
    ColleagueStoresBeforeTheAuthorIsAsked,
    // anna adds "A-iter": stored, reply lost. She deletes it; that save meets
    // a proxy's 503. bert builds on the revision that holds "A-iter".
    OwnDeletionAfterLostReply,
};

// What anna does with Undo and Redo to the piece she adds or deletes, once
// her window took in her store of a save told as failed.
enum class Afterwards {
    Nothing,
    // She adds it (and describes it, a story) and saves; after her store
    // she undoes all of that.
    UndoesAddition,
    // She deletes it and saves; after her store she undoes the deletion.
    UndoesDeletion,
    // She adds it, deletes it and undoes that, and saves; after her store
    // she redoes the deletion.
    RedoesDeletion,
    // She adds it and saves, and undoes the addition before her store
    // comes; after it she redoes the addition and undoes it again.
    UndoesAdditionAgain,
};

// What anna's window and the server hold at the end.
struct Outcome {
    std::vector<std::string> iterations;
    std::string name = "Apollo-A";
    std::string firstIteration;
    bool story = true;  // "A-story"
    // The second story of the first iteration, with its tasks.
    bool secondStory = true;
    // The merge question names bert, and anna cancels it: her window keeps
    // her work, the server bert's (`serverIterations`, `serverName`,
    // `serverFirstIteration`).
    bool bertAsked = false;
    std::vector<std::string> bertAdded;  // not in her window then
    // The first two stories of the first iteration, and the remaining work
    // of the first day of the first one's first task: empty, as opened.
    std::string firstStoryName;
    std::string secondStoryName;
    std::optional<float> remaining;
    float remainingBefore = 0.0f;
    std::vector<std::string> serverIterations;
    std::string serverName;
    std::string serverFirstIteration;
};

struct UploadRun {
    const char* label;
    bool oldForm = false;
    // What meets the upload of anna's first save.
    Fault first = {.drop = true};
    Then then = Then::Nothing;
    int failedSaves = 0;
    Bert bert = Bert::Nothing;
    Anna anna = Anna::AddsAndRenames;
    // The watcher meets the server's revision before anna's next save.
    bool watcherFirst = false;
    // The server still answers right after anna's first save: the window
    // asks it at once, and finds there an upload whose reply was lost.
    bool settlesAtOnce = false;
    Scenario scenario = Scenario::FailedSaves;
    // How soon the watcher asks again while an outcome is unknown; an hour:
    // never in the test.
    std::chrono::milliseconds recheck = std::chrono::hours(1);
    // The server answers again only after the window's question right
    // after the failed upload, and then for a while before bert stores.
    bool serverAnswersFirst = false;
    // The upload meets a gateway's 504, and only after "not stored" was
    // settled (the service's time limit for a save, shortened, has passed
    // and the server still held the revision the upload was made against)
    // does the service store it.
    bool lateStore = false;
    // The upload is stored a moment after its page, after the window heard
    // the server hold the revision it was made against and while it still
    // awaits the outcome: a front end that passed the upload on and then
    // answered with a page of its own.
    bool storedAfterPage = false;
    // The server does not answer from the failed upload until bert has
    // stored: the window, asking every few seconds, never hears the revision
    // she knew, and both histories stay possible.
    bool offlineThroughout = false;
    bool german = false;
    // She edits after the save whose upload is stored later.
    bool editsBeforeTheStore = false;
    // What she adds or deletes (an iteration, a story of the first
    // iteration, a task of its first story), and what she does with it.
    NodeKind piece = NodeStory;
    Afterwards afterwards = Afterwards::Nothing;
    friend void PrintTo(const UploadRun& row, std::ostream* out) { *out << row.label; }
};

class UnknownUploadWindowTest : public ServerWindowTest, public ::testing::WithParamInterface<UploadRun> {
protected:
    // The test runs the watcher's passes itself; the row says how soon the
    // watcher asks again after an upload whose outcome is unknown.
    ServerWatcherTiming WatcherTiming() const override {
        return {std::chrono::hours(1), std::chrono::milliseconds(10), GetParam().recheck};
    }
    void SetUp() override {
        if (GetParam().german)
            Translator::SetLanguageDirectory(KM_SOURCE_DIR "/resources/Language");
        ServerWindowTest::SetUp();
    }
    void TearDown() override {
        ServerWindowTest::TearDown();
        SetServerTimeouts({});
        if (GetParam().german) {
            Translator::ResetForTests();
            Translator::SetLanguageDirectory({});
        }
    }
    QByteArray MoreOptions() const override { return GetParam().german ? " Language=\"German\"" : ""; }

    // Bert's project "Apollo", shared with anna, in either form, with a
    // PRODUCT BACKLOG, last stored three days ago.
    Guid StoreShared(bool oldForm) {
        std::unique_ptr<Project> project = FullProject("Apollo", {"anna", "bert"});
        const Date earlier = TodayDate() - 3 * kSecondsPerDay;
        project->AddIteration(Project::kProductBacklog)->startDate = earlier;
        project->MarkAllSynchronized();
        if (!oldForm) {
            service.StoreAs("bert", FormWrittenOn(*project, earlier));
        } else {
            service.StoreOldFormAs("bert", GuidToString(project->id), {"anna"}, [&](int64_t revision) {
                project->serverTimestamp = revision;
                std::vector<uint8_t> bytes;
                EXPECT_TRUE(WriteBinaryProject(*project, bytes));
                return bytes;
            });
        }
        return project->id;
    }

    // The server form as a client wrote it on `day`: an iteration without
    // days, which the writer dates the day it writes, has that date.
    static std::vector<uint8_t> FormWrittenOn(Project& project, Date day) {
        std::string text;
        EXPECT_TRUE(XMLSerializer(&project).Text(false, text));
        const std::string today = "startDate=\"" + std::to_string(TodayDate()) + "\"";
        const size_t backlog = text.find(std::string("name=\"") + Project::kProductBacklog + "\"");
        const size_t at = text.find(today, backlog);
        EXPECT_NE(at, std::string::npos);
        if (backlog != std::string::npos && at != std::string::npos)
            text.replace(at, today.size(), "startDate=\"" + std::to_string(day) + "\"");
        std::vector<uint8_t> bytes;
        XMLSerializer::StartServerForm(text.size(), bytes);
        EXPECT_TRUE(DeflateZlibInSlices(text, bytes));
        return bytes;
    }

    KestrelmondeDoc* OpenShared(const Guid& id) {
        EXPECT_TRUE(app->OpenServerDocument(id, u"Apollo"));
        KestrelmondeDoc* doc = Active();
        // The budget's rates unlocked, as a budget page does.
        if (doc) {
            EXPECT_TRUE(doc->GetProject().CheckPassword(kFullProjectBudgetPassword));
        }
        return doc;
    }

    // Adds an iteration through the tree and names it on its page.
    void AddIterationInTree(KestrelmondeDoc& doc, const std::string& name) {
        TreeView& tree = *TreeViewOf(doc);
        tree.SelectNode(tree.topLevelItem(0));
        tree.OnCommand(treecmd::AddIteration);
        NodeKind kind = NodeNone;
        const IterationPtr iteration = doc.GetProject().FindIterationByGuid(tree.GetSelectedObjectGuid(kind));
        ASSERT_NE(iteration, nullptr);
        doc.ApplyChange(*iteration, 0, [&] { iteration->name = name; });
    }

    // Adds a story to the first iteration through the tree and names it.
    void AddStoryInTree(KestrelmondeDoc& doc, const std::string& name) {
        TreeView& tree = *TreeViewOf(doc);
        Iteration& first = *doc.GetProject().iterations.at(0);
        tree.SelectNode(tree.FindNodeByGuid(nullptr, NodeIteration, first.id));
        tree.OnCommand(treecmd::AddStory);
        NodeKind kind = NodeNone;
        const StoryPtr story = first.FindStoryByGuid(tree.GetSelectedObjectGuid(kind));
        ASSERT_NE(story, nullptr);
        doc.ApplyChange(*story, 0, [&] { story->name = name; });
    }

    void RenameFirstIteration(KestrelmondeDoc& doc, const std::string& name) {
        Iteration& first = *doc.GetProject().iterations.at(0);
        doc.ApplyChange(first, 0, [&] { first.name = name; });
    }

    void RenameProject(KestrelmondeDoc& doc, const std::string& name) {
        doc.ApplyChange(doc.GetProject(), 0, [&] { doc.GetProject().name = name; });
    }

    static void RenameFirstStory(KestrelmondeDoc& doc, const std::string& name) {
        Story& story = *doc.GetProject().iterations.at(0)->stories.at(0);
        doc.ApplyChange(story, 0, [&] {
            story.name = name;
            story.MarkModified();
        });
    }

    void SaveThroughRibbon() {
        ASSERT_TRUE(Command(cmd::FileSave)->isEnabled());
        Command(cmd::FileSave)->trigger();
    }

    // One save that fails as `then` says.
    void FailedSave(const UploadRun& row) {
        if (row.then == Then::Offline) {
            app->GetOptions()->SetAttribute("WebServiceURL", "http://127.0.0.1:1/KestrelmondeWS.asmx");
            SaveThroughRibbon();
            app->GetOptions()->SetAttribute("WebServiceURL", server.Url());
        } else {
            SetFault({.operation = Upload(row), .status = 503, .body = kUnavailablePage});
            NetworkGoneAfter();
            SaveThroughRibbon();
        }
    }

    // The server answers the window's question whether it stored the upload
    // with a proxy's 503, as when the network goes right after the upload:
    // its outcome stays unknown.
    void NetworkGoneAfter() {
        AddFault({.operation = "GetProjectRowVersion", .status = 503, .body = kUnavailablePage});
    }

    // A save whose upload meets `fault`, after which the network is gone.
    void SaveMeeting(const UploadRun& row, Fault fault, bool networkGone = true) {
        fault.operation = Upload(row);
        SetFault(fault);
        if (networkGone)
            NetworkGoneAfter();
        SaveThroughRibbon();
    }

    static std::string Upload(const UploadRun& row) { return row.oldForm ? "SaveProject" : "SaveProjectV2"; }

    // Bert's own window: the document class opened from the server under
    // his login, changed through the document, stored and closed.
    void BertWorks(const Guid& id, const std::function<void(KestrelmondeDoc&)>& work) {
        Options& options = *app->GetOptions();
        options.SetUserLogin("bert", false);
        options.SetUserPassword("secret2", false);
        {
            KestrelmondeDoc bert;
            if (bert.OpenFromServer(id)) {
                work(bert);
                bert.SetModifiedFlag(true);
                EXPECT_TRUE(bert.SaveOnServer());
            } else {
                ADD_FAILURE() << "bert could not open the document";
            }
            bert.OnCloseDocument();
        }
        options.SetUserLogin("anna", false);
        options.SetUserPassword("secret1", false);
    }

    static void BertAddsIteration(KestrelmondeDoc& bert, const std::string& name) {
        Project& project = bert.GetProject();
        StructureChange change(bert, project);
        const IterationPtr iteration = project.AddIteration(name);
        change.Added(*iteration, iteration->id);
    }

    static void BertDeletesIteration(KestrelmondeDoc& bert, const std::string& name) {
        Project& project = bert.GetProject();
        const IterationPtr iteration = project.FindIteration(name);
        ASSERT_NE(iteration, nullptr);
        const Guid id = iteration->id;
        StructureChange change(bert, project);
        project.RemoveIteration(iteration.get());
        change.Removed(id, false, 0);
    }

    static void BertDeletesStory(KestrelmondeDoc& bert, const std::string& name) {
        Iteration& first = *bert.GetProject().iterations.at(0);
        StoryPtr story;
        for (const StoryPtr& s : first.stories)
            if (s->name == name)
                story = s;
        ASSERT_NE(story, nullptr);
        const Guid id = story->id;
        StructureChange change(bert, first);
        first.RemoveStory(story.get());
        change.Removed(id, false, 0);
    }

    void BertDoes(const Guid& id, Bert what) {
        if (what == Bert::Nothing)
            return;
        BertWorks(id, [&](KestrelmondeDoc& bert) {
            switch (what) {
                case Bert::Nothing: break;
                case Bert::AddsIteration: BertAddsIteration(bert, "B-later"); break;
                case Bert::ChangesAddresses:
                    bert.ApplyChange(bert.GetProject(), 0, [&] {
                        bert.GetProject().email = {"anna@example.org", "bert@neu.example.org"};
                    });
                    break;
                case Bert::DeletesAddedIteration: BertDeletesIteration(bert, "A-iter"); break;
                case Bert::DeletesAddedStory: BertDeletesStory(bert, "A-story"); break;
                case Bert::RenamesAsAnnaDid:
                    RenameFirstIteration(bert, "Sprint 1");
                    BertAddsIteration(bert, "B-iter");
                    break;
                case Bert::TakesStoryRenameBack: RenameFirstStory(bert, firstStoryBefore); break;
                case Bert::RenamesHerStoryAgain: RenameFirstStory(bert, "Story-C"); break;
                case Bert::RenamesOtherStory: {
                    Story& story = *bert.GetProject().iterations.at(0)->stories.at(1);
                    bert.ApplyChange(story, 0, [&] {
                        story.name = "Story-B";
                        story.MarkModified();
                    });
                    break;
                }
            }
        });
    }

    // One pass of the watcher, and its idle handling.
    void WatcherPass(KestrelmondeDoc& doc) {
        std::stop_source stop;
        RunWatcherPass(stop.get_token(), app->Watched(), [this] { app->SetServerChangesFlag(); });
        const int64_t latest = service.Documents().begin()->second.revision;
        EXPECT_TRUE(QTest::qWaitFor([&] { return doc.GetProject().serverTimestamp == latest; }, 5000));
        QTest::qWait(50);
    }

    // The server's copy as a window reads it.
    std::unique_ptr<Project> Opened(const std::string& key) {
        const auto stored = service.Documents().at(key);
        auto project = std::make_unique<Project>();
        XMLSerializerPtr serializer;
        EXPECT_TRUE(ReadServerCopy(stored.bytes, stored.v2, *project, serializer).ok);
        return project;
    }

    static std::vector<std::string> IterationNames(const Project& project) {
        std::vector<std::string> names;
        for (const auto& iteration : project.iterations)
            names.push_back(iteration->name);
        std::sort(names.begin(), names.end());
        return names;
    }

    static bool HasStory(const Project& project, const std::string& name) {
        for (const auto& iteration : project.iterations)
            for (const auto& story : iteration->stories)
                if (story->name == name)
                    return true;
        return false;
    }

    // The lost reply of anna's first save is settled at once: the save ends
    // stored.
    static bool SettledAtOnce(const UploadRun& row) { return row.settlesAtOnce && row.first.drop; }

    // A page in front of the service answered anna's first upload; the
    // server still answers right after it.
    static bool RefusedInFront(const UploadRun& row) {
        return row.first.status >= 400 && row.first.status < 500;
    }

    // The window heard the server hold the revision anna's first upload was
    // made against moments before bert stored, and never heard a store of
    // hers: he cannot have built on one by hand.
    static bool HeardBeforeTheColleague(const UploadRun& row) {
        return RefusedInFront(row) || (row.settlesAtOnce && !row.first.drop) || row.serverAnswersFirst;
    }

    // Until the window has settled whether its upload was stored, within
    // seconds of the server answering again.
    void WaitUntilSettled(KestrelmondeDoc& doc) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !doc.HasUnsettledUpload(); }, 5000));
        EXPECT_TRUE(doc.HasUnconfirmedUpload());
    }

    // Until the window has heard the server hold the revision its uploads
    // were made against, at a question asked after `since`; the outcome stays
    // unknown, since the service may still store the upload.
    void WaitUntilHeard(KestrelmondeDoc& doc, PendingUploads::Clock::time_point since) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return doc.BaseHeardAt() && *doc.BaseHeardAt() >= since; }, 5000));
        EXPECT_TRUE(doc.HasUnsettledUpload());
    }

    // Every text shown: none names anna; each is one the row may show. A
    // save that ends stored tells of no failure on its way.
    void ExpectOnlyTheseTexts(const UploadRun& row, bool bertAsked) {
        for (size_t i = 0; i < scripted->shown.size(); ++i) {
            const std::string text = scripted->Text(i);
            EXPECT_EQ(text.find("'anna'"), std::string::npos) << text;
            const bool allowed =
                text.rfind("This project is currently stored using", 0) == 0 ||
                text.rfind("Dieses Projekt ist im Format von Kestrelmonde 1.0", 0) == 0 ||
                (!SettledAtOnce(row) && (text.rfind("Cannot connect to server.", 0) == 0 ||
                                         text.rfind("Keine Verbindung zum Server.", 0) == 0)) ||
                (row.oldForm && (text.rfind("The project is stored on the server", 0) == 0 ||
                                 text.rfind("Das Projekt ist auf dem Server im", 0) == 0)) ||
                ((row.watcherFirst || row.offlineThroughout) &&
                 (text.find("modified on server by user 'bert'") != std::string::npos ||
                  text.find("vom Benutzer 'bert' geändert") != std::string::npos)) ||
                (bertAsked &&
                 text.rfind("Automatic merge of local and server changes made by user 'bert'", 0) == 0) ||
                ((row.scenario == Scenario::DeletionUndone ||
                  row.scenario == Scenario::OwnDeletionAfterLostReply) &&
                 text.rfind("Do you really want to delete", 0) == 0);
            EXPECT_TRUE(allowed) << text;
        }
    }
    // Save On Server As of an older-form document, refused by the service.
    void RefusedSaveOnServerAs(KestrelmondeDoc& doc, Outcome& out) {
        doc.chooseServerName = [] { return std::optional<std::u16string>(u"Apollo copy"); };
        service.FailUpload(1);
        Command(cmd::SaveOnServerAs)->trigger();
        EXPECT_EQ(service.Documents().size(), 1u);
        EXPECT_EQ(doc.GetTitle(), u"SERVER\\\\Apollo");
        out.story = false;
        out.name = "Apollo";
    }

    // One older-form save that merges bert's revision as the older form
    // holds the project, and meets the conversion question again after the
    // merge: bert converts meanwhile, or anna accepts it then.
    void ConversionSave(const UploadRun& row, KestrelmondeDoc& doc, const Guid& id, Outcome& out) {
        BertDoes(id, Bert::AddsIteration);
        out.iterations.push_back("B-later");
        ASSERT_NO_FATAL_FAILURE(AddIterationInTree(doc, "A-iter"));
        out.iterations.push_back("A-iter");
        ASSERT_NO_FATAL_FAILURE(AddStoryInTree(doc, "A-story"));
        RenameProject(doc, "Łódź-A");
        out.name = "Łódź-A";
        int conversionQuestions = 0;
        // An answer is chosen before the question shows: the second one's
        // is set while the first shows.
        scripted->onShow = [&](size_t shown) {
            if (scripted->Text(shown).rfind("This project is currently stored using", 0) != 0)
                return;
            ++conversionQuestions;
            if (row.scenario == Scenario::ConversionAtTheSecondAsk) {
                scripted->AnswerAlways(kConversionQuestion, PromptAnswer::Yes);
                return;
            }
            if (conversionQuestions != 2)
                return;
            scripted->AnswerAlways(kConversionQuestion, PromptAnswer::Yes);
            BertWorks(id, [](KestrelmondeDoc& bert) { BertAddsIteration(bert, "B-conv"); });
            scripted->AnswerAlways(kConversionQuestion, PromptAnswer::No);
        };
        if (row.scenario == Scenario::ConversionBetweenTheMerges)
            out.iterations.push_back("B-conv");
        SaveThroughRibbon();
        scripted->onShow = nullptr;
        // The third is bert's own, in his window.
        EXPECT_EQ(conversionQuestions, row.scenario == Scenario::ConversionBetweenTheMerges ? 3 : 2);
        EXPECT_FALSE(doc.IsModified());
    }

    // anna renames a story or sets a day's remaining work, as a page does,
    // marking it changed for the older form's upload of changed objects.
    void ChangeAValue(KestrelmondeDoc& doc, Anna what, Outcome& out) {
        Story& story = *doc.GetProject().iterations.at(0)->stories.at(0);
        if (what == Anna::RenamesStory) {
            doc.ApplyChange(story, 0, [&] {
                story.name = "Story-A";
                story.MarkModified();
            });
            out.firstStoryName = "Story-A";
            return;
        }
        Task& task = *story.tasks.at(0);
        ASSERT_FALSE(task.days.empty());
        out.remainingBefore = task.days[0].todo;
        const float remaining = out.remainingBefore == 7.0f ? 8.0f : 7.0f;
        doc.ApplyChange(task, 0, [&] {
            task.days[0].todo = remaining;
            task.MarkModified();
        });
        out.remaining = remaining;
    }

    // anna takes back what ChangeAValue or RenameProject set.
    void TakeBack(KestrelmondeDoc& doc, Anna what, Outcome& out) {
        if (what == Anna::RenamesProject) {
            RenameProject(doc, "Apollo");
            out.name = "Apollo";
            return;
        }
        ASSERT_EQ(what, Anna::SetsRemainingWork);
        Task& task = *doc.GetProject().iterations.at(0)->stories.at(0)->tasks.at(0);
        doc.ApplyChange(task, 0, [&] {
            task.days[0].todo = out.remainingBefore;
            task.MarkModified();
        });
        out.remaining.reset();
    }

    // The service stores the upload a gateway answered with a 504, once the
    // window has settled that it was not stored: its time limit for a save
    // (shortened) has passed and the server still held the revision the
    // upload was made against.
    void StoredAfterNotStoredWasSettled(KestrelmondeDoc& doc) {
        WaitUntilSettled(doc);
        const int64_t before = service.Documents().begin()->second.revision;
        ASSERT_NO_FATAL_FAILURE(StoreHeldUpload());
        ASSERT_NE(service.Documents().begin()->second.revision, before);
        ASSERT_EQ(service.Documents().begin()->second.lastAuthor, "anna");
    }

    // The service stores the upload a front end answered with a page, a
    // moment after the window heard the revision the upload was made
    // against: asking again within seconds, the window hears her store and
    // takes it as her own before anyone can build on it.
    void StoredAfterItsPage(KestrelmondeDoc& doc) {
        ASSERT_TRUE(doc.BaseHeardAt().has_value());
        ASSERT_NO_FATAL_FAILURE(StoreHeldUpload());
        const auto stored = service.Documents().begin()->second;
        ASSERT_EQ(stored.lastAuthor, "anna");
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return doc.GetProject().serverTimestamp == stored.revision; }, 5000));
        EXPECT_FALSE(doc.HasUnconfirmedUpload());
        // Nothing was edited since that upload: the document is her stored
        // revision.
        EXPECT_FALSE(doc.IsModified());
    }

    // anna adds an iteration and a story and renames the project; the upload
    // meets the row's fault. Then come her failed saves, bert's work and
    // perhaps the watcher.
    void FailedSaves(const UploadRun& row, KestrelmondeDoc& doc, const Guid& id, Outcome& out) {
        const std::string first = out.firstIteration;
        firstStoryBefore = doc.GetProject().iterations.at(0)->stories.at(0)->name;
        if (row.bert == Bert::RenamesAsAnnaDid) {
            RenameFirstIteration(doc, "Sprint 1");
            out.story = false;
            out.name = "Apollo";
        } else if (row.anna == Anna::DeletesStory) {
            Iteration& iteration = *doc.GetProject().iterations.at(0);
            const StoryPtr second = iteration.stories.at(1);
            StructureChange change(doc, iteration);
            iteration.RemoveStory(second.get());
            change.Removed(second->id, false, 0);
            doc.SetModifiedFlag(true);
            out.secondStory = false;
            out.story = false;
            out.name = "Apollo";
        } else if (row.anna == Anna::AddsIteration) {
            ASSERT_NO_FATAL_FAILURE(AddIterationInTree(doc, "A-1"));
            out.iterations.push_back("A-1");
            out.story = false;
            out.name = "Apollo";
        } else if (row.anna == Anna::RenamesProject) {
            RenameProject(doc, "Apollo-A");
            out.story = false;
        } else if (row.anna == Anna::RenamesStory || row.anna == Anna::SetsRemainingWork) {
            ASSERT_NO_FATAL_FAILURE(ChangeAValue(doc, row.anna, out));
            out.story = false;
            out.name = "Apollo";
        } else {
            // What bert deletes is all that shows he built on the upload.
            if (row.bert != Bert::DeletesAddedStory) {
                ASSERT_NO_FATAL_FAILURE(AddIterationInTree(doc, "A-iter"));
                out.iterations.push_back("A-iter");
            }
            if (row.bert != Bert::DeletesAddedIteration)
                ASSERT_NO_FATAL_FAILURE(AddStoryInTree(doc, "A-story"));
            else
                out.story = false;
            RenameProject(doc, "Apollo-A");
        }
        HoldNextUpload(row.lateStore || row.storedAfterPage);
        if (row.serverAnswersFirst || row.offlineThroughout) {
            Fault fault = row.first;
            fault.operation = Upload(row);
            SetFault(fault);
            NetworkGoes();
            SaveThroughRibbon();
        } else {
            SaveMeeting(row, row.first, !row.settlesAtOnce && !RefusedInFront(row));
        }
        EXPECT_EQ(doc.IsModified(), !SettledAtOnce(row));
        // Whatever answered, a store of it may still come.
        EXPECT_EQ(doc.HasUnconfirmedUpload(), !SettledAtOnce(row));
        if (row.serverAnswersFirst) {
            // Not while the server does not answer; within seconds once it
            // does.
            QTest::qWait(static_cast<int>(5 * row.recheck.count()));
            EXPECT_FALSE(doc.BaseHeardAt().has_value());
            const auto back = PendingUploads::Clock::now();
            NetworkBack();
            WaitUntilHeard(doc, back);
        } else if (HeardBeforeTheColleague(row) && row.recheck < std::chrono::hours(1) && !row.lateStore) {
            // Heard right after the call, and again at the rechecks.
            const auto after = PendingUploads::Clock::now();
            WaitUntilHeard(doc, after);
        }
        if (row.storedAfterPage) {
            ASSERT_NO_FATAL_FAILURE(StoredAfterItsPage(doc));
        }
        if (row.lateStore) {
            ASSERT_NO_FATAL_FAILURE(StoredAfterNotStoredWasSettled(doc));
            // Her take-back is a change only against her own upload: merged
            // as a colleague's revision against the one before it, her
            // upload's value would win.
            ASSERT_NO_FATAL_FAILURE(TakeBack(doc, row.anna, out));
        }
        for (int k = 1; k <= row.failedSaves; ++k) {
            const std::string added = "A-" + std::to_string(k);
            ASSERT_NO_FATAL_FAILURE(AddIterationInTree(doc, added));
            out.iterations.push_back(added);
            FailedSave(row);
            EXPECT_TRUE(doc.IsModified());
        }
        BertDoes(id, row.bert);
        switch (row.bert) {
            case Bert::RenamesOtherStory: out.secondStoryName = "Story-B"; break;
            case Bert::TakesStoryRenameBack: out.firstStoryName.clear(); break;
            case Bert::RenamesHerStoryAgain: out.firstStoryName = "Story-C"; break;
            case Bert::AddsIteration:
                out.iterations.push_back("B-later");
                if (row.anna == Anna::RenamesProject && !HeardBeforeTheColleague(row)) {
                    // Had he built on her upload, he would have renamed it
                    // back: the bases disagree on a name she set.
                    out.serverIterations = out.iterations;
                    out.serverName = "Apollo";
                    out.serverFirstIteration = first;
                    out.bertAdded.push_back("B-later");
                    out.bertAsked = true;
                }
                break;
            case Bert::DeletesAddedIteration: std::erase(out.iterations, "A-iter"); break;
            case Bert::DeletesAddedStory: out.story = false; break;
            case Bert::RenamesAsAnnaDid:
                // Whether anna's take-back is a change (bert built on her
                // upload) or none (he made the same rename on his own) the
                // window cannot tell: it asks in his name.
                out.serverIterations = out.iterations;
                std::replace(out.serverIterations.begin(), out.serverIterations.end(), first,
                             std::string("Sprint 1"));
                out.serverIterations.push_back("B-iter");
                out.serverName = "Apollo";
                out.serverFirstIteration = "Sprint 1";
                out.bertAsked = true;
                break;
            default: break;
        }
        if (row.offlineThroughout) {
            // The watcher, asking again within seconds, meets bert's revision
            // first; its merge asks in his name.
            NetworkBack();
            EXPECT_TRUE(QTest::qWaitFor([&] { return BertAsked(); }, 5000));
            // Cancelled, it is not asked again at the next passes.
            const size_t shown = scripted->shown.size();
            QTest::qWait(static_cast<int>(5 * row.recheck.count()));
            EXPECT_EQ(scripted->shown.size(), shown);
        }
        if (row.watcherFirst)
            WatcherPass(doc);
        if (row.bert == Bert::RenamesAsAnnaDid)
            RenameFirstIteration(doc, first);
    }

    // The rows where the window cannot tell whether bert built on anna's
    // upload: without the watcher, where the bases it could have been built
    // on disagree on a value, the save asks in bert's name; with it, the
    // watcher's merge comes before anna's change and agrees with both.
    void UnsureBase(const UploadRun& row, KestrelmondeDoc& doc, const Guid& id, Outcome& out) {
        const std::string first = out.firstIteration;
        out.story = false;
        out.name = "Apollo";
        out.serverName = "Apollo";
        out.serverIterations = out.iterations;
        out.serverFirstIteration = first;
        const auto bertAdds = [&](const char* name) {
            BertWorks(id, [&](KestrelmondeDoc& bert) { BertAddsIteration(bert, name); });
            out.iterations.push_back(name);
            out.bertAdded.push_back(name);
            out.serverIterations.push_back(name);
        };
        switch (row.scenario) {
            case Scenario::NeverStoredThenRenameTakenBack:
                ASSERT_NO_FATAL_FAILURE(AddIterationInTree(doc, "A-iter"));
                out.iterations.push_back("A-iter");
                out.serverIterations.push_back("A-iter");
                SaveMeeting(row, {.status = 504, .body = kGatewayTimeoutPage});
                [[fallthrough]];
            case Scenario::RenameTakenBack:
                RenameFirstIteration(doc, "Sprint 1");
                SaveMeeting(row, {.drop = true});
                bertAdds("B-iter");
                std::replace(out.serverIterations.begin(), out.serverIterations.end(), first,
                             std::string("Sprint 1"));
                out.serverFirstIteration = "Sprint 1";
                out.bertAsked = !row.watcherFirst;
                if (row.watcherFirst)
                    WatcherPass(doc);
                RenameFirstIteration(doc, first);
                break;
            case Scenario::DeletionUndone: {
                TreeView& tree = *TreeViewOf(doc);
                Iteration& iteration = *doc.GetProject().iterations.at(0);
                tree.SelectNode(tree.FindNodeByGuid(nullptr, NodeStory, iteration.stories.at(1)->id));
                tree.OnCommand(treecmd::Delete);
                ASSERT_EQ(iteration.stories.size(), 1u);
                SaveMeeting(row, {.drop = true});
                bertAdds("B-iter");
                if (row.watcherFirst)
                    WatcherPass(doc);
                ASSERT_TRUE(app->Router().Execute(cmd::Undo));
                ASSERT_EQ(doc.GetProject().iterations.at(0)->stories.size(), 2u);
                break;
            }
            case Scenario::SameRenameTakenBack:
                RenameProject(doc, "Łódź-A");
                SaveMeeting(row, {.status = 504, .body = kGatewayTimeoutPage}, false);
                // The window heard the revision she knew right after the
                // page, moments before bert's revision: he did not build on
                // a store of hers by hand, and the rename is his. Taken back
                // before the watcher merges it, hers is no change.
                BertWorks(id, [this](KestrelmondeDoc& bert) { RenameProject(bert, "Łódź-A"); });
                out.serverName = "Łódź-A";
                out.name = row.watcherFirst ? "Apollo" : "Łódź-A";
                if (row.watcherFirst)
                    WatcherPass(doc);
                RenameProject(doc, "Apollo");
                break;
            case Scenario::AuthorUnknown:
            case Scenario::AuthorQuestionCancelled:
            case Scenario::ColleagueStoresBeforeTheAuthorIsAsked:
                ASSERT_NO_FATAL_FAILURE(AuthorNotLearnt(row, doc, id, out));
                break;
            case Scenario::OwnDeletionAfterLostReply: {
                ASSERT_NO_FATAL_FAILURE(AddIterationInTree(doc, "A-iter"));
                SaveMeeting(row, {.drop = true});
                TreeView& tree = *TreeViewOf(doc);
                const IterationPtr added = doc.GetProject().FindIteration("A-iter");
                ASSERT_NE(added, nullptr);
                tree.SelectNode(tree.FindNodeByGuid(nullptr, NodeIteration, added->id));
                tree.OnCommand(treecmd::Delete);
                ASSERT_EQ(doc.GetProject().FindIteration("A-iter"), nullptr);
                SaveMeeting(row, {.status = 503, .body = kUnavailablePage});
                // He opens the revision that holds "A-iter".
                bertAdds("B-iter");
                if (row.watcherFirst)
                    WatcherPass(doc);
                break;
            }
            case Scenario::ColleagueDeletesAndStoresAgain:
                ASSERT_NO_FATAL_FAILURE(AddIterationInTree(doc, "A-iter"));
                out.iterations.push_back("A-iter");
                SaveMeeting(row, {.drop = true});
                BertWorks(id, [](KestrelmondeDoc& bert) { BertDeletesIteration(bert, "A-iter"); });
                // Nothing in his next revision names it: the window cannot
                // tell his deletion from an upload of anna's never stored,
                // and keeps it.
                bertAdds("B-iter");
                if (row.watcherFirst)
                    WatcherPass(doc);
                break;
            default: break;
        }
    }

    // anna renames the first iteration "Sprint 1": stored, its reply lost,
    // and the network goes. She renames it "Sprint 2" and saves once the
    // server answers; that save's question who stored the copy it read is
    // not answered (a proxy's 503, or her Cancel), or bert stores first.
    void AuthorNotLearnt(const UploadRun& row, KestrelmondeDoc& doc, const Guid& id, Outcome& out) {
        const std::string key = GuidToString(id);
        RenameFirstIteration(doc, "Sprint 1");
        SaveMeeting(row, {.drop = true});
        RenameFirstIteration(doc, "Sprint 2");
        std::replace(out.iterations.begin(), out.iterations.end(), out.firstIteration,
                     std::string("Sprint 2"));
        out.firstIteration = "Sprint 2";
        const int64_t known = doc.GetProject().serverTimestamp;
        const int64_t stored = service.Documents().at(key).revision;
        const size_t shownBefore = scripted->shown.size();
        std::optional<CancelAsking> cancel;
        switch (row.scenario) {
            case Scenario::AuthorUnknown: NetworkGoneAfter(); break;
            case Scenario::AuthorQuestionCancelled:
                AddFault({.operation = "GetProjectRowVersion", .delayMs = 4000});
                cancel.emplace();
                break;
            default: {
                std::lock_guard lock(faultMutex);
                beforeRowVersion = [this, id] {
                    BertChanges(id, [](Project& bert) { bert.AddIteration("B-iter"); });
                };
                break;
            }
        }
        SaveThroughRibbon();
        if (row.scenario == Scenario::ColleagueStoresBeforeTheAuthorIsAsked) {
            // bert may have built on her stored rename or on the revision
            // before it: the bases disagree on the name.
            out.iterations.push_back("B-iter");
            out.bertAdded.push_back("B-iter");
            out.serverIterations.push_back("B-iter");
            std::replace(out.serverIterations.begin(), out.serverIterations.end(), out.serverFirstIteration,
                         std::string("Sprint 1"));
            out.serverFirstIteration = "Sprint 1";
            out.bertAsked = true;
            return;
        }
        // The save failed as a connection failure: nothing sent or merged,
        // the window and the records as they were.
        EXPECT_EQ(service.Documents().at(key).revision, stored);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_TRUE(doc.HasUnconfirmedUpload());
        EXPECT_EQ(doc.GetProject().serverTimestamp, known);
        EXPECT_EQ(doc.GetProject().iterations.at(0)->name, "Sprint 2");
        ASSERT_EQ(scripted->shown.size(), shownBefore + (cancel ? 0 : 1));
        if (!cancel)
            EXPECT_EQ(scripted->Text(shownBefore).rfind("Cannot connect to server.", 0), 0u)
                << scripted->Text(shownBefore);
        else
            EXPECT_TRUE(cancel->Cancelled());
    }

    // Presses Cancel on the progress of the question whether the server
    // stored the document, once it shows.
    class CancelAsking {
    public:
        CancelAsking() : delay_(std::exchange(progressDelay, std::chrono::milliseconds(50))) {
            const QString label = QString::fromStdU16String(Translator::Translate(
                "ServerProgress", "Asking the server whether it stored the document..."));
            timer_.setInterval(10);
            QObject::connect(&timer_, &QTimer::timeout, [this, label] {
                auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
                auto* button = dialog ? dialog->findChild<QPushButton*>() : nullptr;
                if (!button || dialog->labelText() != label)
                    return;
                cancelled_ = true;
                button->click();
            });
            timer_.start();
        }
        ~CancelAsking() { progressDelay = delay_; }
        CancelAsking(const CancelAsking&) = delete;
        CancelAsking& operator=(const CancelAsking&) = delete;
        bool Cancelled() const { return cancelled_; }

    private:
        std::chrono::milliseconds delay_;
        QTimer timer_;
        bool cancelled_ = false;
    };

    // The name of the first story of the first iteration before anna's work.
    std::string firstStoryBefore;
    // Runs once before the next GetProjectRowVersion request is answered.
    std::function<void()> beforeRowVersion;
    HttpResponse Answer(const HttpRequest& request) override {
        std::function<void()> before;
        if (request.Header("SOAPAction").find("/GetProjectRowVersion\"") != std::string::npos) {
            std::lock_guard lock(faultMutex);
            before = std::exchange(beforeRowVersion, nullptr);
        }
        if (before)
            before();
        return ServerWindowTest::Answer(request);
    }

    bool BertAsked() const {
        for (size_t i = 0; i < scripted->shown.size(); ++i)
            if (scripted->Text(i).rfind("Automatic merge of local and server changes made by user 'bert'",
                                        0) == 0)
                return true;
        return false;
    }

    // Where bert's question is asked and anna cancels it: her window keeps
    // her work and the server bert's.
    void ExpectBertAsked(KestrelmondeDoc& doc, const std::string& key, const Outcome& out) {
        EXPECT_TRUE(BertAsked());
        EXPECT_TRUE(doc.IsModified());
        const auto onServer = service.Documents().at(key);
        EXPECT_EQ(onServer.lastAuthor, "bert");
        const std::unique_ptr<Project> stored = Opened(key);
        EXPECT_EQ(IterationNames(*stored), out.serverIterations);
        EXPECT_EQ(stored->name, out.serverName);
        EXPECT_EQ(stored->iterations.at(0)->name, out.serverFirstIteration);
        const Project& mine = doc.GetProject();
        std::vector<std::string> own = out.iterations;
        for (const std::string& name : out.bertAdded)
            std::erase(own, name);
        EXPECT_EQ(IterationNames(mine), own);
        EXPECT_EQ(mine.name, out.name);
        EXPECT_EQ(mine.iterations.at(0)->name, out.firstIteration);
    }
};

bool IsUnsureBase(Scenario scenario) {
    switch (scenario) {
        case Scenario::RenameTakenBack:
        case Scenario::NeverStoredThenRenameTakenBack:
        case Scenario::DeletionUndone:
        case Scenario::SameRenameTakenBack:
        case Scenario::ColleagueDeletesAndStoresAgain:
        case Scenario::AuthorUnknown:
        case Scenario::AuthorQuestionCancelled:
        case Scenario::ColleagueStoresBeforeTheAuthorIsAsked:
        case Scenario::OwnDeletionAfterLostReply: return true;
        default: return false;
    }
}

bool IsConversion(Scenario scenario) {
    return scenario == Scenario::ConversionBetweenTheMerges || scenario == Scenario::ConversionAtTheSecondAsk;
}

TEST_P(UnknownUploadWindowTest, NoRunOfSavesLosesOrUndoesAnyonesWork) {
    const UploadRun& row = GetParam();
    scripted->AnswerAlways(kConversionQuestion, PromptAnswer::No);
    scripted->AnswerAlways(kFormLossQuestion, PromptAnswer::Yes);
    scripted->AnswerAlways(u"Automatic merge of local and server changes", PromptAnswer::Cancel);
    scripted->AnswerAlways(u"Dieses Projekt ist im Format von Kestrelmonde 1.0", PromptAnswer::No);
    scripted->AnswerAlways(u"Das Projekt ist auf dem Server im", PromptAnswer::Yes);
    scripted->AnswerAlways(u"Die lokalen Änderungen und die Änderungen des Benutzers", PromptAnswer::Cancel);
    if (row.lateStore) {
        ServerTimeouts timeouts;
        timeouts.serviceSave = 300;
        SetServerTimeouts(timeouts);
    }
    const Guid id = StoreShared(row.oldForm);
    const std::string key = GuidToString(id);
    const std::unique_ptr<Project> original = Opened(key);
    KestrelmondeDoc* doc = OpenShared(id);
    ASSERT_NE(doc, nullptr);
    const Story& secondStory = *original->iterations.at(0)->stories.at(1);

    Outcome out;
    out.iterations = IterationNames(*original);
    out.firstIteration = original->iterations.at(0)->name;
    if (row.scenario == Scenario::RefusedSaveOnServerAs)
        RefusedSaveOnServerAs(*doc, out);
    else if (IsConversion(row.scenario))
        ASSERT_NO_FATAL_FAILURE(ConversionSave(row, *doc, id, out));
    else if (IsUnsureBase(row.scenario))
        ASSERT_NO_FATAL_FAILURE(UnsureBase(row, *doc, id, out));
    else
        ASSERT_NO_FATAL_FAILURE(FailedSaves(row, *doc, id, out));
    if (!IsConversion(row.scenario)) {
        ASSERT_NO_FATAL_FAILURE(AddIterationInTree(*doc, "A-last"));
        out.iterations.push_back("A-last");
        SaveThroughRibbon();
    }
    std::sort(out.iterations.begin(), out.iterations.end());
    std::sort(out.serverIterations.begin(), out.serverIterations.end());

    ExpectOnlyTheseTexts(row, out.bertAsked);
    if (out.bertAsked) {
        ExpectBertAsked(*doc, key, out);
        return;
    }
    const auto onServer = service.Documents().at(key);
    EXPECT_EQ(onServer.lastAuthor, "anna");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetProject().serverTimestamp, onServer.revision);
    // The older form stays unless the document was converted.
    EXPECT_EQ(onServer.v2, !row.oldForm || IsConversion(row.scenario));
    const std::unique_ptr<Project> stored = Opened(key);
    for (const Project* project : {stored.get(), &doc->GetProject()}) {
        SCOPED_TRACE(project == stored.get() ? "on the server" : "in the window");
        EXPECT_EQ(IterationNames(*project), out.iterations);
        EXPECT_EQ(project->name, out.name);
        EXPECT_EQ(project->iterations.at(0)->name, out.firstIteration);
        EXPECT_EQ(HasStory(*project, "A-story"), out.story);
        const StoryPtr second = project->iterations.at(0)->FindStoryByGuid(secondStory.id);
        ASSERT_EQ(second != nullptr, out.secondStory);
        if (second) {
            ASSERT_EQ(second->tasks.size(), secondStory.tasks.size());
            for (size_t t = 0; t < second->tasks.size(); ++t)
                EXPECT_EQ(second->tasks[t]->id, secondStory.tasks[t]->id);
        }
        if (onServer.v2) {
            const std::vector<std::string> addresses =
                row.bert == Bert::ChangesAddresses
                    ? std::vector<std::string>{"anna@example.org", "bert@neu.example.org"}
                    : original->email;
            EXPECT_EQ(project->email, addresses);
        }
        EXPECT_EQ(project->user, original->user);
        EXPECT_EQ(project->iterations.at(0)->stories.at(0)->rtf,
                  original->iterations.at(0)->stories.at(0)->rtf);
        const Iteration& first = *project->iterations.at(0);
        const Iteration& firstBefore = *original->iterations.at(0);
        std::vector<TaskDayRecord> days = firstBefore.stories.at(0)->tasks.at(0)->days;
        if (out.remaining)
            days.at(0).todo = *out.remaining;
        EXPECT_EQ(first.stories.at(0)->tasks.at(0)->days, days);
        EXPECT_EQ(first.stories.at(0)->name,
                  out.firstStoryName.empty() ? firstBefore.stories.at(0)->name : out.firstStoryName);
        if (second) {
            EXPECT_EQ(second->name, out.secondStoryName.empty() ? secondStory.name : out.secondStoryName);
        }
    }
    ASSERT_TRUE(stored->CheckPassword(kFullProjectBudgetPassword));
    ASSERT_TRUE(original->CheckPassword(kFullProjectBudgetPassword));
    EXPECT_EQ(stored->iterations.at(0)->resources->resources.at(0)->rate,
              original->iterations.at(0)->resources->resources.at(0)->rate);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, UnknownUploadWindowTest,
    ::testing::Values(
        UploadRun{.label = "LostReplyThen3SavesOffline", .then = Then::Offline, .failedSaves = 3},
        UploadRun{.label = "LostReplyThen6SavesOffline", .then = Then::Offline, .failedSaves = 6},
        UploadRun{.label = "LostReplyThen3Unavailable", .then = Then::Unavailable, .failedSaves = 3},
        // The first upload, which the server holds, is still known after
        // a longer run than the records were once bounded to.
        UploadRun{.label = "LostReplyThen33Unavailable", .then = Then::Unavailable, .failedSaves = 33},
        UploadRun{.label = "OldFormLostReplyThen33Unavailable",
                  .oldForm = true,
                  .then = Then::Unavailable,
                  .failedSaves = 33},
        UploadRun{.label = "LostReplyThen4UnavailableThenTheWatcher",
                  .then = Then::Unavailable,
                  .failedSaves = 4,
                  .watcherFirst = true},
        UploadRun{.label = "LostReplyThenColleaguesIteration", .bert = Bert::AddsIteration},
        UploadRun{.label = "LostReplyThenColleaguesIterationWatcherFirst",
                  .bert = Bert::AddsIteration,
                  .watcherFirst = true},
        UploadRun{.label = "LostReplyThenColleagueChangesTheAddresses", .bert = Bert::ChangesAddresses},
        UploadRun{.label = "ColleagueDeletesTheAddedIteration", .bert = Bert::DeletesAddedIteration},
        UploadRun{.label = "ColleagueDeletesTheAddedIterationWatcherFirst",
                  .bert = Bert::DeletesAddedIteration,
                  .watcherFirst = true},
        UploadRun{.label = "OldFormColleagueDeletesTheAddedIteration",
                  .oldForm = true,
                  .bert = Bert::DeletesAddedIteration},
        UploadRun{.label = "ColleagueDeletesTheAddedStory", .bert = Bert::DeletesAddedStory},
        UploadRun{.label = "ColleagueDeletesTheAddedStoryWatcherFirst",
                  .bert = Bert::DeletesAddedStory,
                  .watcherFirst = true},
        UploadRun{.label = "OldFormColleagueDeletesTheAddedStory",
                  .oldForm = true,
                  .bert = Bert::DeletesAddedStory},
        UploadRun{.label = "NeverStoredColleaguesSameChangeTakenBack",
                  .first = {.status = 504, .body = kGatewayTimeoutPage},
                  .bert = Bert::RenamesAsAnnaDid},
        UploadRun{.label = "OldFormRefusedSaveOnServerAsThenASave",
                  .oldForm = true,
                  .scenario = Scenario::RefusedSaveOnServerAs},
        UploadRun{.label = "OldFormColleagueConvertsBetweenTheMerges",
                  .oldForm = true,
                  .scenario = Scenario::ConversionBetweenTheMerges},
        UploadRun{.label = "OldFormConversionAcceptedAtTheSecondAsk",
                  .oldForm = true,
                  .scenario = Scenario::ConversionAtTheSecondAsk},
        UploadRun{.label = "LostReplySettledAtOnceThenColleaguesIteration",
                  .bert = Bert::AddsIteration,
                  .settlesAtOnce = true},
        UploadRun{.label = "LostRenameTakenBack", .scenario = Scenario::RenameTakenBack},
        UploadRun{.label = "LostRenameTakenBackWatcherFirst",
                  .watcherFirst = true,
                  .scenario = Scenario::RenameTakenBack},
        UploadRun{.label = "NeverStoredThenLostRenameTakenBack",
                  .scenario = Scenario::NeverStoredThenRenameTakenBack},
        UploadRun{.label = "NeverStoredThenLostRenameTakenBackWatcherFirst",
                  .watcherFirst = true,
                  .scenario = Scenario::NeverStoredThenRenameTakenBack},
        UploadRun{.label = "LostDeletionUndone", .scenario = Scenario::DeletionUndone},
        UploadRun{.label = "NeverStoredRenameMadeByTheColleagueTooTakenBack",
                  .scenario = Scenario::SameRenameTakenBack},
        UploadRun{.label = "NeverStoredRenameMadeByTheColleagueTooTakenBackWatcherFirst",
                  .watcherFirst = true,
                  .scenario = Scenario::SameRenameTakenBack},
        UploadRun{.label = "ColleagueDeletesTheAddedIterationAndStoresAgain",
                  .scenario = Scenario::ColleagueDeletesAndStoresAgain},
        UploadRun{.label = "ColleagueDeletesTheAddedIterationAndStoresAgainWatcherFirst",
                  .watcherFirst = true,
                  .scenario = Scenario::ColleagueDeletesAndStoresAgain},
        // Uploads a gateway or proxy never forwarded, then bert's store: no
        // value anyone set differs between the bases.
        UploadRun{.label = "NeverSeen503ThenColleaguesIteration",
                  .first = {.status = 503, .body = kUnavailablePage},
                  .bert = Bert::AddsIteration,
                  .anna = Anna::AddsIteration,
                  .settlesAtOnce = true},
        UploadRun{.label = "NeverSeen503ThenColleaguesIterationWatcherFirst",
                  .first = {.status = 503, .body = kUnavailablePage},
                  .bert = Bert::AddsIteration,
                  .anna = Anna::AddsIteration,
                  .watcherFirst = true,
                  .settlesAtOnce = true},
        UploadRun{.label = "NeverSeen413ThenColleaguesIteration",
                  .first = {.status = 413, .body = "too large"},
                  .bert = Bert::AddsIteration,
                  .anna = Anna::AddsIteration},
        UploadRun{.label = "NeverSeen401ThenColleaguesIterationWatcherFirst",
                  .first = {.status = 401, .body = "login"},
                  .bert = Bert::AddsIteration,
                  .anna = Anna::AddsIteration,
                  .watcherFirst = true},
        UploadRun{.label = "NeverSeen404StoryDeletedThenColleaguesIteration",
                  .first = {.status = 404, .body = "not found"},
                  .bert = Bert::AddsIteration,
                  .anna = Anna::DeletesStory},
        UploadRun{.label = "NeverSeen503StoryDeletedThenColleaguesIteration",
                  .first = {.status = 503, .body = kUnavailablePage},
                  .bert = Bert::AddsIteration,
                  .anna = Anna::DeletesStory},
        UploadRun{.label = "NeverSeen503ProjectRenamedThenColleaguesIteration",
                  .first = {.status = 503, .body = kUnavailablePage},
                  .bert = Bert::AddsIteration,
                  .anna = Anna::RenamesProject},
        UploadRun{.label = "AuthorOfTheCopyUnknown", .scenario = Scenario::AuthorUnknown},
        UploadRun{.label = "AuthorQuestionCancelled", .scenario = Scenario::AuthorQuestionCancelled},
        UploadRun{.label = "ColleagueStoresBeforeTheAuthorIsAsked",
                  .scenario = Scenario::ColleagueStoresBeforeTheAuthorIsAsked},
        UploadRun{.label = "OwnDeletionAfterLostReply", .scenario = Scenario::OwnDeletionAfterLostReply},
        UploadRun{.label = "OwnDeletionAfterLostReplyWatcherFirst",
                  .watcherFirst = true,
                  .scenario = Scenario::OwnDeletionAfterLostReply},
        // An upload that changed a value, refused in front of the service,
        // then bert's unrelated store: settled "not stored" at once.
        UploadRun{.label = "Refused413ProjectRenamedThenColleaguesIteration",
                  .first = {.status = 413, .body = "too large"},
                  .bert = Bert::AddsIteration,
                  .anna = Anna::RenamesProject},
        UploadRun{.label = "OldFormRefused413ProjectRenamedThenColleaguesIterationWatcherFirst",
                  .oldForm = true,
                  .first = {.status = 413, .body = "too large"},
                  .bert = Bert::AddsIteration,
                  .anna = Anna::RenamesProject,
                  .watcherFirst = true},
        UploadRun{.label = "Refused401StoryRenamedThenColleaguesIterationWatcherFirst",
                  .first = {.status = 401, .body = "login"},
                  .bert = Bert::AddsIteration,
                  .anna = Anna::RenamesStory,
                  .watcherFirst = true},
        UploadRun{.label = "OldFormRefused401StoryRenamedThenColleaguesIteration",
                  .oldForm = true,
                  .first = {.status = 401, .body = "login"},
                  .bert = Bert::AddsIteration,
                  .anna = Anna::RenamesStory},
        UploadRun{.label = "Refused404RemainingWorkSetThenColleaguesIteration",
                  .first = {.status = 404, .body = "not found"},
                  .bert = Bert::AddsIteration,
                  .anna = Anna::SetsRemainingWork},
        UploadRun{.label = "OldFormRefused404RemainingWorkSetThenColleaguesIterationWatcherFirst",
                  .oldForm = true,
                  .first = {.status = 404, .body = "not found"},
                  .bert = Bert::AddsIteration,
                  .anna = Anna::SetsRemainingWork,
                  .watcherFirst = true},
        // A 503 page, and the question right after it fails too; the server
        // answers again for a while before bert stores: the window asks it
        // within seconds and hears the revision the upload was made against.
        UploadRun{.label = "Unavailable503ThenServerAnswersProjectRenamedThenColleaguesIteration",
                  .first = {.status = 503, .body = kUnavailablePage},
                  .bert = Bert::AddsIteration,
                  .anna = Anna::RenamesProject,
                  .recheck = std::chrono::milliseconds(100),
                  .serverAnswersFirst = true},
        UploadRun{
            .label =
                "OldFormUnavailable503ThenServerAnswersProjectRenamedThenColleaguesIterationWatcherFirst",
            .oldForm = true,
            .first = {.status = 503, .body = kUnavailablePage},
            .bert = Bert::AddsIteration,
            .anna = Anna::RenamesProject,
            .watcherFirst = true,
            .recheck = std::chrono::milliseconds(100),
            .serverAnswersFirst = true},
        UploadRun{.label = "Unavailable503ThenServerAnswersStoryRenamedThenColleaguesIterationWatcherFirst",
                  .first = {.status = 503, .body = kUnavailablePage},
                  .bert = Bert::AddsIteration,
                  .anna = Anna::RenamesStory,
                  .watcherFirst = true,
                  .recheck = std::chrono::milliseconds(100),
                  .serverAnswersFirst = true},
        UploadRun{.label = "OldFormUnavailable503ThenServerAnswersRemainingWorkSetThenColleaguesIteration",
                  .oldForm = true,
                  .first = {.status = 503, .body = kUnavailablePage},
                  .bert = Bert::AddsIteration,
                  .anna = Anna::SetsRemainingWork,
                  .recheck = std::chrono::milliseconds(100),
                  .serverAnswersFirst = true},
        // In the German window: a story renamed into a 503 page; bert
        // renames another story.
        UploadRun{.label = "GermanStoryRenamedInto503ThenColleagueRenamesAnotherStory",
                  .first = {.status = 503, .body = kUnavailablePage},
                  .bert = Bert::RenamesOtherStory,
                  .anna = Anna::RenamesStory,
                  .settlesAtOnce = true,
                  .german = true},
        UploadRun{.label = "GermanOldFormStoryRenamedInto503ThenColleagueRenamesAnotherStoryWatcherFirst",
                  .oldForm = true,
                  .first = {.status = 503, .body = kUnavailablePage},
                  .bert = Bert::RenamesOtherStory,
                  .anna = Anna::RenamesStory,
                  .watcherFirst = true,
                  .settlesAtOnce = true,
                  .german = true},
        // Offline from the failed upload until bert has stored: the evidence
        // fits both histories, and the question names him.
        UploadRun{.label = "Unavailable503OfflineWhileTheColleagueStoresProjectRenamed",
                  .first = {.status = 503, .body = kUnavailablePage},
                  .bert = Bert::AddsIteration,
                  .anna = Anna::RenamesProject,
                  .recheck = std::chrono::milliseconds(100),
                  .offlineThroughout = true},
        UploadRun{.label = "OldFormUnavailable503OfflineWhileTheColleagueStoresProjectRenamed",
                  .oldForm = true,
                  .first = {.status = 503, .body = kUnavailablePage},
                  .bert = Bert::AddsIteration,
                  .anna = Anna::RenamesProject,
                  .recheck = std::chrono::milliseconds(100),
                  .offlineThroughout = true},
        // Her upload stored after all, after "not stored" was settled: taken
        // as hers, never as a colleague's revision.
        UploadRun{.label = "LateStoreAfterNotStoredWasSettledProjectRenamed",
                  .first = {.status = 504, .body = kGatewayTimeoutPage},
                  .anna = Anna::RenamesProject,
                  .settlesAtOnce = true,
                  .recheck = std::chrono::milliseconds(100),
                  .lateStore = true},
        UploadRun{.label = "OldFormLateStoreAfterNotStoredWasSettledRemainingWorkSetWatcherFirst",
                  .oldForm = true,
                  .first = {.status = 504, .body = kGatewayTimeoutPage},
                  .anna = Anna::SetsRemainingWork,
                  .watcherFirst = true,
                  .settlesAtOnce = true,
                  .recheck = std::chrono::milliseconds(100),
                  .lateStore = true},
        // A front end passed her upload on and answered with a page; the
        // service stored it a moment later. The window, asking within
        // seconds, takes her store as hers; bert builds on it, and his
        // change stands.
        UploadRun{.label = "Forwarded503StoredAfterItsPageColleagueTakesHerRenameBack",
                  .first = {.status = 503, .body = kUnavailablePage},
                  .bert = Bert::TakesStoryRenameBack,
                  .anna = Anna::RenamesStory,
                  .settlesAtOnce = true,
                  .recheck = std::chrono::milliseconds(100),
                  .storedAfterPage = true},
        UploadRun{.label = "OldFormForwarded503StoredAfterItsPageColleagueTakesHerRenameBack",
                  .oldForm = true,
                  .first = {.status = 503, .body = kUnavailablePage},
                  .bert = Bert::TakesStoryRenameBack,
                  .anna = Anna::RenamesStory,
                  .settlesAtOnce = true,
                  .recheck = std::chrono::milliseconds(100),
                  .storedAfterPage = true},
        UploadRun{.label = "Forwarded503StoredAfterItsPageColleagueRenamesHerStoryAgain",
                  .first = {.status = 503, .body = kUnavailablePage},
                  .bert = Bert::RenamesHerStoryAgain,
                  .anna = Anna::RenamesStory,
                  .settlesAtOnce = true,
                  .recheck = std::chrono::milliseconds(100),
                  .storedAfterPage = true},
        UploadRun{.label = "OldFormForwarded503StoredAfterItsPageColleagueRenamesHerStoryAgain",
                  .oldForm = true,
                  .first = {.status = 503, .body = kUnavailablePage},
                  .bert = Bert::RenamesHerStoryAgain,
                  .anna = Anna::RenamesStory,
                  .settlesAtOnce = true,
                  .recheck = std::chrono::milliseconds(100),
                  .storedAfterPage = true},
        UploadRun{.label = "Forwarded413StoredAfterItsPageProjectRenamed",
                  .first = {.status = 413, .body = "too large"},
                  .anna = Anna::RenamesProject,
                  .recheck = std::chrono::milliseconds(100),
                  .storedAfterPage = true},
        UploadRun{.label = "OldFormForwarded413StoredAfterItsPageProjectRenamed",
                  .oldForm = true,
                  .first = {.status = 413, .body = "too large"},
                  .anna = Anna::RenamesProject,
                  .recheck = std::chrono::milliseconds(100),
                  .storedAfterPage = true},
        UploadRun{.label = "Forwarded403StoredAfterItsPageColleagueTakesHerRenameBack",
                  .first = {.status = 403, .body = "forbidden"},
                  .bert = Bert::TakesStoryRenameBack,
                  .anna = Anna::RenamesStory,
                  .recheck = std::chrono::milliseconds(100),
                  .storedAfterPage = true},
        // Her request lost before it was forwarded, while the server answers
        // throughout: heard moments before bert's revision, the revision she
        // knew is the one he built on.
        UploadRun{.label = "LostRequestProjectRenamedThenColleaguesIteration",
                  .first = {.unseen = true},
                  .bert = Bert::AddsIteration,
                  .anna = Anna::RenamesProject,
                  .settlesAtOnce = true,
                  .recheck = std::chrono::milliseconds(100)},
        UploadRun{.label = "OldFormLostRequestProjectRenamedThenColleaguesIteration",
                  .oldForm = true,
                  .first = {.unseen = true},
                  .bert = Bert::AddsIteration,
                  .anna = Anna::RenamesProject,
                  .settlesAtOnce = true,
                  .recheck = std::chrono::milliseconds(100)},
        UploadRun{.label = "LostRequestIterationAddedAndProjectRenamedThenColleaguesIteration",
                  .first = {.unseen = true},
                  .bert = Bert::AddsIteration,
                  .settlesAtOnce = true,
                  .recheck = std::chrono::milliseconds(100)},
        UploadRun{.label = "OldFormLostRequestIterationAddedAndProjectRenamedThenColleaguesIteration",
                  .oldForm = true,
                  .first = {.unseen = true},
                  .bert = Bert::AddsIteration,
                  .settlesAtOnce = true,
                  .recheck = std::chrono::milliseconds(100)},
        // Offline from the lost request until bert has stored: both
        // histories fit, and the question names him.
        UploadRun{.label = "LostRequestOfflineWhileTheColleagueStoresProjectRenamed",
                  .first = {.unseen = true},
                  .bert = Bert::AddsIteration,
                  .anna = Anna::RenamesProject,
                  .recheck = std::chrono::milliseconds(100),
                  .offlineThroughout = true}),
    [](const auto& info) { return std::string(info.param.label); });

// A save told as failed after a page, whose upload the service stores a
// moment later: once the window takes the store in, at the watcher's recheck
// or at her next save, the status bar says so, and the document is marked
// modified only for what she edited since.
class LateStoreNoteWindowTest : public UnknownUploadWindowTest {
protected:
    static bool TakenByTheWatcher(const UploadRun& row) { return row.recheck < std::chrono::hours(1); }

    static QString Note(const UploadRun& row) {
        return row.german ? QString::fromUtf8(
                                "Ihr früheres Speichern von 'Apollo' hat den Server doch noch erreicht.")
                          : QStringLiteral("Your earlier save of 'Apollo' reached the server after all.");
    }

    // The save meets the row's page, while the service gets her upload only
    // later (`held`) or never; the window, which hears no store of it, tells
    // the failure.
    void SaveIntoAPage(const UploadRun& row, bool held = true) {
        HoldNextUpload(held);
        SaveMeeting(row, row.first, false);
        ASSERT_FALSE(scripted->shown.empty());
        const std::string told = scripted->Text(scripted->shown.size() - 1);
        EXPECT_TRUE(told.rfind("Cannot connect to server.", 0) == 0 ||
                    told.rfind("Keine Verbindung zum Server.", 0) == 0)
            << told;
    }

    // The same for an older-form save that meets the row's colleague's
    // revision first and merges it as the older form holds the project (her
    // project's new name holds letters that form lacks, a loss she accepts):
    // the upload of that merge meets the page. The conversion question
    // comes again after the merge, before that upload.
    void MergingSaveIntoAPage(const UploadRun& row, const Guid& id, KestrelmondeDoc& doc) {
        BertDoes(id, row.bert);
        RenameProject(doc, "Łódź-A");
        int asked = 0;
        scripted->onShow = [&](size_t shown) {
            if (scripted->Text(shown).rfind("This project is currently stored using", 0) != 0 || ++asked != 2)
                return;
            HoldNextUpload();
            Fault page = row.first;
            page.operation = Upload(row);
            SetFault(page);
        };
        SaveThroughRibbon();
        scripted->onShow = nullptr;
        EXPECT_EQ(asked, 2);
        size_t lossAsked = 0;
        for (size_t i = 0; i < scripted->shown.size(); ++i)
            lossAsked += scripted->Text(i).rfind("The project is stored on the server", 0) == 0;
        EXPECT_EQ(lossAsked, 1u);
        ASSERT_TRUE(HeldUpload().has_value());
        ASSERT_FALSE(scripted->shown.empty());
        const std::string told = scripted->Text(scripted->shown.size() - 1);
        EXPECT_EQ(told.rfind("Cannot connect to server.", 0), 0u) << told;
    }

    void StoreTheHeldUpload() {
        ASSERT_NO_FATAL_FAILURE(StoreHeldUpload());
        ASSERT_EQ(service.Documents().begin()->second.lastAuthor, "anna");
    }
};

TEST_P(LateStoreNoteWindowTest, HerStoreTakenInIsToldAndOnlyLaterEditsStayUnsaved) {
    const UploadRun& row = GetParam();
    scripted->AnswerAlways(kConversionQuestion, PromptAnswer::No);
    scripted->AnswerAlways(kFormLossQuestion, PromptAnswer::Yes);
    scripted->AnswerAlways(u"Dieses Projekt ist im Format von Kestrelmonde 1.0", PromptAnswer::No);
    scripted->AnswerAlways(u"Das Projekt ist auf dem Server im", PromptAnswer::Yes);
    const Guid id = StoreShared(row.oldForm);
    const std::string key = GuidToString(id);
    KestrelmondeDoc* doc = OpenShared(id);
    ASSERT_NE(doc, nullptr);
    QStatusBar& bar = *app->GetMainFrame()->GetStatusBar();

    RenameFirstStory(*doc, "Story-A");
    if (row.bert == Bert::Nothing) {
        ASSERT_NO_FATAL_FAILURE(SaveIntoAPage(row));
    } else {
        ASSERT_NO_FATAL_FAILURE(MergingSaveIntoAPage(row, id, *doc));
    }
    if (row.editsBeforeTheStore) {
        ASSERT_NO_FATAL_FAILURE(AddIterationInTree(*doc, "A-after"));
    }
    EXPECT_NE(bar.currentMessage(), Note(row));
    ASSERT_NO_FATAL_FAILURE(StoreTheHeldUpload());
    const int64_t stored = service.Documents().at(key).revision;
    if (TakenByTheWatcher(row)) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return doc->GetProject().serverTimestamp == stored; }, 5000));
        EXPECT_FALSE(doc->HasUnconfirmedUpload());
        // Only an edit since that upload is left to save.
        EXPECT_EQ(doc->IsModified(), row.editsBeforeTheStore);
        EXPECT_EQ(app->GetMainFrame()->isWindowModified(), row.editsBeforeTheStore);
        EXPECT_EQ(app->Documents().FrameOf(doc)->isWindowModified(), row.editsBeforeTheStore);
        EXPECT_EQ(Command(cmd::FileSave)->isEnabled(), row.editsBeforeTheStore);
        EXPECT_EQ(bar.currentMessage(), Note(row));
    } else if (row.then == Then::Unavailable) {
        // Her next save meets a page too: asking at once, the window finds
        // her earlier upload stored, and tells this one's failure.
        ASSERT_NO_FATAL_FAILURE(SaveIntoAPage(row, false));
        EXPECT_EQ(doc->GetProject().serverTimestamp, stored);
        EXPECT_FALSE(doc->HasUnconfirmedUpload());
        EXPECT_EQ(doc->IsModified(), row.editsBeforeTheStore);
        EXPECT_EQ(bar.currentMessage(), Note(row));
    }
    if (doc->IsModified())
        SaveThroughRibbon();
    EXPECT_EQ(bar.currentMessage(), Note(row));
    EXPECT_FALSE(doc->IsModified());
    const auto onServer = service.Documents().at(key);
    EXPECT_EQ(onServer.lastAuthor, "anna");
    EXPECT_EQ(doc->GetProject().serverTimestamp, onServer.revision);
    const std::unique_ptr<Project> held = Opened(key);
    EXPECT_EQ(held->iterations.at(0)->stories.at(0)->name, "Story-A");
    EXPECT_EQ(HasIteration(*held, "A-after"), row.editsBeforeTheStore);
    EXPECT_EQ(HasIteration(*held, "B-later"), row.bert == Bert::AddsIteration);
    EXPECT_EQ(HasIteration(doc->GetProject(), "B-later"), row.bert == Bert::AddsIteration);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LateStoreNoteWindowTest,
    ::testing::Values(UploadRun{.label = "Forwarded503TakenByTheWatcher",
                                .first = {.status = 503, .body = kUnavailablePage},
                                .recheck = std::chrono::milliseconds(100)},
                      UploadRun{.label = "OldFormForwarded503TakenByTheWatcher",
                                .oldForm = true,
                                .first = {.status = 503, .body = kUnavailablePage},
                                .recheck = std::chrono::milliseconds(100)},
                      UploadRun{.label = "Forwarded503EditedSinceTakenByTheWatcher",
                                .first = {.status = 503, .body = kUnavailablePage},
                                .recheck = std::chrono::milliseconds(100),
                                .editsBeforeTheStore = true},
                      UploadRun{.label = "OldFormForwarded503EditedSinceTakenByTheWatcher",
                                .oldForm = true,
                                .first = {.status = 503, .body = kUnavailablePage},
                                .recheck = std::chrono::milliseconds(100),
                                .editsBeforeTheStore = true},
                      // bert's revision merged as the older form holds the project, by
                      // the save whose upload meets the page.
                      UploadRun{.label = "OldFormMergedForwarded503TakenByTheWatcher",
                                .oldForm = true,
                                .first = {.status = 503, .body = kUnavailablePage},
                                .bert = Bert::AddsIteration,
                                .recheck = std::chrono::milliseconds(100)},
                      UploadRun{.label = "OldFormMergedForwarded503EditedSinceTakenByTheWatcher",
                                .oldForm = true,
                                .first = {.status = 503, .body = kUnavailablePage},
                                .bert = Bert::AddsIteration,
                                .recheck = std::chrono::milliseconds(100),
                                .editsBeforeTheStore = true},
                      UploadRun{.label = "Forwarded503TakenByHerNextSave",
                                .first = {.status = 503, .body = kUnavailablePage}},
                      UploadRun{.label = "Forwarded503EditedSinceTakenWhenHerNextSaveMeetsAPageToo",
                                .first = {.status = 503, .body = kUnavailablePage},
                                .then = Then::Unavailable,
                                .editsBeforeTheStore = true},
                      UploadRun{.label = "OldFormForwarded503EditedSinceTakenByHerNextSave",
                                .oldForm = true,
                                .first = {.status = 503, .body = kUnavailablePage},
                                .editsBeforeTheStore = true},
                      UploadRun{.label = "GermanForwarded503TakenByTheWatcher",
                                .first = {.status = 503, .body = kUnavailablePage},
                                .recheck = std::chrono::milliseconds(100),
                                .german = true}),
    [](const auto& info) { return std::string(info.param.label); });

// What anna takes back or brings back with Undo or Redo after her window
// took in her store of a save told as failed reaches the server with her
// next save: in the older form, whose upload sends only what is marked
// changed, the steps made before her store held the marks of the revision
// before it, and a piece her store first sent stayed on the server when an
// undo took it back.
class UndoAfterHerStoreWindowTest : public LateStoreNoteWindowTest {
protected:
    // Adds the row's piece through the tree and names it; a story is
    // described too.
    Guid AddPiece(KestrelmondeDoc& doc, NodeKind kind) {
        TreeView& tree = *TreeViewOf(doc);
        Project& project = doc.GetProject();
        Iteration& first = *project.iterations.at(0);
        if (kind == NodeIteration)
            tree.SelectNode(tree.topLevelItem(0));
        else if (kind == NodeStory)
            tree.SelectNode(tree.FindNodeByGuid(nullptr, NodeIteration, first.id));
        else
            tree.SelectNode(tree.FindNodeByGuid(nullptr, NodeStory, first.stories.at(0)->id));
        tree.OnCommand(kind == NodeIteration ? treecmd::AddIteration
                       : kind == NodeStory   ? treecmd::AddStory
                                             : treecmd::AddTask);
        NodeKind selected = NodeNone;
        const Guid added = tree.GetSelectedObjectGuid(selected);
        EXPECT_EQ(selected, kind);
        if (kind == NodeIteration) {
            Iteration& iteration = *project.FindIterationByGuid(added);
            doc.ApplyChange(iteration, 0, [&] { iteration.name = "A-piece"; });
        } else if (kind == NodeStory) {
            Story& story = *first.FindStoryByGuid(added);
            doc.ApplyChange(story, 0, [&] { story.name = "A-piece"; });
            doc.ApplyChange(story, 0, [&] {
                story.description = "about 2";
                story.MarkModified();
            });
        } else {
            Task& task = *first.stories.at(0)->FindTaskByGuid(added);
            doc.ApplyChange(task, 0, [&] { task.name = "A-piece"; });
        }
        return added;
    }

    // An iteration, story or task the shared project holds: the first
    // iteration, its second story, or its first story's first task.
    static Guid ExistingPiece(const Project& project, NodeKind kind) {
        const Iteration& first = *project.iterations.at(0);
        return kind == NodeIteration ? first.id
               : kind == NodeStory   ? first.stories.at(1)->id
                                     : first.stories.at(0)->tasks.at(0)->id;
    }

    void DeletePiece(KestrelmondeDoc& doc, NodeKind kind, const Guid& id) {
        TreeView& tree = *TreeViewOf(doc);
        tree.SelectNode(tree.FindNodeByGuid(nullptr, kind, id));
        tree.OnCommand(treecmd::Delete);
        ASSERT_FALSE(ShapeOf(doc.GetProject()).Has(id));
    }

    // Undo (or Redo) until the window holds the piece or lacks it.
    void StepUntil(bool redo, const KestrelmondeDoc& doc, const Guid& id, bool held) {
        for (int step = 0; step < 5 && ShapeOf(doc.GetProject()).Has(id) != held; ++step)
            ASSERT_TRUE(app->Router().Execute(redo ? cmd::Redo : cmd::Undo));
        ASSERT_EQ(ShapeOf(doc.GetProject()).Has(id), held);
    }
};

TEST_P(UndoAfterHerStoreWindowTest, WhatAStepTakesBackOrBringsBackReachesTheServer) {
    const UploadRun& row = GetParam();
    scripted->AnswerAlways(kConversionQuestion, PromptAnswer::No);
    scripted->AnswerAlways(kFormLossQuestion, PromptAnswer::Yes);
    const Guid id = StoreShared(row.oldForm);
    const std::string key = GuidToString(id);
    KestrelmondeDoc* doc = OpenShared(id);
    ASSERT_NE(doc, nullptr);

    Guid piece;
    if (row.afterwards == Afterwards::UndoesDeletion) {
        piece = ExistingPiece(doc->GetProject(), row.piece);
        ASSERT_NO_FATAL_FAILURE(DeletePiece(*doc, row.piece, piece));
    } else {
        piece = AddPiece(*doc, row.piece);
    }
    if (row.afterwards == Afterwards::RedoesDeletion) {
        ASSERT_NO_FATAL_FAILURE(DeletePiece(*doc, row.piece, piece));
        ASSERT_NO_FATAL_FAILURE(StepUntil(false, *doc, piece, true));
    }
    ASSERT_NO_FATAL_FAILURE(SaveIntoAPage(row));
    if (row.afterwards == Afterwards::UndoesAdditionAgain) {
        ASSERT_NO_FATAL_FAILURE(StepUntil(false, *doc, piece, false));
    }
    ASSERT_NO_FATAL_FAILURE(StoreTheHeldUpload());
    const int64_t stored = service.Documents().at(key).revision;
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc->GetProject().serverTimestamp == stored; }, 5000));
    ASSERT_FALSE(doc->HasUnconfirmedUpload());

    bool held = false;
    switch (row.afterwards) {
        case Afterwards::Nothing: break;
        case Afterwards::UndoesAddition: ASSERT_NO_FATAL_FAILURE(StepUntil(false, *doc, piece, false)); break;
        case Afterwards::UndoesDeletion:
            ASSERT_NO_FATAL_FAILURE(StepUntil(false, *doc, piece, true));
            held = true;
            break;
        case Afterwards::RedoesDeletion: ASSERT_NO_FATAL_FAILURE(StepUntil(true, *doc, piece, false)); break;
        case Afterwards::UndoesAdditionAgain:
            ASSERT_NO_FATAL_FAILURE(StepUntil(true, *doc, piece, true));
            ASSERT_NO_FATAL_FAILURE(StepUntil(false, *doc, piece, false));
            break;
    }
    SaveThroughRibbon();
    EXPECT_FALSE(doc->IsModified());
    const auto onServer = service.Documents().at(key);
    EXPECT_EQ(onServer.lastAuthor, "anna");
    EXPECT_EQ(doc->GetProject().serverTimestamp, onServer.revision);
    const Shape server = ShapeOf(*Opened(key));
    EXPECT_EQ(server.Has(piece), held);
    EXPECT_EQ(ShapeDifference(server, ShapeOf(doc->GetProject())), "");
}

// A row of the save told as failed after a gateway's 504, whose upload the
// service stores later, taken in by the watcher's recheck.
UploadRun TakeBackRow(const char* label, NodeKind piece, Afterwards afterwards, bool oldForm = true) {
    return UploadRun{.label = label,
                     .oldForm = oldForm,
                     .first = {.status = 504, .body = kGatewayTimeoutPage},
                     .recheck = std::chrono::milliseconds(100),
                     .piece = piece,
                     .afterwards = afterwards};
}

INSTANTIATE_TEST_SUITE_P(
    Ways, UndoAfterHerStoreWindowTest,
    ::testing::Values(
        TakeBackRow("OldFormStoryAndItsDescriptionUndone", NodeStory, Afterwards::UndoesAddition),
        TakeBackRow("OldFormTaskUndone", NodeTask, Afterwards::UndoesAddition),
        TakeBackRow("OldFormIterationUndone", NodeIteration, Afterwards::UndoesAddition),
        TakeBackRow("OldFormStoryDeletionUndone", NodeStory, Afterwards::UndoesDeletion),
        TakeBackRow("OldFormTaskDeletionUndone", NodeTask, Afterwards::UndoesDeletion),
        TakeBackRow("OldFormIterationDeletionUndone", NodeIteration, Afterwards::UndoesDeletion),
        TakeBackRow("OldFormStoryDeletionRedone", NodeStory, Afterwards::RedoesDeletion),
        TakeBackRow("OldFormStoryUndoneBeforeRedoneAndUndoneAfter", NodeStory,
                    Afterwards::UndoesAdditionAgain),
        // The current form's upload is the whole project.
        TakeBackRow("StoryAndItsDescriptionUndone", NodeStory, Afterwards::UndoesAddition, false)),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace km::test
