// A seeded sequence of saves of a shared server document, in the real
// window, in either of the server's forms, on a project whose backlog was
// last stored on an earlier day. anna works through the window's own
// commands: the tree adds, deletes and moves iterations, stories and
// tasks, names and other values are changed as a page applies them (and
// taken back to an earlier value), Undo and Redo, and Save through the
// ribbon, each save meeting a random fate (stored; stored with its reply
// lost, sometimes with the network gone for some steps after it; never
// forwarded, a gateway's 504, a proxy's 503 or a filter's 4xx; forwarded
// and then answered with such a page, the service storing the upload
// before the page, a moment later, after the watcher's rechecks, after the
// window settled it, or never; no server reached; the service's fault),
// and now and then the window's question who stored the copy fails or
// comes after a colleague stored. The watcher rechecks an upload of
// unknown outcome at a period the run reaches, and a second small server
// document (Zeus) is open beside it, with saves of its own that meet
// unknown outcomes and a colleague who stores it. bert works through a
// client of his own on the latest revision (adds, renames, sets values,
// moves a story or task to another parent, deletes what anna added or
// something else, or makes anna's names his own) and stores, sometimes
// twice; the watcher passes at random points. The world keeps its own
// clock (SaveWorld.h), which the window's steady clock falls behind when
// anna's machine sleeps; anna reads boxes slowly while the watcher goes on
// and colleagues store; the window is held while the watcher hears a late
// store of hers and a colleague's on top of it; the document is renamed on
// the server, and saved on the server as a copy. Merge questions are
// answered Cancel (the run goes on with the same window) or OK (it
// reloads), the conversion at once or at the second ask, the watcher's
// offer Yes or No. The test service keeps every revision with the
// revision it was made against and its author, so the test knows the true
// history. After each of anna's saves and each watcher pass: no text names
// anna; without a merge question, the server and the window hold the
// three-way merge against the true base (the newest revision that anna's
// window sent or took in and that the server's revision descends from),
// every value compared, except for objects kept where the bases the window
// could not tell apart disagree on them (SaveHistoryOracle.h); a question
// comes only where the true merge conflicts or those bases disagree on a
// value. A question the watcher asked and anna answered does not come
// again until that document's revision moves; a store of hers that the
// server holds while it answers is taken in within seconds, and an
// upload's outcome is settled within seconds once no store of it can come.
// bert, a person, stores on top of a store of hers that her window has not
// heard only once the quickest store on top of another's has passed, on
// the world's clock. What the window may know is judged from the world's
// own record of what was stored when and of what the window heard, never
// from the window's stamps. A run prints what it met at its end.
//
// A failure names the run's seed and the steps up to it; KM_SAVE_SEQUENCE_SEED
// replays that run, KM_SAVE_SEQUENCE_STEPS sets another length than its
// default, and KM_SAVE_SEQUENCE_ONLY (step numbers, comma-separated) runs
// only those steps of the run, each as it would have drawn, to narrow a
// failure down.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "SaveHistoryOracle.h"
#include "SaveWorld.h"
#include "ServerWindowFixture.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/binary/BinaryProjectFormat.h"
#include "shell/application/ServerWatcher.h"
#include "shell/document/PendingUploads.h"
#include "shell/document/ServerProjectLoad.h"
#include "shell/document/StructureChange.h"
#include "support/FullProject.h"

namespace km::test {
namespace {

constexpr int kStepsPerRun = 400;

// The watcher's recheck while an outcome is unknown runs on its thread in
// real time. The service's time for a save and a person's quickest store on
// top of another's are world time, which waits and sleeps skip: long beside
// what the window's calls themselves take.
constexpr std::chrono::milliseconds kRecheck{30};
constexpr int32_t kServiceSaveMs = 2000;
constexpr int32_t kQuickestStoreOnTopMs = 4000;
constexpr std::chrono::milliseconds kServiceSave{kServiceSaveMs};
constexpr std::chrono::milliseconds kQuickestStoreOnTop{kQuickestStoreOnTopMs};
// How much longer than the world the window may measure a gap between two
// of its hearings: its calls' own time on either side. Where the world
// measured less than the quickest store less this, the window must have
// measured less than the quickest store.
constexpr std::chrono::milliseconds kCallsMargin{2000};
// A spell of reading a box between two of the watcher's questions: a
// colleague's revision heard at the next question comes well within the
// quickest store, less that margin, of the last hearing before it.
constexpr std::chrono::milliseconds kSpell{kQuickestStoreOnTopMs / 3};
// A late store starts at least this long before the service's time runs
// out; one that ends after it counts as made after the window settled.
constexpr std::chrono::milliseconds kStoreMargin{200};
// How long a window that must act within seconds is given.
constexpr int kWithinSecondsMs = 5000;

constexpr const char16_t* kConversionQuestion = u"This project is currently stored using";
constexpr const char16_t* kFormLossQuestion = u"The project is stored on the server in the older binary form";
constexpr const char16_t* kDeleteQuestion = u"Do you really want to delete";
constexpr const char16_t* kMergeImpossible = u"Automatic merge of local and server changes";
constexpr const char16_t* kWatcherQuestion = u"Document '";
constexpr const char* kProxyPage = "<html><body><h1>503 Service Unavailable</h1></body></html>";
constexpr const char* kGatewayPage =
    "<html><body><h1>Gateway</h1>The upstream server did not answer.</body></html>";
constexpr const char* kFilterPage =
    "<html><body><h1>Refused</h1>The request was not let through.</body></html>";

int StepsPerRun() {
    if (const char* given = std::getenv("KM_SAVE_SEQUENCE_STEPS"))
        if (const long count = std::strtol(given, nullptr, 10); count > 0)
            return static_cast<int>(count);
    return kStepsPerRun;
}

// The steps KM_SAVE_SEQUENCE_ONLY names; empty: every step.
std::set<int> OnlySteps() {
    std::set<int> steps;
    if (const char* given = std::getenv("KM_SAVE_SEQUENCE_ONLY")) {
        std::stringstream list(given);
        std::string item;
        while (std::getline(list, item, ','))
            if (!item.empty())
                steps.insert(std::atoi(item.c_str()));
    }
    return steps;
}

// What meets the upload of one of anna's saves.
enum class Outcome {
    Stored,
    ReplyLost,
    ReplyLostNetworkGoes,
    GatewayTimeout,
    ProxyUnavailable,
    // A filter's 413 or 403, the service never reached.
    RefusedInFront,
    // A front end forwarded the upload and then answered with a page of its
    // own (a 503, 504, 413 or 403): the service may store it all the same.
    PageAfterForwarding,
    NoServer,
    ServiceFault
};

// When the service stores an upload that a front end answered with a page
// after forwarding it: before the page, a moment later (at the next step),
// after the watcher's rechecks, after the window settled it as not stored
// (a service that overran its time), or never.
enum class LateStore { BeforeThePage, Soon, AfterRechecks, AfterTheSettle, Never };

// What meets the upload of Save On Server As.
enum class CopyFate { Stored, ReplyLost, NeverForwarded, PageAfterForwarding };

std::string CopyFateText(CopyFate fate) {
    switch (fate) {
        case CopyFate::Stored: return "is stored";
        case CopyFate::ReplyLost: return "is stored, its reply lost";
        case CopyFate::NeverForwarded: return "meets a gateway's 504";
        default: return "is forwarded and meets a page (503)";
    }
}

std::string LateStoreText(LateStore when) {
    switch (when) {
        case LateStore::BeforeThePage: return "stored before the page";
        case LateStore::Soon: return "stored a moment later";
        case LateStore::AfterRechecks: return "stored after the watcher's rechecks";
        case LateStore::AfterTheSettle: return "stored after the window settled it";
        default: return "never stored";
    }
}

std::string OutcomeText(Outcome outcome) {
    switch (outcome) {
        case Outcome::Stored: return "is stored";
        case Outcome::ReplyLost: return "is handled, its reply lost";
        case Outcome::ReplyLostNetworkGoes: return "is handled, its reply lost, and the network goes";
        case Outcome::GatewayTimeout: return "meets a gateway's 504";
        case Outcome::ProxyUnavailable: return "meets a proxy's 503";
        case Outcome::RefusedInFront: return "meets a filter's page, not forwarded";
        case Outcome::PageAfterForwarding: return "is forwarded and meets a page";
        case Outcome::NoServer: return "reaches no server";
        default: return "meets the service's fault";
    }
}

struct ServerForm {
    const char* name;
    bool oldForm;
    friend void PrintTo(const ServerForm& form, std::ostream* out) { *out << form.name; }
};

// An iteration, story or task by its place: the names of its parents and
// its own, so that a seed picks the same object whatever its GUID.
struct Listed {
    NodeKind kind = NodeNone;
    Guid id;
    std::string path;
};

std::vector<Listed> ListObjects(const Project& project) {
    std::vector<Listed> listed;
    for (const auto& iteration : project.iterations) {
        const std::string i = iteration->name;
        listed.push_back({NodeIteration, iteration->id, i});
        for (const auto& story : iteration->stories) {
            const std::string s = i + " / " + story->name;
            listed.push_back({NodeStory, story->id, s});
            for (const auto& task : story->tasks)
                listed.push_back({NodeTask, task->id, s + " / " + task->name});
        }
    }
    std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        return a.path != b.path ? a.path < b.path : a.kind < b.kind;
    });
    return listed;
}

std::string KindText(NodeKind kind) {
    switch (kind) {
        case NodeIteration: return "iteration";
        case NodeStory: return "story";
        case NodeTask: return "task";
        default: return "project";
    }
}

Story* FindStoryIn(const Project& project, const Guid& id, Iteration** parent = nullptr) {
    for (const auto& iteration : project.iterations)
        if (const StoryPtr story = iteration->FindStoryByGuid(id)) {
            if (parent)
                *parent = iteration.get();
            return story.get();
        }
    return nullptr;
}

Task* FindTaskIn(const Project& project, const Guid& id, Story** parent = nullptr) {
    for (const auto& iteration : project.iterations)
        for (const auto& story : iteration->stories)
            if (const TaskPtr task = story->FindTaskByGuid(id)) {
                if (parent)
                    *parent = story.get();
                return task.get();
            }
    return nullptr;
}

// The name of an object of the project (the project's own for its GUID).
std::string* NameOf(Project& project, const Guid& id) {
    if (id == project.id)
        return &project.name;
    if (const IterationPtr iteration = project.FindIterationByGuid(id))
        return &iteration->name;
    if (Story* story = FindStoryIn(project, id))
        return &story->name;
    if (Task* task = FindTaskIn(project, id))
        return &task->name;
    return nullptr;
}

// A revision or an upload, read as the window reads a server copy.
std::unique_ptr<Project> ReadCopy(const std::vector<uint8_t>& bytes, bool v2,
                                  std::vector<Guid>* deleted = nullptr) {
    auto project = std::make_unique<Project>();
    XMLSerializerPtr serializer;
    EXPECT_TRUE(ReadServerCopy(bytes, v2, *project, serializer, deleted).ok);
    return project;
}

class SaveSequenceWindowTest : public ServerWindowTest, public ::testing::WithParamInterface<ServerForm> {
protected:
    // The test runs the watcher's full passes itself, so that a seed
    // replays the same run; the recheck of an upload of unknown outcome
    // runs on the watcher's thread at a period the run reaches.
    ServerWatcherTiming WatcherTiming() const override {
        return {std::chrono::hours(24), std::chrono::milliseconds(10), kRecheck};
    }

    void SetUp() override {
        ServerWindowTest::SetUp();
        serverDates = true;
        ServerTimeouts timeouts;
        timeouts.serviceSave = kServiceSaveMs;
        timeouts.quickestStoreOnTop = kQuickestStoreOnTopMs;
        SetServerTimeouts(timeouts);
        world.SettleBeforeSkips([this] { AwaitAnswersTaken(); });
    }

    void TearDown() override {
        ServerWindowTest::TearDown();
        SetServerTimeouts({});
        ElapsedClock::SetWall({});
    }

    // The service dates its answers on the world's clock.
    std::chrono::system_clock::time_point ServerNow() const override { return world.ServerNow(); }

    // ---- anna's uploads: their fate, and what the window learned of it ----

    struct Upload {
        ProjectServiceFake::UploadRequest request;
        // A reply of the service's own came back (stored, a newer revision
        // or its fault): the window knows the outcome.
        bool told = false;
        // Told, and not stored.
        bool refused = false;
        WorldClock::time_point answered{};
    };
    // One the window kept without learning its outcome.
    struct Unknown {
        ProjectServiceFake::UploadRequest request;
        std::string label;
        WorldClock::time_point answered{};
    };

    // What meets the window's question who stored the server's copy (the
    // n-th GetProjectRowVersion call of a save or a watcher pass).
    enum class AuthorQuestion { Answered, Fails, ColleagueStoresFirst };

    static HttpResponse ProxyRefuses() { return Page(503); }

    static HttpResponse Page(int status) {
        HttpResponse response;
        response.status = status;
        response.reason = status == 403 ? "Forbidden" : HttpReason(status);
        response.body = status == 503 ? kProxyPage : status == 504 ? kGatewayPage : kFilterPage;
        return response;
    }

    // The upload of Save On Server As: the new document's key, the request
    // a front end forwarded and answered with a page, and when it answered.
    struct SentCopy {
        std::string key;
        std::optional<HttpRequest> held;
        WorldClock::time_point answered{};
    };

    // An upload a front end forwarded and answered with a page, kept for the
    // service to store later.
    struct HeldStore {
        HttpRequest request;
        LateStore when = LateStore::Never;
        int dueStep = 0;
        // When the page was given: the service's time runs from no earlier.
        WorldClock::time_point pageAt{};
    };

    // Every revision stored, with a moment of the world's no earlier than
    // the one it was stored at.
    void NoteStores(const std::string& document) {
        const WorldClock::time_point now = world.Now();
        for (const auto& revision : service.History(document))
            record.Stored(document, revision.revision, now);
    }

    // bert is a person: he builds on a store of anna's (the revision he
    // read, `revision`) only once the quickest store on top of another's
    // has passed since it. He opens, reads and changes it meanwhile: the
    // world's time passes, and the window's as it would.
    void WaitOutQuickestStore(const std::string& document, int64_t revision) {
        const std::vector<ProjectServiceFake::Revision> history = service.History(document);
        const auto read = std::find_if(history.begin(), history.end(),
                                       [&](const auto& r) { return r.revision == revision; });
        if (read == history.end() || read->author != "anna" || revision == windowAt)
            return;
        if (const std::optional<WorldClock::time_point> stored = record.StoredAt(document, revision))
            world.SkipTo(*stored + kQuickestStoreOnTop + std::chrono::milliseconds(10));
    }

    // Every request the service meets; the window's questions about the
    // document and what they heard go into the world's record.
    HttpResponse Answer(const HttpRequest& request) override {
        const std::string document = DocumentKey();
        const bool about = !document.empty() && request.body.find(document) != std::string::npos;
        // bert's client shares the process (and, while he works, the
        // window's settings): what is asked meanwhile is nobody's for sure.
        const bool windows = about && !bertAtWork;
        const WorldClock::time_point asked = world.Now();
        const int64_t latest = windows ? service.Latest(document) : 0;
        HttpResponse response = AnswerAsTheWorld(request);
        // Dated on the world's clock before the world notes the answer.
        DateIfAsked(response);
        if (windows)
            NoteWhatTheWindowHeard(document, request, response, asked, latest);
        return response;
    }

    static std::string ElementText(const std::string& body, const std::string& name) {
        const size_t from = body.find("<" + name + ">");
        if (from == std::string::npos)
            return {};
        const size_t start = from + name.size() + 2;
        return body.substr(start, body.find('<', start) - start);
    }

    void NoteWhatTheWindowHeard(const std::string& document, const HttpRequest& request,
                                const HttpResponse& response, WorldClock::time_point asked, int64_t latest) {
        const std::string action = request.Header("SOAPAction");
        const bool question = action.find("/GetProjectRowVersion\"") != std::string::npos;
        const bool copy = action.find("/GetProjectV2\"") != std::string::npos;
        if ((question || copy) && !response.drop && response.status == 200)
            NoteHearing(document, question, response, asked, latest);
        // Counted once what it heard is recorded.
        if (question)
            record.Asked(document);
    }

    void NoteHearing(const std::string& document, bool question, const HttpResponse& response,
                     WorldClock::time_point asked, int64_t latest) {
        Hearing hearing;
        hearing.held = windowHeld;
        hearing.asked = asked;
        hearing.answered = world.Now();
        if (question) {
            hearing.revision =
                std::strtoll(ElementText(response.body, "GetProjectRowVersionResult").c_str(), nullptr, 10);
            hearing.author = ElementText(response.body, "lastModifiedBy");
        } else {
            // The copy handed out is the revision stored throughout the
            // answer; one stored meanwhile leaves it unsure.
            if (ElementText(response.body, "error") != "0" || service.Latest(document) != latest)
                return;
            hearing.revision = latest;
            hearing.copy = true;
        }
        // Noted before the world's record shows it: a step that waits for
        // the record skips on at once.
        if (hearing.revision != 0 && hearing.held && question) {
            std::lock_guard lock(answerMutex);
            untaken.emplace_back(document, hearing.revision);
        }
        if (hearing.revision != 0)
            record.Heard(document, std::move(hearing));
    }

    // The watcher's thread stamps an answer as it takes it, on clocks a skip
    // of the world moves. One the world noted while the window was held,
    // and so counts as heard then, would count for the window as heard a
    // skip later if the world skipped on before the thread took it: a
    // colleague's revision heard at once looks heard seconds after the
    // revision the window knew, and the window rightly keeps the uploads he
    // might have built on. So each skip waits until the watcher has taken
    // them: it stamps an answer before the document's entry keeps its
    // revision, and that only moves forward.
    void AwaitAnswersTaken() {
        const bool taken = AwaitRecord([&] {
            std::lock_guard lock(answerMutex);
            if (untaken.empty())
                return true;
            const WatchTable table = app->Watched().Copy();
            std::erase_if(untaken, [&](const std::pair<std::string, int64_t>& answer) {
                const auto entry = std::find_if(table.begin(), table.end(), [&](const auto& watched) {
                    return GuidToString(watched.second.guid) == answer.first;
                });
                // A document no longer watched under that key keeps nothing of it.
                return entry == table.end() || entry->second.revision >= answer.second;
            });
            return untaken.empty();
        });
        std::lock_guard lock(answerMutex);
        EXPECT_TRUE(taken) << "the watcher's thread did not take its answer (r" << untaken.front().second
                           << ") within seconds, which the world would have skipped past";
        untaken.clear();
    }

    HttpResponse AnswerAsTheWorld(const HttpRequest& request) {
        const std::string key = DocumentKey();
        const bool upload = request.Header("SOAPAction").find("/SaveProject") != std::string::npos;
        // The network gone: a proxy answers every request of anna's. An
        // upload it refused is one more the window cannot know the fate of.
        if (networkDown) {
            if (upload)
                if (std::optional<ProjectServiceFake::UploadRequest> sent = service.ReadUpload(request);
                    sent && sent->id == key) {
                    std::lock_guard lock(uploadMutex);
                    uploads.push_back({std::move(*sent), false, false, world.Now()});
                }
            return ProxyRefuses();
        }
        if (request.Header("SOAPAction").find("/GetProjectRowVersion\"") != std::string::npos) {
            AuthorQuestion met = AuthorQuestion::Answered;
            {
                std::lock_guard lock(uploadMutex);
                if (armedQuestion && armedQuestion->second-- == 0) {
                    met = armedQuestion->first;
                    armedQuestion.reset();
                }
            }
            if (met == AuthorQuestion::Fails)
                return ProxyRefuses();
            if (met == AuthorQuestion::ColleagueStoresFirst)
                ColleagueStoresNow(key);
            return ServerWindowTest::Answer(request);
        }
        if (!upload)
            return ServerWindowTest::Answer(request);
        std::optional<ProjectServiceFake::UploadRequest> sent = service.ReadUpload(request);
        if (!sent || sent->login != "anna")
            return ServerWindowTest::Answer(request);
        if (sent->id == zeusKey)
            return AnswerZeus(request);
        if (sent->id != key)
            return AnswerCopy(request, sent->id);
        Outcome met = Outcome::Stored;
        int status = 0;
        LateStore when = LateStore::Never;
        {
            std::lock_guard lock(uploadMutex);
            if (armed && armed->second-- == 0) {
                met = armed->first;
                armed.reset();
            }
            status = pageStatus;
            when = lateStore;
        }
        HttpResponse response;
        bool refused = false;
        if (met == Outcome::GatewayTimeout || met == Outcome::ProxyUnavailable ||
            met == Outcome::RefusedInFront) {
            response = Page(met == Outcome::GatewayTimeout     ? 504
                            : met == Outcome::ProxyUnavailable ? 503
                                                               : status);
        } else if (met == Outcome::PageAfterForwarding) {
            response = Page(status);
            if (when == LateStore::BeforeThePage) {
                service.Handle(request);
                NoteStores(key);
            } else if (when != LateStore::Never) {
                std::lock_guard lock(uploadMutex);
                held = HeldStore{request, when, step + 1, world.Now()};
            }
        } else {
            if (met == Outcome::ServiceFault)
                service.FailUpload(1);
            const size_t revisions = service.History(key).size();
            response = service.Handle(request);
            NoteStores(key);
            refused = service.History(key).size() == revisions;
            response.drop = met == Outcome::ReplyLost || met == Outcome::ReplyLostNetworkGoes;
            if (met == Outcome::ReplyLostNetworkGoes)
                networkDown = true;
        }
        std::lock_guard lock(uploadMutex);
        // Only a reply of the service's own tells the outcome: any page of
        // a front end leaves it open.
        const bool told = !response.drop && (response.status < 400 || response.status == 500);
        uploads.push_back({std::move(*sent), told, told && refused, world.Now()});
        return response;
    }

    // A colleague stores between two of the window's calls (the server's
    // thread runs it, while the window waits for its answer): he renames
    // the first iteration of the latest revision, or the project where it
    // has none left.
    void ColleagueStoresNow(const std::string& document) {
        // The step that armed him waits until he has stored: he stores
        // within it, never in a later step that takes the server as its own.
        std::lock_guard busy(colleagueMutex);
        // Stored on the revision he read: an upload of anna's the service
        // handles meanwhile (the watcher's questions run beside the
        // window's) makes him read the latest again.
        for (int tries = 0; tries < 10; ++tries)
            if (ColleagueStoresOnTheLatest(document))
                return;
        ADD_FAILURE() << "the colleague never found the latest revision still stored";
    }

    bool ColleagueStoresOnTheLatest(const std::string& document) {
        // A store of hers after the window settled it no colleague builds
        // on before the window has met it.
        if (service.Latest(document) == unheardAfterSettle)
            return true;
        const auto stored = service.Documents().at(document);
        WaitOutQuickestStore(document, stored.revision);
        Project project;
        XMLSerializerPtr serializer = XMLSerializer::NewDocument(&project);
        if (!(stored.v2 ? serializer->Decompress(stored.bytes).ok
                        : ReadBinaryProject(project, stored.bytes).ok)) {
            ADD_FAILURE() << "the colleague could not read the latest revision";
            return true;
        }
        // Opened from the server's list, under the name it lists.
        project.serverDocumentName = stored.title;
        const std::string name = "C" + std::to_string(colleagueStores + 1);
        if (project.iterations.empty()) {
            project.name = name;
        } else {
            Iteration& iteration = *project.iterations.front();
            iteration.name = name;
            RaiseToModified(iteration.syncStatus);
        }
        int64_t made = 0;
        if (stored.v2) {
            std::vector<uint8_t> bytes;
            EXPECT_TRUE(serializer->Compress(bytes));
            made = service.StoreAs("bert", bytes, stored.revision);
        } else {
            made = service.StoreOldFormAs(
                "bert", document, {"anna"},
                [&](int64_t revision) {
                    project.serverTimestamp = revision;
                    std::vector<uint8_t> bytes;
                    EXPECT_TRUE(WriteBinaryProject(project, bytes));
                    return bytes;
                },
                stored.revision);
        }
        if (made != 0) {
            ++colleagueStores;
            NoteStores(document);
        }
        return made != 0;
    }

    // The key of the document the sequence works on, for the server's
    // threads.
    std::string DocumentKey() const {
        std::lock_guard lock(keyMutex);
        return key;
    }

    // ---- Setting up ----

    void OpenAnnasWindow() {
        ASSERT_TRUE(app->OpenServerDocument(id, u"Apollo"));
        ASSERT_NE(Doc(), nullptr);
        // Zeus, open beside it and watched too.
        ASSERT_TRUE(app->OpenServerDocument(zeusId, u"Zeus"));
        ASSERT_NE(OpenDoc(zeusId), nullptr);
        // A command meant for Apollo that reaches Zeus fails the run
        // instead of waiting for a name nobody types.
        OpenDoc(zeusId)->chooseServerName = [] {
            ADD_FAILURE() << "Save On Server As reached Zeus";
            return std::optional<std::u16string>();
        };
        ActivateApollo();
        // The budget's rates unlocked, as a budget page does.
        EXPECT_TRUE(Doc()->GetProject().CheckPassword(kFullProjectBudgetPassword));
        Idle();
        unknown.clear();
        knewBefore.clear();
        takenIn.insert(Doc()->GetProject().serverTimestamp);
        windowAt = learnedAt = Doc()->GetProject().serverTimestamp;
    }

    // The shared project, with a PRODUCT BACKLOG without days, last stored
    // on an earlier day: the backlog's start date, which the program derives
    // as it writes, is then no longer today's.
    void StoreShared(bool oldForm) {
        std::unique_ptr<Project> project = FullProject("Apollo", {"anna", "bert"});
        id = project->id;
        {
            std::lock_guard lock(keyMutex);
            key = GuidToString(id);
        }
        const IterationPtr backlog = project->AddIteration(Project::kProductBacklog);
        const StoryPtr story = backlog->AddStory("Wish");
        story->name = "Wish";
        story->priority = 2;
        const TaskPtr task = story->AddTask();
        task->name = "Wish task";
        task->estimation = 3.0f;
        const Date earlier = AddDays(TodayDate(), -40);
        backlog->startDate = earlier;
        project->MarkAllSynchronized();
        if (!oldForm) {
            std::string xml = ServerFormXml(Form(*project));
            const size_t at =
                xml.find("startDate=\"", xml.find("name=\"" + std::string(Project::kProductBacklog)));
            ASSERT_NE(at, std::string::npos);
            const size_t value = at + std::string("startDate=\"").size();
            xml.replace(value, xml.find('"', value) - value, std::to_string(earlier));
            service.StoreAs("bert", MakeServerForm(xml));
            return;
        }
        service.StoreOldFormAs("bert", key, {"anna"}, [&](int64_t revision) {
            project->serverTimestamp = revision;
            std::vector<uint8_t> bytes;
            EXPECT_TRUE(WriteBinaryProject(*project, bytes));
            return bytes;
        });
    }

    // The open server document of that identity (a reload opens another).
    KestrelmondeDoc* OpenDoc(const Guid& which) {
        for (ShellDocument* open : app->Documents().Documents()) {
            auto* document = dynamic_cast<KestrelmondeDoc*>(open);
            if (document && document->GetStorageKind() == StorageServer && document->GetProject().id == which)
                return document;
        }
        return nullptr;
    }

    KestrelmondeDoc* Doc() { return OpenDoc(id); }

    // Apollo's window is the one the ribbon's commands act on.
    void ActivateApollo() {
        if (KestrelmondeDoc* apollo = Doc(); apollo && Active() != apollo)
            app->Documents().ActivateDocument(apollo);
    }

    // The second document: a small project of one iteration.
    void StoreZeus() {
        Project project;
        project.id = NewGuid();
        project.name = "Zeus";
        project.serverDocumentName = "Zeus";
        project.type = 0;
        project.user = {"anna", "bert"};
        project.AddIteration("Zeus 1");
        zeusId = project.id;
        zeusKey = GuidToString(zeusId);
        service.StoreAs("bert", Form(project));
    }

    static void Idle() {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }

    int Below(int n) { return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(random)); }

    template <typename T>
    const T& Pick(const std::vector<T>& list) {
        return list[static_cast<size_t>(Below(static_cast<int>(list.size())))];
    }

    std::string Name(const char* who) {
        return std::string(who) + std::to_string(step) + "." + std::to_string(++named);
    }

    // ---- anna's commands ----

    TreeView& Tree() { return *TreeViewOf(*Doc()); }

    QTreeWidgetItem* NodeOf(const Listed& object) {
        return object.kind == NodeProject ? Tree().topLevelItem(0)
                                          : Tree().FindNodeByGuid(nullptr, object.kind, object.id);
    }

    std::vector<Listed> Listing(NodeKind kind) {
        std::vector<Listed> all = ListObjects(Doc()->GetProject());
        std::erase_if(all, [&](const Listed& o) { return kind != NodeNone && o.kind != kind; });
        return all;
    }

    // Names an object (the project, an iteration, story or task) as its
    // page applies a name, marking it changed for the older form's upload
    // of changed objects.
    static void ApplyName(KestrelmondeDoc& doc, NodeKind kind, const Guid& object, const std::string& name) {
        Project& project = doc.GetProject();
        switch (kind) {
            case NodeProject: doc.ApplyChange(project, 0, [&] { project.name = name; }); break;
            case NodeIteration: {
                Iteration& iteration = *project.FindIterationByGuid(object);
                doc.ApplyChange(iteration, 0, [&] {
                    iteration.name = name;
                    RaiseToModified(iteration.syncStatus);
                });
                break;
            }
            case NodeStory: {
                Story& story = *FindStoryIn(project, object);
                doc.ApplyChange(story, 0, [&] {
                    story.name = name;
                    story.MarkModified();
                });
                break;
            }
            default: {
                Task& task = *FindTaskIn(project, object);
                doc.ApplyChange(task, 0, [&] {
                    task.name = name;
                    task.MarkModified();
                });
                break;
            }
        }
    }

    // Values other than names, set as a page applies them: a task's
    // estimate, a day's remaining work, its description, its assignment,
    // and a story's priority and description. Each comes from a small set,
    // so that one is often set back to what it was, or to what the other
    // side set.
    enum ValueField { Estimate, DayRemaining, TaskDescription, Assignment, Priority, StoryDescription };

    static std::string FieldText(int field) {
        static const char* const kTexts[] = {"the estimate",    "the remaining work of a day",
                                             "the description", "the assignment",
                                             "the priority",    "the description"};
        return kTexts[field];
    }

    // The value as text; empty optional where the object or day is gone.
    static std::optional<std::string> ValueOf(Project& project, const Guid& id, int field, size_t day) {
        if (field >= Priority) {
            const Story* story = FindStoryIn(project, id);
            if (!story)
                return std::nullopt;
            return field == Priority ? std::to_string(story->priority) : story->description;
        }
        const Task* task = FindTaskIn(project, id);
        if (!task || (field == DayRemaining && day >= task->days.size()))
            return std::nullopt;
        switch (field) {
            case Estimate: return std::to_string(static_cast<int>(task->estimation));
            case DayRemaining: return std::to_string(static_cast<int>(task->days[day].todo));
            case TaskDescription: return task->description;
            default: return task->assignedTo.empty() ? std::string() : task->assignedTo[0];
        }
    }

    static void SetValue(KestrelmondeDoc& doc, const Guid& id, int field, size_t day,
                         const std::string& value) {
        Project& project = doc.GetProject();
        if (field >= Priority) {
            Story& story = *FindStoryIn(project, id);
            doc.ApplyChange(story, 0, [&] {
                if (field == Priority)
                    story.priority = std::stoi(value);
                else
                    story.description = value;
                story.MarkModified();
            });
            return;
        }
        Task& task = *FindTaskIn(project, id);
        doc.ApplyChange(task, 0, [&] {
            switch (field) {
                case Estimate: task.estimation = std::stof(value); break;
                case DayRemaining: task.days[day].todo = std::stof(value); break;
                case TaskDescription: task.description = value; break;
                default:
                    task.assignedTo.resize(2);
                    task.assignedTo[0] = value;
                    break;
            }
            task.MarkModified();
        });
    }

    // One of the small set of values the field takes in a run.
    std::string DrawValue(Project& project, const Guid& id, int field) {
        switch (field) {
            case Estimate: return std::to_string(1 + Below(4));
            case DayRemaining: return std::to_string(Below(4));
            case Priority: return std::to_string(1 + Below(4));
            case Assignment: {
                Iteration* iteration = nullptr;
                Story* story = nullptr;
                FindTaskIn(project, id, &story);
                FindStoryIn(project, story->id, &iteration);
                std::vector<std::string> who{""};
                for (const auto& resource : iteration->resources->resources)
                    who.push_back(resource->name);
                return Pick(who);
            }
            default:
                return Below(4) == 0
                           ? std::string()
                           : (field == TaskDescription ? "step " : "about ") + std::to_string(Below(3));
        }
    }

    // A value set earlier, and what it was before.
    struct EarlierValue {
        Guid id;
        int field = 0;
        size_t day = 0;
        std::string value;
        int save = 0;  // the saves before it
    };

    std::string SetsValue(KestrelmondeDoc& doc, std::vector<EarlierValue>* earlier) {
        Project& project = doc.GetProject();
        // Taken back: one of the last values set before the last save gets
        // what it had, so that an upload that sent it and one that did not
        // give different merges (the window must then tell them apart).
        std::vector<EarlierValue> sent;
        if (earlier) {
            std::erase_if(*earlier,
                          [&](const EarlierValue& e) { return !ValueOf(project, e.id, e.field, e.day); });
            int last = -1;
            for (const EarlierValue& e : *earlier)
                if (e.save < saves)
                    last = std::max(last, e.save);
            std::copy_if(earlier->begin(), earlier->end(), std::back_inserter(sent),
                         [&](const EarlierValue& e) { return e.save == last; });
        }
        if (!sent.empty() && Below(3) != 0) {
            const EarlierValue back = Pick(sent);
            SetValue(doc, back.id, back.field, back.day, back.value);
            return "takes back " + FieldText(back.field) + " of '" + *NameOf(project, back.id) + "' to '" +
                   back.value + "'";
        }
        const int field = Below(3) != 0 ? Below(4) : Priority + Below(2);
        std::vector<Listed> objects = ListObjects(project);
        std::erase_if(objects,
                      [&](const Listed& o) { return o.kind != (field >= Priority ? NodeStory : NodeTask); });
        if (objects.empty())
            return "sets " + FieldText(field) + ": nothing to set it on";
        const Listed object = Pick(objects);
        size_t day = 0;
        if (field == DayRemaining) {
            const size_t days = FindTaskIn(project, object.id)->days.size();
            if (days == 0)
                return "sets the remaining work of '" + object.path + "': it has no days";
            day = static_cast<size_t>(Below(static_cast<int>(days)));
        }
        const std::string value = DrawValue(project, object.id, field);
        if (earlier)
            earlier->push_back({object.id, field, day, *ValueOf(project, object.id, field, day), saves});
        SetValue(doc, object.id, field, day, value);
        return "sets " + FieldText(field) + (field == DayRemaining ? " " + std::to_string(day + 1) : "") +
               " of the " + KindText(object.kind) + " '" + object.path + "' to '" + value + "'";
    }

    std::string AnnaSetsValue() { return "anna " + SetsValue(*Doc(), &annaValues); }

    std::string AnnaAdds() {
        // Mostly tasks, the objects that carry the most values.
        const int what = Below(6);
        const NodeKind parentKind = what == 0 ? NodeProject : what < 3 ? NodeIteration : NodeStory;
        std::vector<Listed> parents =
            parentKind == NodeProject ? std::vector<Listed>{{NodeProject, {}, ""}} : Listing(parentKind);
        const NodeKind kind = static_cast<NodeKind>(parentKind + 1);
        if (parents.empty())
            return "anna adds a " + KindText(kind) + ": nowhere to add it";
        const Listed& parent = Pick(parents);
        Tree().SelectNode(NodeOf(parent));
        Tree().OnCommand(kind == NodeIteration ? treecmd::AddIteration
                         : kind == NodeStory   ? treecmd::AddStory
                                               : treecmd::AddTask);
        NodeKind selected = NodeNone;
        const Guid added = Tree().GetSelectedObjectGuid(selected);
        EXPECT_EQ(selected, kind) << "the new node is selected";
        if (selected != kind)
            return "anna adds a " + KindText(kind) + ": nothing added";
        const std::string name = Name("A");
        ApplyName(*Doc(), kind, added, name);
        annaAdded.push_back(added);
        addedSinceKnown = true;
        return "anna adds the " + KindText(kind) + " '" + name + "'" +
               (parent.kind == NodeProject ? "" : " to '" + parent.path + "'");
    }

    std::string AnnaRenames() {
        Project& project = Doc()->GetProject();
        std::vector<Listed> objects = Listing(NodeNone);
        objects.insert(objects.begin(), Listed{NodeProject, project.id, "the project"});
        // Taken back: an object renamed before gets an earlier name again.
        std::vector<Listed> renamed;
        std::copy_if(objects.begin(), objects.end(), std::back_inserter(renamed), [&](const Listed& o) {
            const auto earlier = earlierNames.find(o.id);
            return earlier != earlierNames.end() && !earlier->second.empty();
        });
        const bool takeBack = !renamed.empty() && Below(3) == 0;
        const Listed& object = takeBack ? Pick(renamed) : Pick(objects);
        std::string* current = NameOf(project, object.id);
        std::string name = Name("A-r");
        if (takeBack) {
            std::vector<std::string> earlier = earlierNames[object.id];
            std::erase(earlier, *current);
            if (earlier.empty())
                return "anna takes back the name of '" + object.path + "': it has no other";
            name = Pick(earlier);
        }
        std::vector<std::string>& names = earlierNames[object.id];
        if (std::find(names.begin(), names.end(), *current) == names.end())
            names.push_back(*current);
        const std::string was = *current;
        ApplyName(*Doc(), object.kind, object.id, name);
        std::erase(annaRenamed, object.id);
        annaRenamed.push_back(object.id);
        return std::string("anna ") + (takeBack ? "takes back" : "renames") + " the " +
               KindText(object.kind) + " '" + was + "' to '" + name + "'";
    }

    std::string AnnaDeletes() {
        std::vector<Listed> objects = Listing(NodeNone);
        // The project keeps one iteration, where stories can go; whole
        // iterations go seldom, so that a long run keeps tasks to work on.
        if (Listing(NodeIteration).size() < 2 || Below(4) != 0)
            std::erase_if(objects, [](const Listed& o) { return o.kind == NodeIteration; });
        if (objects.empty())
            return "anna deletes: nothing to delete";
        const Listed& object = Pick(objects);
        Tree().SelectNode(NodeOf(object));
        Tree().OnCommand(treecmd::Delete);
        return "anna deletes the " + KindText(object.kind) + " '" + object.path + "'";
    }

    // A drag in the tree: among siblings, or a story into another iteration.
    std::string AnnaMoves() {
        const std::vector<Listed> sources = Listing(NodeNone);
        if (sources.empty())
            return "anna drags: nothing to drag";
        const Listed source = Pick(sources);
        TreeView& tree = Tree();
        tree.BeginDrag(NodeOf(source), false);
        std::vector<Listed> targets;
        std::vector<Listed> all = Listing(NodeNone);
        all.insert(all.begin(), Listed{NodeProject, {}, "the project"});
        for (const Listed& target : all)
            if (tree.DragOver(NodeOf(target)))
                targets.push_back(target);
        if (targets.empty()) {
            tree.CancelDrag();
            return "anna drags the " + KindText(source.kind) + " '" + source.path + "': nowhere to drop it";
        }
        const Listed target = Pick(targets);
        tree.DragOver(NodeOf(target));
        tree.EndDrag();
        return "anna drags the " + KindText(source.kind) + " '" + source.path + "' onto '" + target.path +
               "'";
    }

    std::string AnnaUndoes(bool redo) {
        const bool ran = app->Router().Execute(redo ? cmd::Redo : cmd::Undo);
        return std::string("anna ") + (redo ? "redoes" : "undoes") + (ran ? "" : ": not enabled");
    }

    // ---- bert's client ----

    // His own document, opened from the server under his login, changed
    // through the document and stored.
    std::string BertStores() {
        // bert's network is not anna's.
        const bool annasNetworkDown = networkDown.exchange(false);
        bertAtWork = true;
        Options& options = *app->GetOptions();
        options.SetUserLogin("bert", false);
        options.SetUserPassword("secret2", false);
        std::string what;
        {
            KestrelmondeDoc bert;
            if (bert.OpenFromServer(id)) {
                // Opened from the server's list, under the name it lists.
                bert.GetProject().serverDocumentName = service.Documents().at(key).title;
                const int changes = 1 + Below(2);
                for (int k = 0; k < changes; ++k)
                    what += (k ? "; " : "") + BertChanges(bert);
                bert.SetModifiedFlag(true);
                EXPECT_TRUE(bert.SaveOnServer()) << "bert's save";
            } else {
                ADD_FAILURE() << "bert could not open the document";
            }
            bert.OnCloseDocument();
        }
        options.SetUserLogin("anna", false);
        options.SetUserPassword("secret1", false);
        NoteStores(key);
        bertAtWork = false;
        networkDown = annasNetworkDown;
        return what;
    }

    std::string BertChanges(KestrelmondeDoc& bert) {
        Project& project = bert.GetProject();
        const std::vector<Listed> objects = ListObjects(project);
        const auto held = [&](const std::vector<Guid>& ids) {
            std::vector<Listed> found;
            for (const Listed& o : objects)
                if (std::find(ids.begin(), ids.end(), o.id) != ids.end())
                    found.push_back(o);
            if (std::find(ids.begin(), ids.end(), project.id) != ids.end())
                found.push_back({NodeProject, project.id, "the project"});
            return found;
        };
        const int what = Below(15);
        if (what < 3)
            return BertAdds(bert, objects);
        if (what == 10)
            return BertCopiesAnnasNames(bert, objects);
        if (what > 10)
            return what == 14 ? BertMoves(bert, objects) : SetsValue(bert, nullptr);
        if (what < 7) {
            // What anna changed (to her name, or to another), or anything.
            std::vector<Listed> annas = held(annaRenamed);
            std::vector<Listed> all = objects;
            all.push_back({NodeProject, project.id, "the project"});
            const bool hers = !annas.empty() && Below(2) == 0;
            const Listed object = hers ? Pick(annas) : Pick(all);
            std::string name = Name("B-r");
            // Her name too, or one it had before she renamed it: he takes
            // her rename back.
            const int how = hers ? Below(3) : 2;
            if (const std::string* annasName = NameOf(Doc()->GetProject(), object.id); how == 0 && annasName)
                name = *annasName;
            if (const auto earlier = earlierNames.find(object.id);
                how == 1 && earlier != earlierNames.end() && !earlier->second.empty())
                name = Pick(earlier->second);
            const std::string was = *NameOf(project, object.id);
            ApplyName(bert, object.kind, object.id, name);
            return "renames the " + KindText(object.kind) + " '" + was + "' to '" + name + "'" +
                   (hers ? " (anna changed it)" : "");
        }
        std::vector<Listed> annas = held(annaAdded);
        std::vector<Listed> all = objects;
        const bool iterationsMayGo = project.iterations.size() > 1 && Below(4) == 0;
        const auto lastIteration = [&](const Listed& o) {
            return o.kind == NodeIteration && !iterationsMayGo;
        };
        std::erase_if(annas, lastIteration);
        std::erase_if(all, lastIteration);
        std::erase_if(annas, [](const Listed& o) { return o.kind == NodeProject; });
        const bool hers = !annas.empty() && Below(2) == 0;
        if (!hers && all.empty())
            return "deletes nothing";
        const Listed object = hers ? Pick(annas) : Pick(all);
        BertDeletes(bert, object);
        return "deletes the " + KindText(object.kind) + " '" + object.path + "'" +
               (hers ? " (anna added it)" : "");
    }

    // The same change as anna's: every name she gave, his too. Where her
    // upload made nothing but these changes, his revision equals it.
    std::string BertCopiesAnnasNames(KestrelmondeDoc& bert, const std::vector<Listed>& objects) {
        Project& project = bert.GetProject();
        Project& annas = Doc()->GetProject();
        std::string what = "gives every object anna's name";
        if (project.name != annas.name) {
            ApplyName(bert, NodeProject, project.id, annas.name);
            what += ": the project '" + annas.name + "'";
        }
        for (const Listed& object : objects) {
            const std::string* hers = NameOf(annas, object.id);
            if (hers && *hers != *NameOf(project, object.id)) {
                what += (what.back() == '\'' ? ", '" : ": '") + *hers + "'";
                ApplyName(bert, object.kind, object.id, *hers);
            }
        }
        return what;
    }

    // A story into another iteration or a task into another story, kept
    // by its identity, as a client that moves it in place does.
    std::string BertMoves(KestrelmondeDoc& bert, const std::vector<Listed>& objects) {
        Project& project = bert.GetProject();
        const bool story = Below(2) == 0;
        std::vector<Listed> sources;
        std::copy_if(objects.begin(), objects.end(), std::back_inserter(sources),
                     [&](const Listed& o) { return o.kind == (story ? NodeStory : NodeTask); });
        if (sources.empty())
            return "moves nothing";
        const Listed source = Pick(sources);
        std::vector<Listed> targets;
        if (story) {
            Iteration* from = nullptr;
            FindStoryIn(project, source.id, &from);
            std::copy_if(objects.begin(), objects.end(), std::back_inserter(targets),
                         [&](const Listed& o) { return o.kind == NodeIteration && o.id != from->id; });
            if (targets.empty())
                return "moves nothing";
            const Listed target = Pick(targets);
            Iteration& to = *project.FindIterationByGuid(target.id);
            StructureChange change(bert, project);
            Story& moved = *FindStoryIn(project, source.id);
            const StoryPtr made = to.InsertStoryCopy(moved, static_cast<int32_t>(to.stories.size()), true);
            made->TakeIdentityOf(moved);
            from->RemoveStory(&moved);
            from->RenumberStories();
            made->MarkModified(true);
            from->MarkModified();
            to.MarkModified();
            change.Rearranged(project.id);
            return "moves the story '" + source.path + "' into '" + target.path + "'";
        }
        Story* from = nullptr;
        FindTaskIn(project, source.id, &from);
        std::copy_if(objects.begin(), objects.end(), std::back_inserter(targets),
                     [&](const Listed& o) { return o.kind == NodeStory && o.id != from->id; });
        if (targets.empty())
            return "moves nothing";
        const Listed target = Pick(targets);
        Story& to = *FindStoryIn(project, target.id);
        StructureChange change(bert, project);
        Task& moved = *FindTaskIn(project, source.id);
        const TaskPtr made = to.InsertTaskCopy(moved, static_cast<int32_t>(to.tasks.size()) + 1, true, true);
        made->MarkModified();
        from->RemoveTask(&moved);
        from->SortTasksByNumber();
        for (size_t i = 0; i < from->tasks.size(); ++i) {
            from->tasks[i]->no = static_cast<int32_t>(i + 1);
            from->tasks[i]->MarkModified();
        }
        from->MarkModified();
        to.MarkModified();
        change.Rearranged(project.id);
        return "moves the task '" + source.path + "' into '" + target.path + "'";
    }

    std::string BertAdds(KestrelmondeDoc& bert, const std::vector<Listed>& objects) {
        Project& project = bert.GetProject();
        const std::string name = Name("B-");
        // Mostly tasks, as anna adds.
        const int drawn = Below(6);
        const int what = drawn == 0 ? 0 : drawn < 3 ? 1 : 2;
        std::vector<Listed> parents;
        std::copy_if(objects.begin(), objects.end(), std::back_inserter(parents),
                     [&](const Listed& o) { return o.kind == (what == 1 ? NodeIteration : NodeStory); });
        if (what == 0 || parents.empty()) {
            StructureChange change(bert, project);
            const IterationPtr iteration = project.AddIteration(name);
            change.Added(*iteration, iteration->id);
            return "adds the iteration '" + name + "'";
        }
        const Listed parent = Pick(parents);
        if (what == 1) {
            Iteration& iteration = *project.FindIterationByGuid(parent.id);
            StructureChange change(bert, iteration);
            const StoryPtr story = iteration.AddStory(name);
            story->name = name;
            change.Added(*story, story->id);
            return "adds the story '" + name + "' to '" + parent.path + "'";
        }
        Story& story = *FindStoryIn(project, parent.id);
        StructureChange change(bert, story);
        const TaskPtr task = story.AddTask();
        task->name = name;
        change.Added(*task, task->id);
        return "adds the task '" + name + "' to '" + parent.path + "'";
    }

    static void BertDeletes(KestrelmondeDoc& bert, const Listed& object) {
        Project& project = bert.GetProject();
        if (object.kind == NodeIteration) {
            StructureChange change(bert, project);
            project.RemoveIteration(project.FindIterationByGuid(object.id).get());
            change.Removed(object.id, false, 0);
        } else if (object.kind == NodeStory) {
            Iteration* iteration = nullptr;
            Story* story = FindStoryIn(project, object.id, &iteration);
            StructureChange change(bert, *iteration);
            iteration->RemoveStory(story);
            change.Removed(object.id, false, 0);
        } else {
            Story* story = nullptr;
            Task* task = FindTaskIn(project, object.id, &story);
            StructureChange change(bert, *story);
            story->RemoveTask(task);
            // The rest numbered again in their order, as the tree's Delete
            // does.
            story->SortTasksByNumber();
            for (size_t i = 0; i < story->tasks.size(); ++i) {
                story->tasks[i]->no = static_cast<int32_t>(i + 1);
                story->tasks[i]->MarkModified();
            }
            change.Removed(object.id, false, 0);
        }
    }

    std::string Bert() {
        const int stores = Below(4) == 0 ? 2 : 1;
        const ProjectServiceFake::Revision latest = service.History(key).back();
        // A store of hers the service made after the window settled it as
        // not stored is nobody's base before the window has met it: the
        // window could no longer tell it was built on.
        if (latest.revision == unheardAfterSettle && Doc()->GetProject().serverTimestamp != latest.revision)
            return "bert waits: a late store of anna's is not yet met";
        if (latest.author == "anna" && Doc()->GetProject().serverTimestamp != latest.revision)
            WaitOutQuickestStore(key, latest.revision);
        std::string what = "bert";
        for (int k = 0; k < stores; ++k)
            what += (k ? "; and stores again: " : " ") + BertStores();
        return what + (stores == 2 ? "; and stores" : " and stores");
    }

    // ---- What the window could know, and the truth ----

    // Before one of anna's saves or a watcher pass.
    struct Situation {
        std::unique_ptr<Project> local;
        int64_t known = 0;  // the revision the window goes on from
        ProjectServiceFake::Revision latest;
        // What the window sent without learning its fate, at the start.
        std::vector<Unknown> unknown;
        size_t prompts = 0;
        // What it met goes into the run's tally.
        bool count = true;
    };

    static std::string RevisionLabel(const ProjectServiceFake::Revision& revision) {
        return "r" + std::to_string(revision.revision) + " by " + revision.author;
    }

    Situation Capture(bool count = true) {
        // A revision the window took in during a step that judged nothing
        // (its waits let the idle handling run): noted before the uploads
        // are taken as the bases of what comes next.
        if (Doc()->GetProject().serverTimestamp != learnedAt)
            TookIn(Doc()->GetProject().serverTimestamp);
        Situation now;
        const Project& project = Doc()->GetProject();
        now.local = std::make_unique<Project>();
        now.local->CopyFrom(project, ProjectCopyOptions{.withHistory = false, .taken = {}});
        now.known = project.serverTimestamp;
        now.prompts = scripted->shown.size();
        now.unknown = unknown;
        now.latest = service.History(key).back();
        now.count = count;
        return now;
    }

    // Whether the window first read the copy of `revision` too soon after it
    // last heard the server hold the revision it knew, both after its
    // uploads of unknown outcome were answered, for any of them to be built
    // on: every store of one came after that hearing, and bert waits the
    // quickest store on top of a store of hers. Measured on the world's
    // clock, from the service's record of the window's questions; the
    // window measures a little more (its calls' own time), so a margin is
    // left where either judgement holds.
    bool MetTooSoon(int64_t known, const std::vector<const Unknown*>& uploads, int64_t revision) const {
        if (uploads.empty())
            return false;
        WorldClock::time_point from{};
        for (const Unknown* upload : uploads)
            from = std::max(from, upload->answered);
        const std::optional<WorldClock::time_point> read = record.FirstHeardAt(key, revision, from);
        const std::optional<WorldClock::time_point> held = record.LastHeldAt(key, known, from);
        return read && held && *read - *held < kQuickestStoreOnTop - kCallsMargin;
    }

    // The true merge of the window's project with `latest`, and the bases
    // the window could not tell apart, as the world's record narrows them:
    // a store of hers that the watcher heard as hers and read while the
    // window was held it knows as its own; a revision
    // it met too soon after it heard the one it knew (MetTooSoon) leaves
    // that one the only base, unless the copy shows an upload.
    std::unique_ptr<MergeOracle> Judge(const Situation& now, const ProjectServiceFake::Revision& latest,
                                       const std::vector<Unknown>& sentSince = {}) {
        const std::vector<ProjectServiceFake::Revision> history = service.History(key);
        std::map<int64_t, const ProjectServiceFake::Revision*> byNumber;
        for (const auto& revision : history)
            byNumber[revision.revision] = &revision;

        // The true base: the newest revision on the server's line that
        // anna's window sent or took in.
        const ProjectServiceFake::Revision* truth = nullptr;
        for (auto at = byNumber.find(latest.revision); at != byNumber.end();
             at = byNumber.find(at->second->parent)) {
            if (at->second->author == "anna" || takenIn.contains(at->first)) {
                truth = at->second;
                break;
            }
        }
        const auto knownRevision = byNumber.find(now.known);
        if (!truth || knownRevision == byNumber.end()) {
            ADD_FAILURE() << "oracle: no true base, or the window's revision r" << now.known
                          << " was never stored";
            return nullptr;
        }
        std::vector<Guid> deletedNamed;
        const std::unique_ptr<Project> other = ReadCopy(latest.bytes, latest.v2, &deletedNamed);
        const std::unique_ptr<Project> trueBase = ReadCopy(truth->bytes, truth->v2);

        // The bases it cannot tell apart: the revision it knows, and each
        // upload since whose outcome it never learned, narrowed by what
        // the server's copy shows; a revision its own login stored
        // settles them.
        std::vector<std::unique_ptr<Project>> bases;
        // What the revision it knew names is not the window's to know: it
        // keeps its base as synchronized.
        std::vector<std::vector<Guid>> namedBy(1);
        std::vector<std::string> labels;
        bases.push_back(ReadCopy(knownRevision->second->bytes, knownRevision->second->v2));
        labels.push_back(RevisionLabel(*knownRevision->second) + ", which it knew");
        for (const std::vector<Unknown>* list : {&now.unknown, &sentSince}) {
            for (const Unknown& upload : *list) {
                namedBy.emplace_back();
                bases.push_back(ReadCopy(upload.request.bytes, upload.request.v2, &namedBy.back()));
                labels.push_back(upload.label);
            }
        }
        std::vector<PossibleBase> possible;
        std::vector<const Unknown*> sent;
        for (const std::vector<Unknown>* list : {&now.unknown, &sentSince})
            for (const Unknown& upload : *list)
                sent.push_back(&upload);
        narrowedToKnown = false;
        readOwnStore = false;
        if (latest.author == "anna") {
            possible.push_back({RevisionLabel(latest) + ", its own", trueBase.get()});
        } else if (truth->revision != now.known && truth->author == "anna" &&
                   record.HeardWhileHeld(key, truth->revision, "anna") &&
                   record.HeardWhileHeld(key, truth->revision, "")) {
            readOwnStore = true;
            possible.push_back(
                {RevisionLabel(*truth) + ", its own, which the watcher heard and read", trueBase.get()});
        } else {
            std::vector<const Project*> raw;
            for (const auto& base : bases)
                raw.push_back(base.get());
            std::set<Guid> knew = knewBefore;
            for (const Guid& id : PendingUploads::ObjectGuids(*bases.front()))
                knew.insert(id);
            std::vector<size_t> left = BasesLeft(raw, namedBy, knew, *other, deletedNamed);
            if (left.size() > 1 && left.front() == 0 && MetTooSoon(now.known, sent, latest.revision)) {
                narrowedToKnown = true;
                left = {0};
            }
            for (size_t k : left)
                possible.push_back({labels[k], bases[k].get()});
        }
        auto oracle = std::make_unique<MergeOracle>(PossibleBase{RevisionLabel(*truth), trueBase.get()},
                                                    possible, *other, *now.local);
        if (!oracle->TrueBaseIsPossible()) {
            std::string all;
            for (const std::string& label : labels)
                all += "; " + label;
            ADD_FAILURE() << "oracle: the true base " << RevisionLabel(*truth) << " (made against r"
                          << truth->parent << ") is none of the bases left (" << oracle->BasesText()
                          << ") of those" << all << ", against " << RevisionLabel(latest)
                          << " (made against r" << latest.parent << ")";
        }
        // An upload of unknown outcome that someone else built on.
        trueBaseUnknown = truth->revision != now.known && latest.author != "anna";
        basesLeft = possible.size();
        return oracle;
    }

    // What a run met, printed at its end: a trial that makes the window
    // pick one base silently fails only where these come.
    struct Tally {
        int judged = 0;                  // situations with something new on the server
        int severalBases = 0;            // of them, with two bases or more left
        int trueBaseUnknown = 0;         // the true base an upload of unknown outcome bert built on
        int valueDisagreement = 0;       // the merges against the bases left differ on a value
        int otherValueDisagreement = 0;  // on a value other than a name
        int oldestPickFails = 0;         // a silent merge against the oldest base left would fail
        int newestPickFails = 0;         // and against the newest
        int questions = 0;
        int reloads = 0;
        int lateStores = 0;        // uploads a front end answered with a page, stored late
        int ownStoresAwaited = 0;  // waits for the window to take in a store of hers
        int settlesAwaited = 0;    // waits for the window to settle an upload no store of which can come
        int watcherQuestions = 0;
        int knownOnly = 0;  // judgements too soon after the window heard its revision for an upload to count
        int ownStoresRead = 0;  // judgements where the window had read the store of hers bert built on
        int sleeps = 0;
        int pauses = 0;
        int copies = 0;  // copies saved on the server that the window became
    };

    // What the world's record holds of the window's hearings since the
    // revision it knew, for a failure's message.
    std::string HeardText(const Situation& before, const std::vector<Unknown>& sentNow) const {
        std::string text = "; the world at " + WorldTimeText(world.Now()) +
                           "; its uploads of unknown outcome "
                           "answered at";
        for (const std::vector<Unknown>* list : {&before.unknown, &sentNow})
            for (const Unknown& upload : *list)
                text += " " + WorldTimeText(upload.answered);
        return text + "; it heard " + record.Describe(key, before.known);
    }

    std::string TextsSince(size_t from) const {
        std::string texts;
        for (size_t n = from; n < scripted->shown.size(); ++n)
            texts += (texts.empty() ? "'" : "; '") + scripted->Text(n) + "'";
        return texts;
    }

    // The revisions the server stored after `from`, for a failure's message.
    std::string HistoryText(int64_t from) const {
        std::string text;
        for (const auto& revision : service.History(key))
            if (revision.revision > from)
                text += (text.empty() ? "" : ", ") + RevisionLabel(revision) + " on r" +
                        std::to_string(revision.parent);
        return text;
    }

    // Right after the judgement of what the step began with.
    void Count(const MergeOracle* oracle) {
        if (!oracle)
            return;
        ++tally.judged;
        tally.severalBases += basesLeft > 1;
        tally.trueBaseUnknown += trueBaseUnknown;
        tally.valueDisagreement += oracle->BasesDisagreeOnAValue();
        tally.otherValueDisagreement += oracle->BasesDisagreeOnAValue(false);
        tally.oldestPickFails += oracle->SilentPickFails(false);
        tally.newestPickFails += oracle->SilentPickFails(true);
    }

    // After a save or a watcher pass; true when a merge question came.
    // `reloaded`: the question was answered OK.
    bool Check(const Situation& before, bool save, bool uploadMetNoFault, bool reloaded) {
        // Judged once the step has ended: what the window heard during it
        // is in the world's record.
        const std::unique_ptr<MergeOracle> judged =
            before.latest.revision != before.known ? Judge(before, before.latest) : nullptr;
        const MergeOracle* atStart = judged.get();
        const bool narrowed = narrowedToKnown;
        tally.ownStoresRead += readOwnStore;
        if (before.count)
            Count(atStart);
        bool asked = false;
        for (size_t n = before.prompts; n < scripted->shown.size(); ++n)
            asked = asked || (scripted->shown[n].text.rfind(kMergeImpossible, 0) == 0 && !AboutZeus(n));
        std::vector<ProjectServiceFake::Revision> stored = service.History(key);
        std::erase_if(stored, [&](const auto& r) { return r.revision <= before.latest.revision; });
        // This step's uploads whose replies were lost, and whether the
        // window merged the server's revision before it sent one.
        std::vector<Unknown> sentNow;
        bool lastUntold = false;
        bool mergedLatest = false;
        {
            std::lock_guard lock(uploadMutex);
            for (const Upload& upload : uploads) {
                if (!upload.told && upload.request.parent == before.known)
                    sentNow.push_back({upload.request, "anna's upload of this step", upload.answered});
                mergedLatest = mergedLatest || (before.latest.revision != before.known &&
                                                upload.request.parent == before.latest.revision);
            }
            lastUntold = !uploads.empty() && !uploads.back().told;
        }
        // A colleague who stored while the window worked: before it read
        // the copy it merged, or between that read and its question who
        // stored the copy, after which it must read the copy again; a
        // window that took his revision in is judged against it. One who
        // stored while a box of the window's stood, after it read the copy,
        // leaves his revision for later. One who stored on what the window
        // merged and sent leaves a window that took his revision in with no
        // project of its own to judge it by (rare; only the rest is checked).
        const int64_t now = Doc()->GetProject().serverTimestamp;
        // The revision of his the window took in: the one it stands on, or
        // the one its stored upload was made against.
        int64_t took = now;
        for (const auto& revision : stored)
            if (revision.revision == now && revision.author == "anna")
                took = revision.parent;
        std::unique_ptr<MergeOracle> later;
        std::vector<ProjectServiceFake::Revision> judgeable;
        bool colleague = false;
        bool tookHis = false;  // the window took a revision of his in
        for (const auto& revision : stored) {
            if (revision.author == "anna")
                continue;
            colleague = true;
            tookHis = tookHis || revision.revision == took;
            if (mergedLatest || BuiltOnWhatItSent(before, revision.revision))
                continue;
            judgeable.push_back(revision);
            if (revision.revision == took)
                later = Judge(before, revision, sentNow);
        }
        tally.knownOnly += narrowed || (later && narrowedToKnown);
        std::erase_if(stored, [](const auto& r) { return r.author != "anna"; });
        const bool beyondLatest = now != before.known && now != before.latest.revision;
        const MergeOracle* oracle = later && (beyondLatest || !atStart) ? later.get() : atStart;
        if (asked) {
            ++tally.questions;
            // A save may merge silently before a later question: the
            // window then holds that merge once the question is cancelled.
            const MergeOracle* mergedBefore = now == before.latest.revision ? atStart
                                              : now != before.known         ? later.get()
                                                                            : nullptr;
            // About the revision at its start, or a colleague's since.
            bool colleaguesCause = false;
            std::unique_ptr<MergeOracle> causing;
            for (const ProjectServiceFake::Revision& revision : judgeable) {
                std::unique_ptr<MergeOracle> judged = Judge(before, revision, sentNow);
                if (judged && (!causing || !judged->WhyAQuestionMayCome().empty())) {
                    colleaguesCause = colleaguesCause || !judged->WhyAQuestionMayCome().empty();
                    causing = std::move(judged);
                }
            }
            oracle = colleaguesCause ? causing.get()
                     : later         ? later.get()
                     : atStart       ? atStart
                                     : causing.get();
            EXPECT_NE(oracle, nullptr) << "a merge question, yet the server held nothing newer";
            if (oracle) {
                const bool cause = !oracle->WhyAQuestionMayCome().empty() || colleaguesCause ||
                                   (atStart && !atStart->WhyAQuestionMayCome().empty()) ||
                                   (colleague && mergedLatest);
                EXPECT_TRUE(cause) << "a merge question, yet the true merge against "
                                   << oracle->TrueBaseLabel()
                                   << " and every base the window could not tell apart agree ("
                                   << oracle->BasesText() << ")" << HeardText(before, sentNow)
                                   << "; the step's texts: " << TextsSince(before.prompts);
            }
            EXPECT_TRUE(stored.empty()) << "a revision stored, then a merge question";
            const Shape window = ShapeOf(Doc()->GetProject());
            if (reloaded) {
                ++tally.reloads;
                // The newest revision when it reloaded: a colleague may
                // store again within the step.
                const std::vector<ProjectServiceFake::Revision> history = service.History(key);
                const auto reloadedFrom = std::find_if(history.begin(), history.end(), [&](const auto& r) {
                    return r.revision == Doc()->GetProject().serverTimestamp;
                });
                EXPECT_TRUE(reloadedFrom != history.end() &&
                            reloadedFrom->revision >= before.latest.revision &&
                            std::all_of(reloadedFrom + 1, history.end(),
                                        [](const auto& r) { return r.author != "anna"; }))
                    << "the window reloaded r" << Doc()->GetProject().serverTimestamp << " ("
                    << HistoryText(before.known) << ")";
                if (reloadedFrom != history.end()) {
                    EXPECT_EQ(
                        ShapeDifference(window, ShapeOf(*ReadCopy(reloadedFrom->bytes, reloadedFrom->v2))),
                        "")
                        << "the window's project once the question was answered OK";
                }
            } else if (now == before.known) {
                EXPECT_EQ(ShapeDifference(window, ShapeOf(*before.local)), "")
                    << "the window's project once the question was cancelled";
            } else if (mergedBefore) {
                EXPECT_EQ(mergedBefore->Deviation(window), "")
                    << "the window's project, merged within the step before a question it cancelled";
            }
            return true;
        }
        const Shape window = ShapeOf(Doc()->GetProject());
        const Shape local = ShapeOf(*before.local);
        const std::vector<ProjectServiceFake::Revision> history = service.History(key);
        // Her store that a colleague's revision the window took in within
        // the step was made on.
        std::optional<ProjectServiceFake::Revision> underHis;
        if (!stored.empty()) {
            // A colleague's revision on her store, which the window took in
            // with it within the step (a box she read let him store on it):
            // merged against her store, which held the window's project,
            // it is his revision.
            const auto held = std::find_if(history.begin(), history.end(), [&](const auto& r) {
                return tookHis && r.revision == now && DescendsFrom(history, now, stored.back().revision);
            });
            if (held != history.end())
                underHis = stored.back();
            const ProjectServiceFake::Revision& heldNow = held != history.end() ? *held : stored.back();
            EXPECT_EQ(ShapeDifference(ShapeOf(*ReadCopy(heldNow.bytes, heldNow.v2)), window), "")
                << "the server's new revision against the window's project (the server's revisions since r"
                << before.known << ": " << HistoryText(before.known) << HeardText(before, sentNow)
                << WatchState() << "; the step's texts: " << TextsSince(before.prompts) << ")";
        } else if (save && uploadMetNoFault &&
                   // A window that already holds the server's revision (a
                   // late store of its own, taken in) has nothing to store.
                   !(Doc()->GetProject().serverTimestamp == service.History(key).back().revision &&
                     ShapeDifference(window, ShapeOf(*ReadCopy(service.History(key).back().bytes,
                                                               service.History(key).back().v2)))
                         .empty())) {
            ADD_FAILURE() << "a save that met no fault stored nothing and asked nothing; "
                          << TextsSince(before.prompts) << WatchState();
        }
        if (!oracle) {
            EXPECT_EQ(ShapeDifference(window, local), "")
                << "the window's project, with nothing new on the server";
            return false;
        }
        if (now == before.known) {
            EXPECT_EQ(ShapeDifference(window, local), "")
                << "the window's project, the server's revision not taken in (the server's revisions since r"
                << before.known << ": " << HistoryText(before.known) << HeardText(before, sentNow)
                << "; the step's texts: " << TextsSince(before.prompts) << ")";
            EXPECT_TRUE(stored.empty() || lastUntold) << "stored without taking the server's revision in";
            return false;
        }
        // Her own late store, which the watcher read before a colleague's
        // on top of it reached the window: taken in as hers with nothing
        // merged; the colleague's revision comes at a later pass. (The
        // upload this step's save made after it merged is judged above,
        // against the window's project.)
        const bool herOwnStoreHeard =
            now != history.back().revision && std::any_of(history.begin(), history.end(), [&](const auto& r) {
                return r.revision == now && r.revision > before.known && r.author == "anna" &&
                       !(mergedLatest && r.parent == before.latest.revision);
            });
        if (herOwnStoreHeard) {
            EXPECT_EQ(ShapeDifference(window, local), "") << "the window's project, her own store taken in";
            return false;
        }
        // A save that met a colleague's revision read it; a watcher's
        // handling may take the copy it read before its question stood.
        EXPECT_TRUE(now == service.History(key).back().revision ||
                    (!stored.empty() && now == stored.back().revision) ||
                    (now == before.latest.revision && (!colleague || mergedLatest || !save)) ||
                    (tookHis && now == took))
            << "the window went on from r" << now << " (the server's revisions since r" << before.known
            << ": " << HistoryText(before.known) << HeardText(before, sentNow) << ")";
        if (beyondLatest && tookHis && !later) {
            // His revision holds his changes beside hers: the save's own
            // store beneath it must hold the merge it made.
            if (underHis)
                ExpectHerStoreMerged(before, *underHis, atStart, judgeable, sentNow);
            return false;
        }
        EXPECT_EQ(oracle->Deviation(window), "")
            << "the window's project after the merge; the bases left: " << oracle->BasesText();
        return false;
    }

    // A save's store that a colleague built on within the step: where the
    // save merged the revision at the step's start or a colleague's stored
    // during it, the store holds the true merge of her project with it.
    void ExpectHerStoreMerged(const Situation& before, const ProjectServiceFake::Revision& hers,
                              const MergeOracle* atStart,
                              const std::vector<ProjectServiceFake::Revision>& judgeable,
                              const std::vector<Unknown>& sentNow) {
        std::unique_ptr<MergeOracle> judged;
        const MergeOracle* oracle = hers.parent == before.latest.revision ? atStart : nullptr;
        for (const ProjectServiceFake::Revision& revision : judgeable)
            if (!oracle && revision.revision == hers.parent)
                oracle = (judged = Judge(before, revision, sentNow)).get();
        if (!oracle)
            return;
        EXPECT_EQ(oracle->Deviation(ShapeOf(*ReadCopy(hers.bytes, hers.v2))), "")
            << "her store " << RevisionLabel(hers) << " on r" << hers.parent
            << ", on which a colleague stored within the step; the bases left: " << oracle->BasesText()
            << HeardText(before, sentNow) << "; the step's texts: " << TextsSince(before.prompts);
    }

    // Whether `revision` lies on `ancestor` in the server's history.
    static bool DescendsFrom(const std::vector<ProjectServiceFake::Revision>& history, int64_t revision,
                             int64_t ancestor) {
        std::map<int64_t, int64_t> parents;
        for (const auto& r : history)
            parents[r.revision] = r.parent;
        for (auto at = parents.find(revision); at != parents.end() && at->first > ancestor;
             at = parents.find(at->second))
            if (at->second == ancestor)
                return true;
        return false;
    }

    // Whether a colleague's revision stored during the step lies on a
    // revision of hers that the window sent after it merged in the step.
    bool BuiltOnWhatItSent(const Situation& before, int64_t revision) const {
        const std::vector<ProjectServiceFake::Revision> history = service.History(key);
        std::map<int64_t, const ProjectServiceFake::Revision*> byNumber;
        for (const auto& r : history)
            byNumber[r.revision] = &r;
        for (auto at = byNumber.find(revision); at != byNumber.end() && at->first > before.latest.revision;
             at = byNumber.find(at->second->parent))
            if (at->second->author == "anna" && at->second->parent != before.known)
                return true;
        return false;
    }

    // What the window now knows for certain, and what it sent without
    // learning its fate.
    void Learn(const Situation& before, const std::string& how) {
        const int64_t now = Doc()->GetProject().serverTimestamp;
        if (now != before.known || now != learnedAt)
            TookIn(now);
        takenIn.insert(now);
        windowAt = now;
        std::lock_guard lock(uploadMutex);
        for (size_t k = 0; k < uploads.size(); ++k) {
            const Upload& upload = uploads[k];
            if (k + 1 == uploads.size() && !upload.told && upload.request.parent == now)
                unknown.push_back({upload.request,
                                   "anna's upload against r" + std::to_string(now) + " that " + how,
                                   upload.answered});
            else if (!upload.refused)
                Remember(upload.request);
        }
        uploads.clear();
    }

    // The window went on from another revision: every upload whose outcome
    // it did not know is no longer a base, as the window drops its records
    // once it takes a revision in or stores a save.
    void TookIn(int64_t now) {
        takenIn.insert(now);
        windowAt = learnedAt = now;
        for (const Unknown& upload : unknown)
            Remember(upload.request);
        unknown.clear();
        addedSinceKnown = false;
    }

    // What an upload that may be stored sent or named deleted: once it is
    // no longer one of those whose outcome is unknown, the window knew it
    // before any later upload.
    void Remember(const ProjectServiceFake::UploadRequest& request) {
        std::vector<Guid> named;
        const std::unique_ptr<Project> sent = ReadCopy(request.bytes, request.v2, &named);
        for (const Guid& id : PendingUploads::ObjectGuids(*sent))
            knewBefore.insert(id);
        knewBefore.insert(named.begin(), named.end());
    }

    // How a merge question is answered this time: mostly Cancel, after
    // which the window goes on with its project and its records; now and
    // then OK, which reloads the server's revision.
    bool ArmMergeAnswer() {
        // A window whose question was cancelled meets it again until the
        // server's side changes: after a Cancel, OK is likelier.
        const bool reload = Below(lastCancelled ? 2 : 4) == 0;
        scripted->AnswerAlways(kMergeImpossible, reload ? PromptAnswer::Ok : PromptAnswer::Cancel);
        standingReload = reload;
        return reload;
    }

    // The watcher's question about Zeus. Zeus's merges never conflict
    // (anna only adds to it, bert only renames), so every merge question is
    // Apollo's.
    bool AboutZeus(size_t n) const { return scripted->shown[n].text.rfind(u"Document 'Zeus'", 0) == 0; }

    // What meets the window's question who stored the copy, now and then.
    std::string ArmAuthorQuestion() {
        const int draw = Below(10);
        if (draw > 1)
            return "";
        const int after = Below(2);
        std::lock_guard lock(uploadMutex);
        armedQuestion = {draw == 0 ? AuthorQuestion::Fails : AuthorQuestion::ColleagueStoresFirst, after};
        return std::string("; the ") + (after ? "second" : "first") + " question who stored the copy " +
               (draw == 0 ? "meets a proxy's 503" : "comes after a colleague stored");
    }

    void DisarmAuthorQuestion() {
        {
            std::lock_guard lock(uploadMutex);
            armedQuestion.reset();
        }
        // A colleague it let in has stored.
        std::lock_guard busy(colleagueMutex);
    }

    void AfterAnswer(bool asked, bool reload, std::string& what) {
        lastCancelled = asked && !reload;
        if (!asked)
            return;
        what += reload ? "; a merge question, answered OK: the window reloads"
                       : "; a merge question, cancelled: the window goes on with its edits";
        if (reload) {
            EXPECT_TRUE(Doc()->GetProject().CheckPassword(kFullProjectBudgetPassword));
        }
    }

    std::string Save() {
        static constexpr Outcome kOutcomes[] = {Outcome::Stored,
                                                Outcome::Stored,
                                                Outcome::Stored,
                                                Outcome::ReplyLost,
                                                Outcome::ReplyLost,
                                                Outcome::ReplyLostNetworkGoes,
                                                Outcome::ReplyLostNetworkGoes,
                                                Outcome::ReplyLostNetworkGoes,
                                                Outcome::ReplyLostNetworkGoes,
                                                Outcome::GatewayTimeout,
                                                Outcome::ProxyUnavailable,
                                                Outcome::ProxyUnavailable,
                                                Outcome::RefusedInFront,
                                                Outcome::PageAfterForwarding,
                                                Outcome::PageAfterForwarding,
                                                Outcome::PageAfterForwarding,
                                                Outcome::PageAfterForwarding,
                                                Outcome::PageAfterForwarding,
                                                Outcome::NoServer,
                                                Outcome::ServiceFault};
        // Where anna added nothing since the revision her window knows, the
        // server's copy cannot rule that revision out: the reply is then
        // often lost and the network goes, or a page comes after forwarding
        // and the service stores the upload a little later.
        const Outcome drawn = kOutcomes[Below(static_cast<int>(std::size(kOutcomes)))];
        const int unruled = !addedSinceKnown ? Below(4) : 3;
        const Outcome outcome = unruled < 2   ? Outcome::ReplyLostNetworkGoes
                                : unruled < 3 ? Outcome::PageAfterForwarding
                                              : drawn;
        // Where the network will go, often a value was the last change, so
        // that anna's Undo right after (below) takes a value back.
        std::string first;
        const bool mayBeStored =
            outcome == Outcome::ReplyLostNetworkGoes || outcome == Outcome::PageAfterForwarding;
        if (mayBeStored && !networkDown && Below(4) != 0)
            first = AnnaSetsValue() + "; ";
        // The page, and when the service stores an upload it was given after
        // forwarding; the network now and then goes right after the save
        // has asked who holds the copy, so that the window hears nothing of
        // a late store.
        static constexpr int kPages[] = {503, 503, 413, 403, 504};
        static constexpr LateStore kWhen[] = {
            LateStore::BeforeThePage, LateStore::Soon,           LateStore::Soon, LateStore::AfterRechecks,
            LateStore::AfterRechecks, LateStore::AfterTheSettle, LateStore::Never};
        const int status = outcome == Outcome::RefusedInFront ? kPages[2 + Below(2)] : kPages[Below(5)];
        const LateStore when =
            unruled == 2 ? kWhen[1 + Below(4)] : kWhen[Below(static_cast<int>(std::size(kWhen)))];
        const bool goesAfter = outcome == Outcome::PageAfterForwarding && !networkDown && Below(3) == 0;
        ++saves;
        const Situation before = Capture();
        const bool serverMoved = before.latest.revision != before.known;
        // Where the server moved, the first upload meets a newer revision;
        // a lost reply mostly meets the one after the merge, which stores.
        const bool lost = outcome == Outcome::ReplyLost || outcome == Outcome::ReplyLostNetworkGoes;
        // A page after forwarding meets the upload after the merge, one the
        // service may still store.
        const int after = serverMoved && outcome != Outcome::NoServer &&
                                  (outcome == Outcome::PageAfterForwarding || Below(lost ? 4 : 2) != 0)
                              ? 1
                              : 0;
        // Answered Yes at once, or No and then Yes at the second ask.
        const int draw = Below(8);
        const int convert = before.latest.v2 || draw > 1 ? 0 : 1 + draw;
        const int downFor = 1 + Below(6);
        const bool reload = ArmMergeAnswer();
        std::string what =
            first + "anna saves" +
            (convert == 1   ? ", converting,"
             : convert == 2 ? ", converting at the second ask,"
                            : "") +
            (networkDown ? " with the network gone" : "") + "; the upload " +
            (after ? "after the merge " : "") + OutcomeText(outcome) +
            (outcome == Outcome::ReplyLostNetworkGoes ? " for " + std::to_string(downFor) + " steps" : "") +
            (outcome == Outcome::RefusedInFront || outcome == Outcome::PageAfterForwarding
                 ? " (" + std::to_string(status) + ")"
                 : "") +
            (outcome == Outcome::PageAfterForwarding ? ", " + LateStoreText(when) : "") +
            (goesAfter ? "; then the network goes for " + std::to_string(downFor) + " steps" : "");
        const std::string question = ArmAuthorQuestion();
        what += question;
        SCOPED_TRACE(what);
        if (convert == 1)
            scripted->AnswerAlways(kConversionQuestion, PromptAnswer::Yes);
        convertAtSecondAsk = convert == 2;
        // She reads a box of this save for a while now and then.
        readsSlowly = outcome != Outcome::Stored && Below(3) == 0;
        const bool wasDown = networkDown;
        {
            std::lock_guard lock(uploadMutex);
            uploads.clear();
            if (outcome != Outcome::Stored && outcome != Outcome::NoServer)
                armed = {outcome, after};
            pageStatus = status;
            lateStore = when;
        }
        noServer = outcome == Outcome::NoServer;
        if (noServer)
            app->GetOptions()->SetAttribute("WebServiceURL", "http://127.0.0.1:1/KestrelmondeWS.asmx");
        const bool enabled = Command(cmd::FileSave)->isEnabled();
        if (enabled)
            Command(cmd::FileSave)->trigger();
        else
            what += ": not enabled";
        Idle();
        app->GetOptions()->SetAttribute("WebServiceURL", server.Url());
        noServer = false;
        {
            std::lock_guard lock(uploadMutex);
            armed.reset();
        }
        DisarmAuthorQuestion();
        lastUnknownEnded = world.Now();
        if (goesAfter)
            networkDown = true;
        if (networkDown && !wasDown)
            downSteps = downFor + 1;  // this one and as many more
        convertAtSecondAsk = readsSlowly = false;
        what += std::exchange(boxes, {});
        scripted->AnswerAlways(kConversionQuestion, PromptAnswer::No);
        const bool asked = Check(
            before, true, enabled && outcome == Outcome::Stored && !wasDown && question.empty(), reload);
        Learn(before, OutcomeText(outcome));
        AfterAnswer(asked, reload, what);
        // Often anna takes her last change back right after an upload whose
        // fate her window could not learn: the bases before that upload and
        // the upload itself then give different merges, and only the true
        // one is right.
        if (((networkDown && !wasDown) || outcome == Outcome::PageAfterForwarding) && Below(4) != 0)
            what += "; " + AnnaUndoes(false);
        // Now and then she closes the laptop's lid right after a page; or
        // bert stores at once, on the revision her window knew, and the
        // watcher passes; or he stores Zeus, whose question then stands
        // while the outcome is awaited; after a merge whose upload the
        // service refused, she saves Zeus into a 504 and leaves the window
        // alone.
        const int then = Below(6);
        if (outcome == Outcome::PageAfterForwarding && !networkDown && then == 0)
            what += "; " + AnnaSleeps();
        else if (then == 1 && WatcherMustAsk())
            what += "; " + Bert() + "; " + WatcherPasses();
        else if (then == 2 && WatcherMustAsk())
            what += "; " + BertStoresZeus();
        else if (after == 1 && outcome == Outcome::ServiceFault)
            what += "; " + ZeusSaves(Outcome::GatewayTimeout) + "; " + WaitsForRechecks();
        return what;
    }

    std::string WatcherPasses(bool slowly = false) {
        const Situation before = Capture();
        const bool reload = ArmMergeAnswer();
        // Now and then anna declines the watcher's offer to merge.
        const bool declines = Below(4) == 0;
        scripted->AnswerAlways(kWatcherQuestion, declines ? PromptAnswer::No : PromptAnswer::Yes);
        std::string what = std::string("the watcher passes") + (networkDown ? " with the network gone" : "") +
                           (declines ? "; anna declines its merge" : "") + ArmAuthorQuestion();
        SCOPED_TRACE(what);
        readsSlowly = slowly || Below(3) == 0;
        std::stop_source stop;
        RunWatcherPass(stop.get_token(), app->Watched(), [this] { app->SetServerChangesFlag(); });
        Idle();
        DisarmAuthorQuestion();
        readsSlowly = false;
        what += std::exchange(boxes, {});
        const bool asked = Check(before, false, false, reload);
        Learn(before, "");
        AfterAnswer(asked, reload, what);
        // An answered question of Apollo's while Zeus awaits an outcome: its
        // rechecks must not bring the question back.
        if (asked && !reload && Below(2) == 0)
            what += "; " + ZeusSaves(Outcome::GatewayTimeout) + "; " + WaitsForRechecks();
        else if (asked && !reload && Below(2) == 0)
            what += "; " + RenameStep();
        return what;
    }

    // Events processed for a while, judged as a watcher pass is: the
    // watcher's rechecks act meanwhile. `until`, where given, ends the wait
    // early; it holds when the wait ends, unless time ran out (false).
    bool JudgedWait(int ms, const std::function<bool()>& until, std::string& what) {
        const Situation before = Capture(false);
        readsSlowly = Below(4) == 0;
        bool met = true;
        if (until)
            met = QTest::qWaitFor(until, ms);
        else if (ms > 0)
            QTest::qWait(ms);
        Idle();
        readsSlowly = false;
        what += std::exchange(boxes, {});
        const bool asked = Check(before, false, false, standingReload);
        Learn(before, "");
        AfterAnswer(asked, standingReload, what);
        return met;
    }

    // anna leaves the window alone for a few of the watcher's rechecks.
    // Where the server answers and holds a store of hers the window has
    // not taken in, the window takes it in within seconds; where it holds
    // the revision her uploads were made against and no store of them can
    // come any more, it settles them within seconds.
    std::string WaitsForRechecks() {
        std::string what = "anna leaves the window alone";
        KestrelmondeDoc* doc = Doc();
        const ProjectServiceFake::Revision latest = service.History(key).back();
        const int64_t known = doc->GetProject().serverTimestamp;
        const bool answering = !networkDown && app->IsWatched(doc);
        const bool ownStoreUnmet = answering && latest.author == "anna" && latest.revision != known &&
                                   latest.parent == known && latest.revision != unheardAfterSettle;
        const bool settleDue =
            answering && latest.revision == known && doc->HasUnsettledUpload() && !HeldStoreMayCome();
        SCOPED_TRACE(what);
        // She leaves it alone until no store of her uploads can come.
        if (settleDue)
            world.SkipTo(lastUnknownEnded + kServiceSave + std::chrono::milliseconds(50) +
                         world.LagSince(lastUnknownEnded));
        if (ownStoreUnmet) {
            ++tally.ownStoresAwaited;
            what += " while the server holds her store r" + std::to_string(latest.revision);
            // A box of the window's that she reads for a while may let a
            // colleague store on hers meanwhile: then the window may take
            // both in at once (what it took in is judged all the same).
            const bool met = JudgedWait(
                kWithinSecondsMs,
                [&] { return Doc() && Doc()->GetProject().serverTimestamp >= latest.revision; }, what);
            EXPECT_TRUE(met) << "the window did not take in her own store r" << latest.revision
                             << " within seconds, though the server answered" << WatchState();
        } else if (settleDue) {
            ++tally.settlesAwaited;
            what += " while the server holds the revision her uploads were made against";
            const bool met = JudgedWait(
                kWithinSecondsMs,
                [&] {
                    return Doc() &&
                           (!Doc()->HasUnsettledUpload() || Doc()->GetProject().serverTimestamp != known);
                },
                what);
            EXPECT_TRUE(met) << "no store of her upload can come, yet the window did not settle it within "
                                "seconds, though the server answered"
                             << WatchState();
        } else {
            JudgedWait(static_cast<int>(2 * kRecheck.count()), {}, what);
        }
        return what;
    }

    // When no store of a held upload can come any more.
    static WorldClock::time_point TimeRunsOut(const HeldStore& store) { return store.pageAt + kServiceSave; }

    // An upload of hers held for a late store that may still come.
    bool HeldStoreMayCome() {
        std::lock_guard lock(uploadMutex);
        return held && held->when != LateStore::AfterTheSettle && world.Now() <= TimeRunsOut(*held);
    }

    // What the window's watcher table and records say of Apollo, for a
    // failure's message.
    std::string WatchState() {
        KestrelmondeDoc* doc = Doc();
        if (!doc)
            return " (the window is not open)";
        std::lock_guard lock(app->Watched().Mutex());
        const WatchTable table = app->Watched().Copy();
        const auto entry = table.find(doc);
        std::string state = " (the window at r" + std::to_string(doc->GetProject().serverTimestamp) + ", " +
                            (doc->HasUnconfirmedUpload() ? "holding" : "without") + " records, " +
                            (doc->HasUnsettledUpload() ? "one" : "none") + " unsettled; ";
        if (entry == table.end())
            return state + "not watched)";
        return state + "watched at r" + std::to_string(entry->second.revision) + ", awaiting " +
               (entry->second.awaitedBase ? "r" + std::to_string(*entry->second.awaitedBase) : "nothing") +
               ")";
    }

    // The service stores an upload a front end answered with a page, once
    // its time has come and while the service may still store it.
    std::string LateStoreComes() {
        std::optional<HeldStore> store;
        {
            std::lock_guard lock(uploadMutex);
            if (held && step >= held->dueStep)
                store = std::exchange(held, std::nullopt);
        }
        if (!store)
            return "";
        std::string what;
        if (store->when == LateStore::AfterRechecks)
            JudgedWait(static_cast<int>(2 * kRecheck.count()), {}, what);
        if (store->when == LateStore::AfterTheSettle) {
            // A service that overran its time: where the server answers the
            // watcher, the window has settled the upload by then (or met
            // another revision); elsewhere the time has run out.
            const int64_t known = Doc()->GetProject().serverTimestamp;
            world.SkipTo(TimeRunsOut(*store) + kStoreMargin + world.LagSince(store->pageAt));
            if (!networkDown && app->IsWatched(Doc()))
                JudgedWait(
                    kWithinSecondsMs,
                    [&] {
                        return Doc() &&
                               (!Doc()->HasUnsettledUpload() || Doc()->GetProject().serverTimestamp != known);
                    },
                    what);
        } else if (world.Now() > TimeRunsOut(*store) - kStoreMargin) {
            return "the service gives up anna's held upload" + what + "; ";
        }
        // Now and then the window is held as it comes (HeldWhileHerStoreIsHeard).
        const bool heldWindow = store->when != LateStore::AfterTheSettle && WatcherMustAsk() && Below(4) != 0;
        windowHeld = heldWindow;
        windowAt = Doc()->GetProject().serverTimestamp;
        const size_t revisions = service.History(key).size();
        service.Handle(store->request);
        NoteStores(key);
        if (service.History(key).size() == revisions) {
            windowHeld = false;
            return "the service's late store of anna's upload meets a newer revision" + what + "; ";
        }
        what = "the service stores anna's held upload (" + LateStoreText(store->when) + ")" + what;
        if (heldWindow) {
            what += HeldWhileHerStoreIsHeard(service.Latest(key));
            windowHeld = false;
        }
        // A store that ended after the service's time, however it was
        // meant, counts as one after the window settled.
        if (store->when == LateStore::AfterTheSettle || world.Now() >= TimeRunsOut(*store)) {
            unheardAfterSettle = service.History(key).back().revision;
            what += "; " + WatcherPasses();
        } else if (!networkDown) {
            // Where the network is gone, bert may build on it unheard.
            what += "; " + WaitsForRechecks();
        }
        ++tally.lateStores;
        return what + "; ";
    }

    // ---- The window held while the world goes on ----

    // Whether the watcher must go on asking about the document: an upload
    // of it awaits its outcome, and the server, answering, holds the
    // revision it was made against.
    bool WatcherMustAsk() {
        KestrelmondeDoc* doc = Doc();
        return doc && !networkDown && !noServer && app->IsWatched(doc) && doc->HasUnsettledUpload() &&
               service.Latest(key) == doc->GetProject().serverTimestamp;
    }

    // Waits, the window's thread held, until the world's record shows
    // `heard`; false when it did not within seconds.
    static bool AwaitRecord(const std::function<bool()>& heard) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWithinSecondsMs);
        while (!heard()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    std::string FirstLine(size_t n) const {
        const std::string text = scripted->Text(n);
        return text.substr(0, text.find('\n'));
    }

    // Every box: the conversion accepted at its second ask, and now and
    // then the first box of a step read for a while.
    void OnBox(size_t n) {
        if (convertAtSecondAsk && scripted->shown[n].text.rfind(kConversionQuestion, 0) == 0)
            scripted->AnswerAlways(kConversionQuestion, PromptAnswer::Yes);
        if (readsSlowly && !bertAtWork) {
            readsSlowly = false;
            ReadsSlowly(n);
        }
    }

    // anna reads the box for a while, the window held by it. The watcher's
    // thread goes on: where an upload awaits its outcome it asks on, and
    // the world waits for each of its questions between her spells of
    // reading. Now and then a colleague stores meanwhile.
    void ReadsSlowly(size_t n) {
        const int spells = 4 + Below(3);
        const int colleagueAfter = Below(2) == 0 ? 2 + Below(spells - 2) : -1;
        windowHeld = true;
        windowAt = Doc() ? Doc()->GetProject().serverTimestamp : 0;
        boxes += "; she reads '" + FirstLine(n) + "' for " + WorldTimeText(spells * kSpell);
        for (int k = 0; k < spells; ++k) {
            world.Skip(kSpell);
            // Where it must ask, it asks once more after a colleague
            // stored: that question hears him. Counted before he stores:
            // the watcher's thread may hear him before this one counts,
            // and then asks no more.
            const bool mustAsk = WatcherMustAsk();
            const size_t asked = record.Questions(key);
            int64_t his = 0;
            if (k == colleagueAfter) {
                const int64_t before = service.Latest(key);
                ColleagueStoresNow(key);
                if (service.Latest(key) != before)
                    his = service.Latest(key);
                boxes += ", a colleague storing meanwhile";
            }
            if (!mustAsk)
                continue;
            EXPECT_TRUE(AwaitRecord([&] {
                return his != 0 ? HeardHimWhileHeld(his) : record.Questions(key) > asked;
            })) << "while a box stood ('"
                << FirstLine(n)
                << "'), the watcher asked nothing about the document for seconds, though an upload of it "
                   "awaited its outcome and the server answered"
                << (his != 0 ? " (nothing heard of the colleague's store r" + std::to_string(his) + ")" : "")
                << WatchState();
        }
        windowHeld = false;
    }

    // Whether, while the window was held, the watcher heard a colleague's
    // store `his` or one after it (a question armed for the window's own
    // may let another in first).
    bool HeardHimWhileHeld(int64_t his) const {
        for (int64_t revision = his; revision <= service.Latest(key); ++revision)
            if (record.HeardWhileHeld(key, revision, "bert"))
                return true;
        return false;
    }

    // The window held (a long layout, a dialog) as a late store of hers
    // comes: the watcher hears it, and may read it for the window; now and
    // then anna renames the document in Open Document From Server; a
    // colleague stores on her store once a person could, and the watcher's
    // next pass hears him, all before the window is free.
    std::string HeldWhileHerStoreIsHeard(int64_t stored) {
        std::string what = "; the window is held while the watcher hears it";
        EXPECT_TRUE(AwaitRecord([&] { return record.HeardWhileHeld(key, stored, "anna"); }))
            << "the window held, the watcher did not hear her store r" << stored
            << " within seconds, though an upload awaited its outcome and the server answered"
            << WatchState();
        AwaitRecord([&] { return record.HeardWhileHeld(key, stored, ""); });
        if (Below(2) == 0)
            what += "; " + RenamesOnServer();
        ColleagueStoresNow(key);
        std::stop_source stop;
        RunWatcherPass(stop.get_token(), app->Watched(), [this] { app->SetServerChangesFlag(); });
        return what + "; a colleague stores on it, and the watcher's pass hears him";
    }

    // anna closes the laptop's lid: the window's steady clock stops, while
    // the world, and the window's clock of elapsed time, go on. Or the
    // host of her virtual machine sleeps: neither her boot clock nor her
    // wall clock counts the pause, and the wall clock is then slewed by a
    // few seconds or set right at once; only the server's answers tell how
    // long it was. Or her wall clock is set back an hour after a suspend. A
    // held upload of hers the service stores meanwhile while it still may,
    // and bert now and then stores, on it once a person could.
    std::string AnnaSleeps() {
        const auto length = kQuickestStoreOnTop * (2 + Below(3)) + kServiceSave;
        const WorldClock::time_point wakes = world.Now() + length;
        const int kind = Below(5);
        const bool paused = kind >= 3;
        std::string what =
            std::string(paused ? "anna's virtual machine is paused for " : "anna's machine sleeps for ") +
            WorldTimeText(length);
        if (paused)
            world.Pause();
        std::optional<HeldStore> store;
        {
            std::lock_guard lock(uploadMutex);
            if (held && held->when != LateStore::Never && held->when != LateStore::AfterTheSettle)
                store = std::exchange(held, std::nullopt);
        }
        if (store && world.Now() < TimeRunsOut(*store) - kStoreMargin) {
            world.SkipTo(std::min(world.Now() + kServiceSave / 2, TimeRunsOut(*store) - kStoreMargin));
            const size_t revisions = service.History(key).size();
            service.Handle(store->request);
            NoteStores(key);
            if (service.History(key).size() != revisions) {
                ++tally.lateStores;
                what += "; meanwhile the service stores her held upload";
            }
        }
        if (Below(3) != 0)
            what += "; meanwhile " + Bert();
        world.SkipTo(wakes);
        world.Resume();
        ++tally.sleeps;
        if (kind == 2) {
            world.SetWallBy(-std::chrono::hours(1));
            return what + "; she wakes it, and her wall clock is set back an hour";
        }
        if (!paused)
            return what + "; she wakes it";
        ++tally.pauses;
        if (kind == 3) {
            world.SetWallBy(std::chrono::seconds(3));
            return what + "; it resumes, its wall clock slewed by 3 s";
        }
        world.SetWallBy(length);
        return what + "; it resumes, its wall clock set right";
    }

    // anna renames the document in Open Document From Server: the server
    // lists it under the new name, and the window follows.
    std::string RenamesOnServer() {
        if (networkDown)
            return "anna cannot rename the document on the server: the network is gone";
        const std::string name = "Apollo " + std::to_string(step) + "." + std::to_string(++named);
        service.Rename(key, name);
        app->ServerDocumentRenamed(id, Utf8ToWide(name));
        documentNames.insert(name);
        return "anna renames the document on the server to '" + name + "'";
    }

    // A rename as a step of its own: where an upload awaited its outcome, the
    // window goes on awaiting it (anna then leaves it alone); where she had
    // answered the watcher's question, it is not asked again.
    std::string RenameStep() {
        const bool awaited = WatcherMustAsk();
        std::string what = RenamesOnServer();
        if (awaited)
            what += "; " + WaitsForRechecks();
        else if (lastCancelled)
            what += "; " + WatcherPasses();
        return what;
    }

    // anna saves the document on the server as a copy under a new name; the
    // upload meets a fate of its own: stored, its reply lost, a gateway's
    // 504 never forwarded, or forwarded and answered with a page, the
    // service storing it a moment later, after two of the watcher's
    // rechecks, or never. Once no store of it can come, the server having
    // answered throughout, a copy the service holds is the window's
    // document (or the window told her where it is); else the window is
    // what it was. The sequence goes on with whichever it is.
    std::string SavesOnServerAs() {
        {
            std::lock_guard lock(uploadMutex);
            if (networkDown || held)
                return "anna does not save a copy now";
        }
        static constexpr CopyFate kFates[] = {CopyFate::Stored, CopyFate::ReplyLost, CopyFate::NeverForwarded,
                                              CopyFate::PageAfterForwarding, CopyFate::PageAfterForwarding};
        static constexpr LateStore kWhen[] = {LateStore::Soon, LateStore::AfterRechecks, LateStore::Never};
        const CopyFate fate = kFates[Below(static_cast<int>(std::size(kFates)))];
        const LateStore when = kWhen[Below(static_cast<int>(std::size(kWhen)))];
        const std::string name = "Apollo copy " + std::to_string(step) + "." + std::to_string(++named);
        std::string what = "anna saves the document on the server as '" + name + "'; its upload " +
                           CopyFateText(fate) +
                           (fate == CopyFate::PageAfterForwarding ? ", " + LateStoreText(when) : "");
        SCOPED_TRACE(what);
        const size_t prompts = scripted->shown.size();
        Doc()->chooseServerName = [name] { return std::optional<std::u16string>(Utf8ToWide(name)); };
        {
            std::lock_guard lock(uploadMutex);
            copyFate = fate;
            copy = {};
        }
        Command(cmd::SaveOnServerAs)->trigger();
        Idle();
        SentCopy sent;
        {
            std::lock_guard lock(uploadMutex);
            copyFate = CopyFate::Stored;
            sent = std::exchange(copy, {});
        }
        if (sent.key.empty()) {
            Doc()->chooseServerName = nullptr;
            return what + ": nothing sent";
        }
        if (sent.held && when != LateStore::Never) {
            if (when == LateStore::AfterRechecks)
                QTest::qWait(static_cast<int>(2 * kRecheck.count()));
            service.Handle(*sent.held);
        }
        // No store of it can come any more.
        world.SkipTo(sent.answered + kServiceSave + kStoreMargin + world.LagSince(sent.answered));
        if (service.Latest(sent.key) == 0) {
            QTest::qWait(static_cast<int>(2 * kRecheck.count()));
            Idle();
            EXPECT_NE(Doc(), nullptr) << "no copy was stored, yet the window is no longer the document";
            if (Doc())
                Doc()->chooseServerName = nullptr;
            return what;
        }
        KestrelmondeDoc* copied = nullptr;
        const bool became =
            QTest::qWaitFor([&] { return (copied = OpenDocOfKey(sent.key)) != nullptr; }, kWithinSecondsMs);
        const bool told = ToldWhereTheCopyIs(name, prompts);
        EXPECT_TRUE(became || told)
            << "the service holds the copy '" << name
            << "', yet the window did not become it within seconds, nor told where it "
               "is, though the server answered throughout";
        if (!became) {
            if (Doc())
                Doc()->chooseServerName = nullptr;
            return what + "; the window tells where the copy is";
        }
        copied->chooseServerName = nullptr;
        GoOnWithCopy(*copied, name);
        return what + "; the window is the copy now";
    }

    bool ToldWhereTheCopyIs(const std::string& name, size_t from) const {
        const std::u16string told = u"The server has stored the document as '" + Utf8ToWide(name) + u"'";
        for (size_t n = from; n < scripted->shown.size(); ++n)
            if (scripted->shown[n].text.rfind(told, 0) == 0 &&
                scripted->shown[n].text.find(u"Recent Documents") != std::u16string::npos)
                return true;
        return false;
    }

    // The window became the copy: the sequence goes on with it, as a
    // document of its own with nothing unknown.
    void GoOnWithCopy(KestrelmondeDoc& copied, const std::string& name) {
        id = copied.GetProject().id;
        {
            std::lock_guard lock(keyMutex);
            key = GuidToString(id);
        }
        {
            std::lock_guard lock(uploadMutex);
            uploads.clear();
            held.reset();
        }
        takenIn = {copied.GetProject().serverTimestamp};
        windowAt = learnedAt = copied.GetProject().serverTimestamp;
        unknown.clear();
        knewBefore.clear();
        unheardAfterSettle = -1;
        // Its objects carry the GUIDs of the copy.
        annaAdded.clear();
        annaRenamed.clear();
        earlierNames.clear();
        annaValues.clear();
        addedSinceKnown = false;
        documentNames = {name};
        watcherAsked.erase("Apollo");
        ++tally.copies;
    }

    KestrelmondeDoc* OpenDocOfKey(const std::string& document) {
        for (ShellDocument* open : app->Documents().Documents()) {
            auto* doc = dynamic_cast<KestrelmondeDoc*>(open);
            if (doc && doc->GetStorageKind() == StorageServer &&
                GuidToString(doc->GetProject().id) == document)
                return doc;
        }
        return nullptr;
    }

    HttpResponse AnswerCopy(const HttpRequest& request, const std::string& document) {
        CopyFate fate = CopyFate::Stored;
        {
            std::lock_guard lock(uploadMutex);
            fate = std::exchange(copyFate, CopyFate::Stored);
            copy.key = document;
        }
        HttpResponse response;
        if (fate == CopyFate::NeverForwarded) {
            response = Page(504);
        } else if (fate == CopyFate::PageAfterForwarding) {
            response = Page(503);
            std::lock_guard lock(uploadMutex);
            copy.held = request;
        } else {
            response = service.Handle(request);
            response.drop = fate == CopyFate::ReplyLost;
        }
        std::lock_guard lock(uploadMutex);
        copy.answered = world.Now();
        return response;
    }

    // ---- Zeus, the second document ----

    HttpResponse AnswerZeus(const HttpRequest& request) {
        Outcome met = Outcome::Stored;
        {
            std::lock_guard lock(uploadMutex);
            met = std::exchange(zeusArmed, Outcome::Stored);
        }
        HttpResponse response;
        switch (met) {
            case Outcome::GatewayTimeout: return Page(504);
            case Outcome::RefusedInFront: return Page(413);
            case Outcome::PageAfterForwarding:
                service.Handle(request);
                NoteStores(zeusKey);
                return Page(503);
            default:
                response = service.Handle(request);
                NoteStores(zeusKey);
                response.drop = met == Outcome::ReplyLost;
                return response;
        }
    }

    // anna adds an iteration to Zeus and saves it through the ribbon; the
    // upload meets a fate of its own.
    std::string ZeusSaves(std::optional<Outcome> given = std::nullopt) {
        KestrelmondeDoc* zeus = OpenDoc(zeusId);
        if (!zeus)
            return "anna saves Zeus: it is not open";
        static constexpr Outcome kFates[] = {Outcome::Stored,         Outcome::ReplyLost,
                                             Outcome::ReplyLost,      Outcome::GatewayTimeout,
                                             Outcome::RefusedInFront, Outcome::PageAfterForwarding};
        const Outcome fate = given ? *given : kFates[Below(static_cast<int>(std::size(kFates)))];
        const std::string name = Name("Z");
        {
            Project& project = zeus->GetProject();
            StructureChange change(*zeus, project);
            const IterationPtr iteration = project.AddIteration(name);
            change.Added(*iteration, iteration->id);
        }
        zeus->SetModifiedFlag(true);
        ArmMergeAnswer();
        {
            std::lock_guard lock(uploadMutex);
            zeusArmed = fate;
        }
        app->Documents().ActivateDocument(zeus);
        if (Command(cmd::FileSave)->isEnabled())
            Command(cmd::FileSave)->trigger();
        Idle();
        {
            std::lock_guard lock(uploadMutex);
            zeusArmed = Outcome::Stored;
        }
        ActivateApollo();
        return "anna adds the iteration '" + name + "' to Zeus and saves it; the upload " + OutcomeText(fate);
    }

    std::string BertStoresZeus() {
        const ProjectServiceFake::Revision latest = service.History(zeusKey).back();
        const KestrelmondeDoc* zeus = OpenDoc(zeusId);
        if (latest.author == "anna" && (!zeus || zeus->GetProject().serverTimestamp != latest.revision))
            WaitOutQuickestStore(zeusKey, latest.revision);
        const std::string name = Name("ZB-");
        ServerWindowTest::BertChanges(zeusId, [&](Project& project) {
            Iteration& iteration = *project.iterations.at(0);
            iteration.name = name;
            RaiseToModified(iteration.syncStatus);
        });
        std::string what = "bert renames Zeus's iteration to '" + name + "' and stores";
        // The watcher's question about Zeus while an upload of Apollo awaits
        // its outcome, read for a while: the watcher goes on asking about
        // Apollo under it.
        if (WatcherMustAsk() && Below(2) == 0)
            what += "; " + WatcherPasses(Below(2) == 0);
        return what;
    }

    // The revision the server holds of each document.
    std::map<std::string, int64_t> ServerRevisions() {
        return {{"Apollo", service.History(key).back().revision},
                {"Zeus", service.History(zeusKey).back().revision}};
    }

    // What every step's texts must keep: none names anna, and a question of
    // the watcher's that anna answered comes again only once that
    // document's revision has moved.
    void CheckTextsOfStep(size_t from, const std::map<std::string, int64_t>& atStart) {
        const std::map<std::string, int64_t> now = ServerRevisions();
        for (size_t n = from; n < scripted->shown.size(); ++n) {
            const std::u16string& text = scripted->shown[n].text;
            EXPECT_EQ(text.find(u"'anna'"), std::u16string::npos)
                << "a text names anna: " << scripted->Text(n);
            EXPECT_EQ(text.find(u"user ''"), std::u16string::npos)
                << "a text names an empty user: " << scripted->Text(n);
            if (text.rfind(kWatcherQuestion, 0) != 0)
                continue;
            const std::u16string prefix = kWatcherQuestion;
            const size_t end = text.find(u'\'', prefix.size());
            const std::string shown = WideToUtf8(text.substr(prefix.size(), end - prefix.size()));
            // Under any name the server gave the document.
            const std::string name = documentNames.contains(shown) ? "Apollo" : shown;
            const auto revision = now.find(name);
            if (revision == now.end())
                continue;
            // The question may be about the revision before one stored during
            // the step.
            if (atStart.at(name) != revision->second) {
                watcherAsked.erase(name);
                continue;
            }
            ++tally.watcherQuestions;
            const auto earlier = watcherAsked.find(name);
            EXPECT_FALSE(earlier != watcherAsked.end() && earlier->second == revision->second)
                << "the watcher asked about '" << name << "' again, although its revision r"
                << revision->second << " did not move since anna answered: " << scripted->Text(n);
            watcherAsked[name] = revision->second;
        }
    }

    std::string RandomStep() {
        struct Weighted {
            int weight;
            std::function<std::string()> step;
        };
        const std::vector<Weighted> steps = {
            // Fewer additions than other edits: an upload that first sent
            // no object leaves the bases before it possible.
            {5, [&] { return AnnaAdds(); }},
            {8, [&] { return AnnaRenames(); }},
            {14, [&] { return AnnaSetsValue(); }},
            {4, [&] { return AnnaDeletes(); }},
            {3, [&] { return AnnaMoves(); }},
            {7, [&] { return AnnaUndoes(false); }},
            {3, [&] { return AnnaUndoes(true); }},
            {16, [&] { return Save(); }},
            // bert works more while anna's network is gone: he often
            // builds on an upload of hers that her window has not settled.
            {networkDown ? 30 : 9, [&] { return Bert(); }},
            {5, [&] { return WatcherPasses(); }},
            {2, [&] { return WaitsForRechecks(); }},
            {3, [&] { return ZeusSaves(); }},
            {2, [&] { return BertStoresZeus(); }},
            {2, [&] { return AnnaSleeps(); }},
            {1, [&] { return RenameStep(); }},
            {1, [&] { return SavesOnServerAs(); }},
        };
        int total = 0;
        for (const Weighted& s : steps)
            total += s.weight;
        int n = Below(total);
        for (const Weighted& s : steps) {
            if (n < s.weight)
                return s.step();
            n -= s.weight;
        }
        return {};
    }

    // The network comes back after the steps it was gone for.
    void StepPasses() {
        if (downSteps > 0 && --downSteps == 0)
            networkDown = false;
    }

    WorldClock world;
    WorldRecord record;
    // bert's client is at work in this process.
    std::atomic<bool> bertAtWork{false};
    // The window's thread is held: a box stands, or it is busy.
    std::atomic<bool> windowHeld{false};
    // The answers the watcher heard while the window was held, by document
    // and revision, that its thread may not have taken yet.
    std::mutex answerMutex;
    std::vector<std::pair<std::string, int64_t>> untaken;
    // Held while a colleague stores on the server's thread.
    std::mutex colleagueMutex;
    Guid id;
    std::string key;
    mutable std::mutex keyMutex;
    Guid zeusId;
    std::string zeusKey;
    std::mt19937 random;
    std::atomic<int> step{0};  // read by the server's thread as an upload is held
    int named = 0;
    std::set<int64_t> takenIn;
    // What the window knew before the uploads whose outcome it does not
    // know: everything its settled or superseded uploads sent or named.
    std::set<Guid> knewBefore;
    std::vector<Unknown> unknown;
    std::mutex uploadMutex;
    std::vector<Upload> uploads;                   // this save's
    std::optional<std::pair<Outcome, int>> armed;  // the fault and the uploads it lets pass first
    std::optional<std::pair<AuthorQuestion, int>> armedQuestion;  // and the questions it lets pass first
    std::atomic<bool> networkDown{false};
    int downSteps = 0;  // until the network comes back
    std::atomic<int> colleagueStores{0};
    bool trueBaseUnknown = false;  // of the last judgement
    bool narrowedToKnown = false;
    bool readOwnStore = false;
    size_t basesLeft = 0;
    Tally tally;
    bool lastCancelled = false;  // the last merge question
    int saves = 0;
    bool addedSinceKnown = false;
    std::map<Guid, std::vector<std::string>> earlierNames;
    std::vector<Guid> annaRenamed;
    std::vector<Guid> annaAdded;
    std::vector<EarlierValue> annaValues;
    // The page and the late store that meet a forwarded upload.
    int pageStatus = 503;
    LateStore lateStore = LateStore::Never;
    std::optional<HeldStore> held;
    // A store of hers that came after the window settled its upload, until
    // the window meets it.
    std::atomic<int64_t> unheardAfterSettle{-1};
    // When the last of anna's saves of Apollo ended.
    WorldClock::time_point lastUnknownEnded{};
    // The standing answer to a merge question.
    bool standingReload = false;
    // The window's settings name no server.
    bool noServer = false;
    // What meets the boxes of a step, and what it met.
    bool convertAtSecondAsk = false;
    bool readsSlowly = false;
    std::string boxes;
    // The revision the window stood on when last seen: a colleague need not
    // wait on a store of hers it has taken in.
    std::atomic<int64_t> windowAt{0};
    // The revision the window stood on when the run last noted what it took
    // in and what it sent (Learn).
    int64_t learnedAt = 0;
    // Every name the document had on the server.
    std::set<std::string> documentNames{"Apollo"};
    CopyFate copyFate = CopyFate::Stored;
    SentCopy copy;
    Outcome zeusArmed = Outcome::Stored;
    // The server's revision of each document when the watcher last asked
    // about it.
    std::map<std::string, int64_t> watcherAsked;
};

TEST_P(SaveSequenceWindowTest, EverySaveKeepsTheTrueMerge) {
    unsigned seed = std::random_device{}();
    if (const char* fixed = std::getenv("KM_SAVE_SEQUENCE_SEED"))
        seed = static_cast<unsigned>(std::strtoul(fixed, nullptr, 10));
    std::cout << "[ save sequence ] seed " << seed << " (KM_SAVE_SEQUENCE_SEED replays it)" << std::endl;
    SCOPED_TRACE("seed " + std::to_string(seed) +
                 " (replay with KM_SAVE_SEQUENCE_SEED=" + std::to_string(seed) + ")");
    scripted->AnswerAlways(kConversionQuestion, PromptAnswer::No);
    scripted->AnswerAlways(kFormLossQuestion, PromptAnswer::Yes);
    scripted->AnswerAlways(kDeleteQuestion, PromptAnswer::Yes);
    scripted->AnswerAlways(kWatcherQuestion, PromptAnswer::Yes);
    scripted->onShow = [this](size_t n) { OnBox(n); };
    // Where the network goes between the watcher's recheck and the window's
    // handling of it, the window cannot load the server's copy and offers
    // the server settings: anna closes them.
    QTimer settingsCloser;
    settingsCloser.setInterval(5);
    QObject::connect(&settingsCloser, &QTimer::timeout, [] {
        if (auto* settings = qobject_cast<OptionsDlg*>(QApplication::activeModalWidget()))
            settings->reject();
    });
    settingsCloser.start();
    service.KeepHistory(true);
    StoreShared(GetParam().oldForm);
    StoreZeus();
    ASSERT_NO_FATAL_FAILURE(OpenAnnasWindow());

    const std::set<int> only = OnlySteps();
    const int steps = StepsPerRun();
    std::string log;
    for (step = 0; step < steps && !HasFailure(); ++step) {
        if (!only.empty() && !only.contains(step))
            continue;
        std::seed_seq stepSeed{seed, static_cast<unsigned>(step)};
        random.seed(stepSeed);
        log += "\n  " + std::to_string(step) + ": ";
        SCOPED_TRACE("steps so far:" + log + "...");
        const size_t prompts = scripted->shown.size();
        const std::map<std::string, int64_t> atStart = ServerRevisions();
        ActivateApollo();
        log += LateStoreComes();
        // The watcher's question about Zeus, met while the late store
        // came, leaves Zeus's window active.
        ActivateApollo();
        const bool awaited = app->Watched().AnyAwaitingOutcome();
        log += RandomStep();
        // The watcher's rechecks may have raised its flag: what the window
        // does then is judged as a watcher pass is.
        if (awaited || app->Watched().AnyAwaitingOutcome()) {
            std::string background;
            JudgedWait(0, {}, background);
            log += background;
        } else {
            // A flag raised before: what the window took in is still known.
            Situation quiet;
            quiet.known = Doc()->GetProject().serverTimestamp;
            Idle();
            Learn(quiet, "");
        }
        CheckTextsOfStep(prompts, atStart);
        // A failure's trace was made as the step began.
        if (HasFailure())
            std::cout << "[ save sequence ] the failing step, " << log.substr(log.rfind("\n  ") + 3)
                      << std::endl;
        StepPasses();
    }
    std::cout
        << "[ save sequence ] " << tally.judged << " situations judged, " << tally.severalBases
        << " with two bases or more left; the true base an upload of unknown outcome "
        << tally.trueBaseUnknown << " times; the bases disagree on a value " << tally.valueDisagreement
        << " times (" << tally.otherValueDisagreement
        << " on one other than a name); a silent merge against the oldest base left would fail "
        << tally.oldestPickFails << " times, against the newest " << tally.newestPickFails << " times; "
        << tally.questions << " merge questions, " << tally.reloads << " answered OK; "
        << tally.watcherQuestions << " questions of the watcher; " << tally.lateStores
        << " late stores; the window awaited to take in a store of hers " << tally.ownStoresAwaited
        << " times, to settle an upload " << tally.settlesAwaited << " times; " << tally.knownOnly
        << " judgements met a colleague's revision too soon after the window heard its own for an upload, "
        << tally.ownStoresRead << " one built on a store of hers the watcher had heard and read; "
        << tally.sleeps << " sleeps (" << tally.pauses << " of them pauses); " << tally.copies
        << " copies the window became" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Forms, SaveSequenceWindowTest,
                         ::testing::Values(ServerForm{"CurrentForm", false}, ServerForm{"OlderForm", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace km::test
