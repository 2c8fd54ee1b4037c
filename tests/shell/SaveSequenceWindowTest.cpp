// A seeded sequence of saves of a shared server document, in the real
// window, in either of the server's forms. anna works through the window's
// own commands: the tree adds, deletes and moves iterations, stories and
// tasks, names are changed as a page applies them (and taken back to an
// earlier value), Undo and Redo, and Save through the ribbon, each save
// meeting a random fate (stored; stored with its reply lost; never
// forwarded, a gateway's 504; a proxy's 503; no server reached; the
// service's fault). bert works through a client of his own on the latest
// revision (adds, renames what anna changed or something else, deletes
// what anna added or something else, or makes anna's renames his own) and
// stores, sometimes twice; the
// watcher passes at random points. The test service keeps every revision
// with the revision it was made against and its author, so the test knows
// the true history. After each of anna's saves and each watcher pass: no
// text names anna; without a merge question, the server and the window
// hold the three-way merge against the true base (the newest revision that
// anna's window sent or took in and that the server's revision descends
// from), except for objects kept where the bases the window could not tell
// apart disagree on them (SaveHistoryOracle.h); a question comes only where
// the true merge conflicts or those bases disagree on a value.
//
// A failure names the run's seed and the steps up to it; KM_SAVE_SEQUENCE_SEED
// replays that run, KM_SAVE_SEQUENCE_STEPS sets another length than its
// default, and KM_SAVE_SEQUENCE_ONLY (step numbers, comma-separated) runs
// only those steps of the run, each as it would have drawn, to narrow a
// failure down.
#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>

#include "SaveHistoryOracle.h"
#include "ServerWindowFixture.h"
#include "model/Story.h"
#include "model/Task.h"
#include "shell/application/ServerWatcher.h"
#include "shell/document/ServerProjectLoad.h"
#include "shell/document/StructureChange.h"
#include "support/FullProject.h"

namespace km::test {
namespace {

constexpr int kStepsPerRun = 400;

constexpr const char16_t* kConversionQuestion = u"This project is currently stored using";
constexpr const char16_t* kFormLossQuestion = u"The project is stored on the server in the older binary form";
constexpr const char16_t* kDeleteQuestion = u"Do you really want to delete";
constexpr const char16_t* kMergeImpossible = u"Automatic merge of local and server changes";
constexpr const char16_t* kWatcherQuestion = u"Document '";
constexpr const char* kProxyPage = "<html><body><h1>503 Service Unavailable</h1></body></html>";
constexpr const char* kGatewayPage =
    "<html><body><h1>Gateway</h1>The upstream server did not answer.</body></html>";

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
enum class Outcome { Stored, ReplyLost, GatewayTimeout, ProxyUnavailable, NoServer, ServiceFault };

std::string OutcomeText(Outcome outcome) {
    switch (outcome) {
        case Outcome::Stored: return "is stored";
        case Outcome::ReplyLost: return "is handled, its reply lost";
        case Outcome::GatewayTimeout: return "meets a gateway's 504";
        case Outcome::ProxyUnavailable: return "meets a proxy's 503";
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
    // The test runs the watcher's passes itself, so that a seed replays the
    // same run.
    ServerWatcherTiming WatcherTiming() const override {
        return {std::chrono::hours(24), std::chrono::milliseconds(10)};
    }

    // ---- anna's uploads: their fate, and what the window learned of it ----

    struct Upload {
        ProjectServiceFake::UploadRequest request;
        // A reply of the service's own came back (stored, a newer revision
        // or its fault): the window knows the outcome.
        bool told = false;
    };
    // One the window kept without learning its outcome.
    struct Unknown {
        ProjectServiceFake::UploadRequest request;
        std::string label;
    };

    HttpResponse Answer(const HttpRequest& request) override {
        if (request.Header("SOAPAction").find("/SaveProject") == std::string::npos)
            return ServerWindowTest::Answer(request);
        std::optional<ProjectServiceFake::UploadRequest> upload = service.ReadUpload(request);
        if (!upload || upload->login != "anna")
            return ServerWindowTest::Answer(request);
        Outcome met = Outcome::Stored;
        {
            std::lock_guard lock(uploadMutex);
            if (armed && armed->second-- == 0) {
                met = armed->first;
                armed.reset();
            }
        }
        HttpResponse response;
        if (met == Outcome::GatewayTimeout || met == Outcome::ProxyUnavailable) {
            response.status = met == Outcome::GatewayTimeout ? 504 : 503;
            response.reason = HttpReason(response.status);
            response.body = met == Outcome::GatewayTimeout ? kGatewayPage : kProxyPage;
        } else {
            if (met == Outcome::ServiceFault)
                service.FailUpload(1);
            response = service.Handle(request);
            response.drop = met == Outcome::ReplyLost;
        }
        std::lock_guard lock(uploadMutex);
        uploads.push_back(
            {std::move(*upload), !response.drop && response.status != 503 && response.status != 504});
        return response;
    }

    // ---- Setting up ----

    void OpenAnnasWindow() {
        ASSERT_TRUE(app->OpenServerDocument(id, u"Apollo"));
        ASSERT_NE(Doc(), nullptr);
        // The budget's rates unlocked, as a budget page does.
        EXPECT_TRUE(Doc()->GetProject().CheckPassword(kFullProjectBudgetPassword));
        Idle();
        unknown.clear();
        takenIn.insert(Doc()->GetProject().serverTimestamp);
    }

    void StoreShared(bool oldForm) {
        std::unique_ptr<Project> project = FullProject("Apollo", {"anna", "bert"});
        id = project->id;
        key = GuidToString(id);
        if (!oldForm) {
            service.StoreAs("bert", Form(*project));
            return;
        }
        service.StoreOldFormAs("bert", key, {"anna"}, [&](int64_t revision) {
            project->serverTimestamp = revision;
            std::vector<uint8_t> bytes;
            EXPECT_TRUE(WriteBinaryProject(*project, bytes));
            return bytes;
        });
    }

    KestrelmondeDoc* Doc() { return Active(); }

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

    std::string AnnaAdds() {
        const int what = Below(3);
        const NodeKind parentKind = what == 0 ? NodeProject : what == 1 ? NodeIteration : NodeStory;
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
        // The project keeps one iteration, where stories can go.
        if (Listing(NodeIteration).size() < 2)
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
        Options& options = *app->GetOptions();
        options.SetUserLogin("bert", false);
        options.SetUserPassword("secret2", false);
        std::string what;
        {
            KestrelmondeDoc bert;
            if (bert.OpenFromServer(id)) {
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
        const int what = Below(11);
        if (what < 3)
            return BertAdds(bert, objects);
        if (what == 10)
            return BertCopiesAnnasNames(bert, objects);
        if (what < 7) {
            // What anna changed (to her name, or to another), or anything.
            std::vector<Listed> annas = held(annaRenamed);
            std::vector<Listed> all = objects;
            all.push_back({NodeProject, project.id, "the project"});
            const bool hers = !annas.empty() && Below(2) == 0;
            const Listed object = hers ? Pick(annas) : Pick(all);
            std::string name = Name("B-r");
            if (hers && Below(2) == 0)
                if (const std::string* annasName = NameOf(Doc()->GetProject(), object.id))
                    name = *annasName;
            const std::string was = *NameOf(project, object.id);
            ApplyName(bert, object.kind, object.id, name);
            return "renames the " + KindText(object.kind) + " '" + was + "' to '" + name + "'" +
                   (hers ? " (anna changed it)" : "");
        }
        std::vector<Listed> annas = held(annaAdded);
        std::vector<Listed> all = objects;
        const auto lastIteration = [&](const Listed& o) {
            return o.kind == NodeIteration && project.iterations.size() < 2;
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

    std::string BertAdds(KestrelmondeDoc& bert, const std::vector<Listed>& objects) {
        Project& project = bert.GetProject();
        const std::string name = Name("B-");
        const int what = Below(3);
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
        // Null when the server holds nothing newer than the window knows.
        std::unique_ptr<MergeOracle> oracle;
        size_t prompts = 0;
    };

    static std::string RevisionLabel(const ProjectServiceFake::Revision& revision) {
        return "r" + std::to_string(revision.revision) + " by " + revision.author;
    }

    Situation Capture() {
        Situation now;
        const Project& project = Doc()->GetProject();
        now.local = std::make_unique<Project>();
        now.local->CopyFrom(project, ProjectCopyOptions{.withHistory = false, .taken = {}});
        now.known = project.serverTimestamp;
        now.prompts = scripted->shown.size();
        const std::vector<ProjectServiceFake::Revision> history = service.History(key);
        now.latest = history.back();
        if (now.latest.revision == now.known)
            return now;
        std::map<int64_t, const ProjectServiceFake::Revision*> byNumber;
        for (const auto& revision : history)
            byNumber[revision.revision] = &revision;

        // The true base: the newest revision on the server's line that
        // anna's window sent or took in.
        const ProjectServiceFake::Revision* truth = nullptr;
        for (auto at = byNumber.find(now.latest.revision); at != byNumber.end();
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
            return now;
        }
        std::vector<Guid> deletedNamed;
        const std::unique_ptr<Project> other = ReadCopy(now.latest.bytes, now.latest.v2, &deletedNamed);
        const std::unique_ptr<Project> trueBase = ReadCopy(truth->bytes, truth->v2);

        // The bases it cannot tell apart: the revision it knows, and each
        // upload since whose outcome it never learned, narrowed by what
        // the server's copy shows; a revision its own login stored
        // settles them.
        std::vector<std::unique_ptr<Project>> bases;
        std::vector<std::string> labels;
        bases.push_back(ReadCopy(knownRevision->second->bytes, knownRevision->second->v2));
        labels.push_back(RevisionLabel(*knownRevision->second) + ", which it knew");
        for (const Unknown& upload : unknown) {
            bases.push_back(ReadCopy(upload.request.bytes, upload.request.v2));
            labels.push_back(upload.label);
        }
        std::vector<PossibleBase> possible;
        if (now.latest.author == "anna") {
            possible.push_back({RevisionLabel(now.latest) + ", its own", trueBase.get()});
        } else {
            std::vector<const Project*> raw;
            for (const auto& base : bases)
                raw.push_back(base.get());
            for (size_t k : BasesLeft(raw, *other, deletedNamed))
                possible.push_back({labels[k], bases[k].get()});
        }
        now.oracle = std::make_unique<MergeOracle>(PossibleBase{RevisionLabel(*truth), trueBase.get()},
                                                   possible, *other, *now.local);
        EXPECT_TRUE(now.oracle->TrueBaseIsPossible())
            << "oracle: the true base " << RevisionLabel(*truth) << " is none of the bases left";
        return now;
    }

    // After a save or a watcher pass; true when a merge question came.
    bool Check(const Situation& before, bool save, bool uploadMetNoFault) {
        KestrelmondeDoc& doc = *Doc();
        bool asked = false;
        for (size_t n = before.prompts; n < scripted->shown.size(); ++n) {
            const std::u16string& text = scripted->shown[n].text;
            EXPECT_EQ(text.find(u"'anna'"), std::u16string::npos)
                << "a text names anna: " << scripted->Text(n);
            asked = asked || text.rfind(kMergeImpossible, 0) == 0;
        }
        const Shape window = ShapeOf(doc.GetProject());
        const int64_t now = doc.GetProject().serverTimestamp;
        std::vector<ProjectServiceFake::Revision> stored = service.History(key);
        std::erase_if(stored, [&](const auto& r) { return r.revision <= before.latest.revision; });
        const Shape local = ShapeOf(*before.local);
        if (asked) {
            EXPECT_NE(before.oracle, nullptr) << "a merge question, yet the server held nothing newer";
            if (before.oracle) {
                EXPECT_NE(before.oracle->WhyAQuestionMayCome(), "")
                    << "a merge question, yet the true merge against " << before.oracle->TrueBaseLabel()
                    << " and every base the window could not tell apart agree";
            }
            EXPECT_TRUE(stored.empty()) << "a revision stored, then a merge question";
            EXPECT_EQ(ShapeDifference(window, local), "")
                << "the window's project once the question was cancelled";
            return true;
        }
        if (!stored.empty()) {
            for (const auto& revision : stored)
                EXPECT_EQ(revision.author, "anna");
            EXPECT_EQ(ShapeDifference(ShapeOf(*ReadCopy(stored.back().bytes, stored.back().v2)), window), "")
                << "the server's new revision against the window's project";
        } else if (save && uploadMetNoFault) {
            ADD_FAILURE() << "a save that met no fault stored nothing and asked nothing";
        }
        if (!before.oracle) {
            EXPECT_EQ(ShapeDifference(window, local), "")
                << "the window's project, with nothing new on the server";
            return false;
        }
        if (now == before.known) {
            EXPECT_EQ(ShapeDifference(window, local), "")
                << "the window's project, the server's revision not taken in";
            EXPECT_TRUE(stored.empty()) << "stored without taking the server's revision in";
            return false;
        }
        EXPECT_TRUE(now == before.latest.revision || (!stored.empty() && now == stored.back().revision))
            << "the window went on from r" << now;
        EXPECT_EQ(before.oracle->Deviation(window), "") << "the window's project after the merge";
        return false;
    }

    // What the window now knows for certain, and what it sent without
    // learning its fate.
    void Learn(const Situation& before, const std::string& how) {
        const int64_t now = Doc()->GetProject().serverTimestamp;
        takenIn.insert(now);
        if (now != before.known)
            unknown.clear();
        std::lock_guard lock(uploadMutex);
        if (!uploads.empty() && !uploads.back().told && uploads.back().request.parent == now)
            unknown.push_back(
                {uploads.back().request, "anna's upload against r" + std::to_string(now) + " that " + how});
        uploads.clear();
    }

    // After a merge question, answered Cancel: anna gives her edits up
    // and opens the server's revision again.
    void StartAgain() {
        app->Documents().DiscardDocument(Doc());
        Idle();
        OpenAnnasWindow();
    }

    std::string Save() {
        const Situation before = Capture();
        const bool serverMoved = before.latest.revision != before.known;
        static constexpr Outcome kOutcomes[] = {
            Outcome::Stored,           Outcome::Stored,         Outcome::Stored,
            Outcome::ReplyLost,        Outcome::ReplyLost,      Outcome::ReplyLost,
            Outcome::GatewayTimeout,   Outcome::GatewayTimeout, Outcome::ProxyUnavailable,
            Outcome::ProxyUnavailable, Outcome::NoServer,       Outcome::ServiceFault};
        const Outcome outcome = kOutcomes[Below(static_cast<int>(std::size(kOutcomes)))];
        const int after = serverMoved && outcome != Outcome::NoServer && Below(2) == 0 ? 1 : 0;
        const bool convert = !before.latest.v2 && Below(8) == 0;
        std::string what = std::string("anna saves") + (convert ? ", converting," : "") + "; the upload " +
                           (after ? "after the merge " : "") + OutcomeText(outcome);
        SCOPED_TRACE(what);
        if (convert)
            scripted->AnswerAlways(kConversionQuestion, PromptAnswer::Yes);
        {
            std::lock_guard lock(uploadMutex);
            uploads.clear();
            if (outcome != Outcome::Stored && outcome != Outcome::NoServer)
                armed = {outcome, after};
        }
        if (outcome == Outcome::NoServer)
            app->GetOptions()->SetAttribute("WebServiceURL", "http://127.0.0.1:1/KestrelmondeWS.asmx");
        const bool enabled = Command(cmd::FileSave)->isEnabled();
        if (enabled)
            Command(cmd::FileSave)->trigger();
        else
            what += ": not enabled";
        Idle();
        app->GetOptions()->SetAttribute("WebServiceURL", server.Url());
        {
            std::lock_guard lock(uploadMutex);
            armed.reset();
        }
        scripted->AnswerAlways(kConversionQuestion, PromptAnswer::No);
        const bool asked = Check(before, true, enabled && outcome == Outcome::Stored);
        Learn(before, OutcomeText(outcome));
        if (asked) {
            what += "; a merge question, cancelled: anna gives her edits up and opens the document again";
            StartAgain();
        }
        return what;
    }

    std::string WatcherPasses() {
        const Situation before = Capture();
        std::stop_source stop;
        RunWatcherPass(stop.get_token(), app->Watched(), [this] { app->SetServerChangesFlag(); });
        Idle();
        std::string what = "the watcher passes";
        SCOPED_TRACE(what);
        const bool asked = Check(before, false, false);
        Learn(before, "");
        if (asked) {
            what += "; a merge question, cancelled: anna gives her edits up and opens the document again";
            StartAgain();
        }
        return what;
    }

    std::string RandomStep() {
        struct Weighted {
            int weight;
            std::function<std::string()> step;
        };
        const std::vector<Weighted> steps = {
            {11, [&] { return AnnaAdds(); }},       {10, [&] { return AnnaRenames(); }},
            {5, [&] { return AnnaDeletes(); }},     {4, [&] { return AnnaMoves(); }},
            {5, [&] { return AnnaUndoes(false); }}, {3, [&] { return AnnaUndoes(true); }},
            {14, [&] { return Save(); }},           {8, [&] { return Bert(); }},
            {5, [&] { return WatcherPasses(); }},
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

    Guid id;
    std::string key;
    std::mt19937 random;
    int step = 0;
    int named = 0;
    std::set<int64_t> takenIn;
    std::vector<Unknown> unknown;
    std::mutex uploadMutex;
    std::vector<Upload> uploads;                   // this save's
    std::optional<std::pair<Outcome, int>> armed;  // the fault and the uploads it lets pass first
    std::map<Guid, std::vector<std::string>> earlierNames;
    std::vector<Guid> annaRenamed;
    std::vector<Guid> annaAdded;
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
    scripted->AnswerAlways(kMergeImpossible, PromptAnswer::Cancel);
    scripted->AnswerAlways(kWatcherQuestion, PromptAnswer::Yes);
    service.KeepHistory(true);
    StoreShared(GetParam().oldForm);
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
        log += RandomStep();
        Idle();
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, SaveSequenceWindowTest,
                         ::testing::Values(ServerForm{"CurrentForm", false}, ServerForm{"OlderForm", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace km::test
