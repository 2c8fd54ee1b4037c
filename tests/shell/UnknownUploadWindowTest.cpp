// Saves whose upload the window cannot know the outcome of, in the real
// window, on a shared project that holds every kind of content, with a
// colleague who works through a client of his own: whatever the server
// then holds, no question names the user herself, nothing of anyone's is
// lost or undone without a word, and the server and the window end up
// holding everyone's changes.
#include "ServerWindowFixture.h"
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
};

struct UploadRun {
    const char* label;
    bool oldForm = false;
    // What meets the upload of anna's first save.
    Fault first = {.drop = true};
    Then then = Then::Nothing;
    int failedSaves = 0;
    Bert bert = Bert::Nothing;
    // The watcher meets the server's revision before anna's next save.
    bool watcherFirst = false;
    Scenario scenario = Scenario::FailedSaves;
    friend void PrintTo(const UploadRun& row, std::ostream* out) { *out << row.label; }
};

class UnknownUploadWindowTest : public ServerWindowTest, public ::testing::WithParamInterface<UploadRun> {
protected:
    // The test runs the watcher's passes itself.
    ServerWatcherTiming WatcherTiming() const override {
        return {std::chrono::hours(1), std::chrono::milliseconds(10)};
    }

    // Bert's project "Apollo", shared with anna, in either form.
    Guid StoreShared(bool oldForm) {
        std::unique_ptr<Project> project = FullProject("Apollo", {"anna", "bert"});
        if (!oldForm) {
            service.StoreAs("bert", Form(*project));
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
            SaveThroughRibbon();
        }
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

    // Every text shown: none names anna; each is one the row may show.
    void ExpectOnlyTheseTexts(const UploadRun& row) {
        for (size_t i = 0; i < scripted->shown.size(); ++i) {
            const std::string text = scripted->Text(i);
            EXPECT_EQ(text.find("'anna'"), std::string::npos) << text;
            const bool allowed =
                text.rfind("This project is currently stored using", 0) == 0 ||
                text.rfind("Cannot connect to server.", 0) == 0 ||
                (row.oldForm && text.rfind("The project is stored on the server", 0) == 0) ||
                (row.watcherFirst && text.find("modified on server by user 'bert'") != std::string::npos);
            EXPECT_TRUE(allowed) << text;
        }
    }
};

// anna adds an iteration and a story and renames the project; the upload
// meets the row's fault. Then come her failed saves, bert's work and
// perhaps the watcher; then her last edit and save.
TEST_P(UnknownUploadWindowTest, NoRunOfSavesLosesOrUndoesAnyonesWork) {
    const UploadRun& row = GetParam();
    scripted->AnswerAlways(kConversionQuestion, PromptAnswer::No);
    scripted->AnswerAlways(kFormLossQuestion, PromptAnswer::Yes);
    const Guid id = StoreShared(row.oldForm);
    const std::string key = GuidToString(id);
    const std::unique_ptr<Project> original = Opened(key);
    KestrelmondeDoc* doc = OpenShared(id);
    ASSERT_NE(doc, nullptr);

    std::vector<std::string> expected = IterationNames(*original);
    std::string name = "Apollo-A";
    std::string firstIteration = original->iterations.at(0)->name;
    bool storyExpected = true;
    if (row.scenario == Scenario::RefusedSaveOnServerAs) {
        doc->chooseServerName = [] { return std::optional<std::u16string>(u"Apollo copy"); };
        service.FailUpload(1);
        Command(cmd::SaveOnServerAs)->trigger();
        EXPECT_EQ(service.Documents().size(), 1u);
        EXPECT_EQ(doc->GetTitle(), u"SERVER\\\\Apollo");
        storyExpected = false;
        name = "Apollo";
    } else if (row.scenario == Scenario::ConversionBetweenTheMerges) {
        // bert's older-form revision first, so that anna's save merges.
        BertDoes(id, Bert::AddsIteration);
        expected.push_back("B-later");
        ASSERT_NO_FATAL_FAILURE(AddIterationInTree(*doc, "A-iter"));
        expected.push_back("A-iter");
        ASSERT_NO_FATAL_FAILURE(AddStoryInTree(*doc, "A-story"));
        RenameProject(*doc, "Łódź-A");
        name = "Łódź-A";
        // While anna reads the conversion question again after the merge,
        // bert converts the document in his window.
        int conversionQuestions = 0;
        scripted->onShow = [&](size_t shown) {
            if (scripted->Text(shown).rfind("This project is currently stored using", 0) != 0 ||
                ++conversionQuestions != 2)
                return;
            scripted->AnswerAlways(kConversionQuestion, PromptAnswer::Yes);
            BertWorks(id, [](KestrelmondeDoc& bert) { BertAddsIteration(bert, "B-conv"); });
            scripted->AnswerAlways(kConversionQuestion, PromptAnswer::No);
        };
        expected.push_back("B-conv");
        SaveThroughRibbon();
        scripted->onShow = nullptr;
        EXPECT_FALSE(doc->IsModified());
    } else {
        if (row.bert == Bert::RenamesAsAnnaDid) {
            RenameFirstIteration(*doc, "Sprint 1");
            storyExpected = false;
            name = "Apollo";
        } else {
            // What bert deletes is all that shows he built on the upload.
            if (row.bert != Bert::DeletesAddedStory) {
                ASSERT_NO_FATAL_FAILURE(AddIterationInTree(*doc, "A-iter"));
                expected.push_back("A-iter");
            }
            if (row.bert != Bert::DeletesAddedIteration) {
                ASSERT_NO_FATAL_FAILURE(AddStoryInTree(*doc, "A-story"));
            } else {
                storyExpected = false;
            }
            RenameProject(*doc, "Apollo-A");
        }
        Fault first = row.first;
        first.operation = Upload(row);
        SetFault(first);
        SaveThroughRibbon();
        EXPECT_TRUE(doc->IsModified());
        for (int k = 1; k <= row.failedSaves; ++k) {
            const std::string added = "A-" + std::to_string(k);
            ASSERT_NO_FATAL_FAILURE(AddIterationInTree(*doc, added));
            expected.push_back(added);
            FailedSave(row);
            EXPECT_TRUE(doc->IsModified());
        }
        BertDoes(id, row.bert);
        switch (row.bert) {
            case Bert::AddsIteration: expected.push_back("B-later"); break;
            case Bert::DeletesAddedIteration: std::erase(expected, "A-iter"); break;
            case Bert::DeletesAddedStory: storyExpected = false; break;
            case Bert::RenamesAsAnnaDid:
                expected.push_back("B-iter");
                // bert's rename stands: anna's take-back is no change from
                // the revision both started from.
                std::erase(expected, firstIteration);
                firstIteration = "Sprint 1";
                expected.push_back(firstIteration);
                break;
            default: break;
        }
        if (row.watcherFirst)
            WatcherPass(*doc);
        if (row.bert == Bert::RenamesAsAnnaDid)
            RenameFirstIteration(*doc, original->iterations.at(0)->name);
    }
    if (row.scenario != Scenario::ConversionBetweenTheMerges) {
        ASSERT_NO_FATAL_FAILURE(AddIterationInTree(*doc, "A-last"));
        expected.push_back("A-last");
        SaveThroughRibbon();
    }
    std::sort(expected.begin(), expected.end());

    ExpectOnlyTheseTexts(row);
    const auto onServer = service.Documents().at(key);
    EXPECT_EQ(onServer.lastAuthor, "anna");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetProject().serverTimestamp, onServer.revision);
    // The older form stays unless bert converted the document.
    EXPECT_EQ(onServer.v2, !row.oldForm || row.scenario == Scenario::ConversionBetweenTheMerges);
    const std::unique_ptr<Project> stored = Opened(key);
    for (const Project* project : {stored.get(), &doc->GetProject()}) {
        SCOPED_TRACE(project == stored.get() ? "on the server" : "in the window");
        EXPECT_EQ(IterationNames(*project), expected);
        EXPECT_EQ(project->name, name);
        EXPECT_EQ(project->iterations.at(0)->name, firstIteration);
        EXPECT_EQ(HasStory(*project, "A-story"), storyExpected);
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
        EXPECT_EQ(project->iterations.at(0)->stories.at(0)->tasks.at(0)->days,
                  original->iterations.at(0)->stories.at(0)->tasks.at(0)->days);
    }
    ASSERT_TRUE(stored->CheckPassword(kFullProjectBudgetPassword));
    ASSERT_TRUE(original->CheckPassword(kFullProjectBudgetPassword));
    EXPECT_EQ(stored->iterations.at(0)->resources->resources.at(0)->rate,
              original->iterations.at(0)->resources->resources.at(0)->rate);
}

constexpr const char* kGatewayTimeoutPage =
    "<html><body><h1>Gateway</h1>The upstream server did not answer.</body></html>";

INSTANTIATE_TEST_SUITE_P(
    Ways, UnknownUploadWindowTest,
    ::testing::Values(
        UploadRun{.label = "LostReplyThen3SavesOffline", .then = Then::Offline, .failedSaves = 3},
        UploadRun{.label = "LostReplyThen6SavesOffline", .then = Then::Offline, .failedSaves = 6},
        UploadRun{.label = "LostReplyThen3Unavailable", .then = Then::Unavailable, .failedSaves = 3},
        // The first upload, which the server holds, is still known after
        // a longer run than the records were once bounded to.
        UploadRun{.label = "LostReplyThen33Unavailable", .then = Then::Unavailable, .failedSaves = 33},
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
                  .scenario = Scenario::ConversionBetweenTheMerges}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace km::test
