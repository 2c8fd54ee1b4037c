// The document's announcements: each kind of change is told once, by the
// signal of its kind, with the objects it concerns.
#include <QSignalSpy>

#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ProjectDocumentFixture.h"
#include "model/Iteration.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/UndoHistory.h"
#include "model/undo/UndoGuard.h"
#include "shell/common/CommandIds.h"

namespace km::test {
namespace {

using DocumentSignalsTest = ProjectDocumentTest;

// Each signal fires only on a real change: true, true, false gives two ModifiedChanged signals
// (true, then false), and the same path set twice gives one FilePathChanged.
TEST_F(DocumentSignalsTest, ModifiedAndPathAreToldOncePerChange) {
    OpenDocument d = MakeSample();
    QSignalSpy modified(d.doc.get(), &KestrelmondeDoc::ModifiedChanged);
    QSignalSpy path(d.doc.get(), &KestrelmondeDoc::FilePathChanged);
    d.doc->SetModifiedFlag(true);
    d.doc->SetModifiedFlag(true);
    d.doc->SetModifiedFlag(false);
    ASSERT_EQ(modified.count(), 2);
    EXPECT_TRUE(modified[0][0].toBool());
    EXPECT_FALSE(modified[1][0].toBool());
    d.doc->SetPathNameOnly(u"/tmp/a.kst");
    d.doc->SetPathNameOnly(u"/tmp/a.kst");
    ASSERT_EQ(path.count(), 1);
    EXPECT_EQ(path[0][0].toString(), "/tmp/a.kst");
}

// Adding a task under story {0,0} reports the story and the new task, which is the last in its
// list. The removal reports the parent and the child's Guid, because the child object is gone by
// then.
TEST_F(DocumentSignalsTest, TreeCommandsTellTheParentOfTheChildAddedOrRemoved) {
    OpenDocument d = MakeSample();
    TreeView& tree = d.Tree();
    Story& login = *d.Model().iterations[0]->stories[0];
    QSignalSpy added(d.doc.get(), &KestrelmondeDoc::ChildAdded);
    QSignalSpy removed(d.doc.get(), &KestrelmondeDoc::ChildRemoved);
    tree.SelectNode(Node(tree, {0, 0}));
    tree.OnCommand(treecmd::AddTask);
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added[0][0].value<ModelObject*>(), static_cast<ModelObject*>(&login));
    EXPECT_EQ(added[0][1].value<ModelObject*>(), static_cast<ModelObject*>(login.tasks.back().get()));

    // The id is read before the delete, since afterwards tasks.back() is another task or nothing.
    const Guid task = login.tasks.back()->id;
    prompt.Answer(PromptAnswer::Yes);
    tree.DeleteSelectedNode(true);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][0].value<ModelObject*>(), static_cast<ModelObject*>(&login));
    EXPECT_EQ(removed[0][1].value<Guid>(), task);
}

// Copying task {0,0,0} and pasting onto story {0,0} adds one task. It is told as a single
// ObjectChanged of the story, records one undo step and marks the document modified; undoing it
// restores the task count.
TEST_F(DocumentSignalsTest, PasteIsOneUndoableChangeOfTheTargetTold) {
    OpenDocument d = MakeSample();
    TreeView& tree = d.Tree();
    Story& login = *d.Model().iterations[0]->stories[0];
    const size_t tasks = login.tasks.size();
    const size_t steps = d.Model().undoHistory->undoStack.size();
    QSignalSpy changed(d.doc.get(), &KestrelmondeDoc::ObjectChanged);
    tree.SelectNode(Node(tree, {0, 0, 0}));
    tree.OnCommand(treecmd::Copy);
    tree.SelectNode(Node(tree, {0, 0}));
    tree.OnCommand(treecmd::Paste);
    ASSERT_EQ(login.tasks.size(), tasks + 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<ModelObject*>(), static_cast<ModelObject*>(&login));
    EXPECT_EQ(d.Model().undoHistory->undoStack.size(), steps + 1);
    EXPECT_TRUE(d.doc->IsModified());
    ASSERT_TRUE(d.doc->UndoRedo(false));
    EXPECT_EQ(d.Model().iterations[0]->stories[0]->tasks.size(), tasks);
}

// SheetsShown counts how often the tree made the shown sheet. A paste makes it once more, while
// ApplyChange on the iteration shown at node {0} leaves the count unchanged, even with an empty
// edit.
TEST_F(DocumentSignalsTest, TheShownSheetIsMadeAgainForATreeChangeButNotForAnApply) {
    OpenDocument d = MakeSample();
    TreeView& tree = d.Tree();
    tree.SelectNode(Node(tree, {0, 0, 0}));
    tree.OnCommand(treecmd::Copy);
    tree.SelectNode(Node(tree, {0, 0}));
    const unsigned shown = tree.SheetsShown();
    tree.OnCommand(treecmd::Paste);
    EXPECT_EQ(tree.SheetsShown(), shown + 1);

    // The sheet that applies stays.
    tree.SelectNode(Node(tree, {0}));
    const unsigned before = tree.SheetsShown();
    d.doc->ApplyChange(*d.Model().iterations[0], 0, [] {});
    EXPECT_EQ(tree.SheetsShown(), before);
}

// The history only refuses a step whose object changed since; the
// document tells the user, once. The change made outside a step is this
// test's own doing, so the tests' guard against such changes stands aside.
TEST_F(DocumentSignalsTest, ARefusedUndoOrRedoIsToldToTheUser) {
    // Switches the guard's report off and puts back the earlier report when the scope ends,
    // including after an early return from a failed assertion.
    struct GuardAside {
        UndoGuardReport before = SetUndoGuardReport(nullptr);
        ~GuardAside() { SetUndoGuardReport(std::move(before)); }
    } guardAside;
    // For undo, the recorded step is followed by a change outside any step. For redo, the step is
    // first undone and then the outside change is made. In both cases the refused request warns
    // once and leaves both stacks empty.
    for (bool redo : {false, true}) {
        SCOPED_TRACE(redo ? "redo" : "undo");
        OpenDocument d = MakeSample();
        Task& task = *d.Model().iterations[0]->stories[0]->tasks[0];
        d.doc->ApplyChange(task, 0, [&] { task.estimation += 1.0f; });
        if (redo) {
            ASSERT_TRUE(d.doc->UndoRedo(false));
        }
        task.estimation += 5.0f;  // a change that recorded no step
        const size_t before = prompt.shown.size();
        EXPECT_FALSE(d.doc->UndoRedo(redo));
        ASSERT_EQ(prompt.shown.size(), before + 1);
        EXPECT_EQ(prompt.shown.back().icon, PromptIcon::Warning);
        EXPECT_NE(prompt.Text(before).find(redo ? "cannot be redone" : "cannot be undone"),
                  std::string::npos);
        EXPECT_TRUE(d.Model().undoHistory->undoStack.empty());
        EXPECT_TRUE(d.Model().undoHistory->redoStack.empty());
    }
}

// The casts are tried from the narrowest kind to the widest. Any other object, or null (a
// dynamic_cast of null gives null), is named "?".
std::string NameOf(const ModelObject* object) {
    if (const auto* task = dynamic_cast<const Task*>(object))
        return "task " + task->name;
    if (const auto* story = dynamic_cast<const Story*>(object))
        return "story " + story->name;
    if (const auto* iteration = dynamic_cast<const Iteration*>(object))
        return "iteration " + iteration->name;
    if (const auto* project = dynamic_cast<const Project*>(object))
        return "project " + project->name;
    return "?";
}

// What the document tells, in order, each object by its name; a removed
// child by the name it had when the recording started.
class Announcements {
public:
    // Task names are stored by id when the object is built, because ChildRemoved carries only a
    // Guid. An id that is not in the map, such as a removed story, reads as an empty name, since
    // operator[] inserts one.
    explicit Announcements(KestrelmondeDoc& doc) {
        Project& project = doc.GetProject();
        for (auto& iteration : project.iterations) {
            for (auto& story : iteration->stories) {
                for (auto& task : story->tasks)
                    names_[task->id] = NameOf(task.get());
            }
        }
        // Because context_ is the receiver, destroying the Announcements object drops every
        // connection, so no lambda runs with a freed this.
        QObject::connect(
            &doc, &KestrelmondeDoc::ObjectChanged, &context_, [this](ModelObject* object, int page) {
                told_.push_back("changed " + NameOf(object) + " on page " + std::to_string(page));
            });
        QObject::connect(&doc, &KestrelmondeDoc::ChildAdded, &context_,
                         [this](ModelObject* parent, ModelObject* child) {
                             told_.push_back("added " + NameOf(child) + " to " + NameOf(parent));
                         });
        QObject::connect(&doc, &KestrelmondeDoc::ChildRemoved, &context_,
                         [this](ModelObject* parent, const Guid& child) {
                             told_.push_back("removed " + names_[child] + " from " + NameOf(parent));
                         });
    }
    // Take returns the list and empties it, so each phase compares only what it caused.
    std::vector<std::string> Take() { return std::exchange(told_, {}); }

private:
    QObject context_;
    std::unordered_map<Guid, std::string, GuidHash> names_;
    std::vector<std::string> told_;
};

// Every node shows the object at its place in the model, and nothing else.
template <typename Children>
void ExpectNodesShow(const TreeView& tree, const QTreeWidgetItem* node, const Children& children) {
    // The node must have exactly as many children as the model list. Each child node must map,
    // through ObjectOf, to the object at the same index, and its text must contain that object's
    // name.
    ASSERT_EQ(node->childCount(), static_cast<int>(children.size())) << node->text(0).toStdString();
    for (size_t i = 0; i < children.size(); ++i) {
        const QTreeWidgetItem* child = node->child(static_cast<int>(i));
        ASSERT_EQ(TreeView::ObjectOf(child), children[i].get()) << child->text(0).toStdString();
        EXPECT_NE(child->text(0).toStdString().find(children[i]->name), std::string::npos)
            << NameOf(children[i].get());
        // The requires checks are made at compile time: iterations recurse into their stories and
        // stories into their tasks. Tasks have neither member, so the recursion stops there.
        if constexpr (requires { children[i]->stories; })
            ExpectNodesShow(tree, child, children[i]->stories);
        else if constexpr (requires { children[i]->tasks; })
            ExpectNodesShow(tree, child, children[i]->tasks);
    }
}

// An undo is told as the edit it takes back (an addition for a removal),
// and a redo as the edit itself, with the same objects and pages; the tree
// follows the announcements alone.
TEST_F(DocumentSignalsTest, AnUndoIsToldAsTheEditItTakesBackAndARedoAsTheEdit) {
    // The announcements of a redo are expected to equal those of the edit, so each case lists only
    // the edit's and the undo's.
    struct Case {
        const char* name;
        std::function<void(OpenDocument&, TreeView&)> edit;
        std::vector<std::string> toldByEdit;
        std::vector<std::string> toldByUndo;
    };
    // A delete is undone as an addition with the same parent. A paste is told both ways as a
    // change of the target story on page 0.
    const std::vector<Case> cases = {
        {"an apply of a task",
         [](OpenDocument& d, TreeView&) {
             Task& check = *d.Model().iterations[0]->stories[0]->tasks[1];
             d.doc->ApplyChange(check, 1, [&] { check.name = "Checked"; });
         },
         {"changed task Checked on page 1"},
         {"changed task Check on page 1"}},
        {"an apply of the project",
         [](OpenDocument& d, TreeView&) {
             d.doc->ApplyChange(d.Model(), 0, [&] { d.Model().name = "Gemini"; });
         },
         {"changed project Gemini on page 0"},
         {"changed project Apollo on page 0"}},
        {"a delete",
         [this](OpenDocument&, TreeView& tree) {
             tree.SelectNode(Node(tree, {0, 0, 2}));
             prompt.Answer(PromptAnswer::Yes);
             tree.DeleteSelectedNode(true);
         },
         {"removed task Docs from story Login"},
         {"added task Docs to story Login"}},
        {"a paste",
         [](OpenDocument&, TreeView& tree) {
             tree.SelectNode(Node(tree, {0, 0, 0}));
             tree.OnCommand(treecmd::Copy);
             tree.SelectNode(Node(tree, {0, 1, 0}));
             tree.OnCommand(treecmd::Paste);
         },
         {"changed story Logout on page 0"},
         {"changed story Logout on page 0"}},
    };
    // Each case starts from a fresh sample with its own recorder, and the tree is checked against
    // the model after both the undo and the redo.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenDocument d = MakeSample();
        TreeView& tree = d.Tree();
        Announcements told(*d.doc);
        c.edit(d, tree);
        EXPECT_EQ(told.Take(), c.toldByEdit);
        ASSERT_TRUE(d.doc->UndoRedo(false));
        EXPECT_EQ(told.Take(), c.toldByUndo);
        ExpectNodesShow(tree, tree.topLevelItem(0), d.Model().iterations);
        ASSERT_TRUE(d.doc->UndoRedo(true));
        EXPECT_EQ(told.Take(), c.toldByEdit);
        ExpectNodesShow(tree, tree.topLevelItem(0), d.Model().iterations);
    }
}

// A project step that moves children between parents: the tree drops the
// nodes of the objects that went and makes nodes for those that came,
// wherever they are below the step's object.
TEST_F(DocumentSignalsTest, TheTreeFollowsAProjectStepThatMovesChildren) {
    OpenDocument d = MakeSample();
    TreeView& tree = d.Tree();
    Project& project = d.Model();
    const std::string before = Outline(tree);
    // The step swaps the second story of the first iteration with the first story of the second,
    // and sets each moved story's owner to its new iteration.
    d.doc->ApplyChange(project, 0, [&] {
        Iteration& first = *project.iterations[0];
        Iteration& second = *project.iterations[1];
        std::swap(first.stories[1], second.stories[0]);
        first.stories[1]->owner = &first;
        second.stories[0]->owner = &second;
    });
    const std::string after = Outline(tree);
    EXPECT_NE(after, before);
    // Undo, redo, undo: the outline alternates before, after, before.
    for (bool redo : {false, true, false}) {
        ASSERT_TRUE(d.doc->UndoRedo(redo));
        ExpectNodesShow(tree, tree.topLevelItem(0), project.iterations);
        EXPECT_EQ(Outline(tree), redo ? after : before);
    }
}

// Steps of the whole project (a rename, which leaves the structure as it
// was, and moves of stories between iterations), the tree's own commands
// and undo and redo when the window allows them, in a seeded random order:
// after each, every node shows the object at its place, whether the tree
// walked the nodes below the project or found the project's structure as
// it last matched it.
TEST_F(DocumentSignalsTest, TheTreeShowsTheProjectAfterAnyMixOfProjectStepsTreeCommandsAndUndo) {
    OpenDocument d = MakeSample();
    TreeView& tree = d.Tree();
    Project& project = d.Model();
    UndoHistory& history = *project.undoHistory;
    // The fixed seed of 48 makes the 120 steps the same on every run. pick(count) gives 0 to count
    // - 1; for example, pick(6) chooses among the six kinds.
    std::mt19937 random(48);
    const auto pick = [&](size_t count) { return static_cast<int>(random() % count); };
    for (int step = 0; step < 120; ++step) {
        const int kind = pick(6);
        SCOPED_TRACE("step " + std::to_string(step) + ", kind " + std::to_string(kind));
        Iteration& from = *project.iterations[pick(project.iterations.size())];
        Iteration& to = *project.iterations[pick(project.iterations.size())];
        if (kind == 0) {
            d.doc->ApplyChange(project, 0, [&] { project.name = "Apollo " + std::to_string(step); });
            EXPECT_EQ(tree.topLevelItem(0)->text(0).toStdString(), project.name);
        } else if (kind == 1 && !from.stories.empty() && &from != &to) {
            d.doc->ApplyChange(project, 0, [&] {
                const auto at = from.stories.begin() + pick(from.stories.size());
                to.stories.push_back(*at);
                to.stories.back()->owner = &to;
                // The iterator stays valid after the push_back, because the story was added to the
                // other iteration's vector.
                from.stories.erase(at);
            });
        } else if ((kind == 2 || kind == 3) && !from.stories.empty()) {
            const int story = pick(from.stories.size());
            const size_t tasks = from.stories[story]->tasks.size();
            // The node path uses the iteration's place among the project node's children.
            const int iteration = tree.topLevelItem(0)->indexOfChild(tree.NodeOf(&from));
            // Kind 3 meeting a story without tasks falls back to adding one.
            if (kind == 2 || tasks == 0) {
                // A task added is named and applied, or taken away unapplied,
                // before the tree leaves it, as the window's question asks.
                Story& parent = *from.stories[story];
                tree.SelectNode(Node(tree, {iteration, story}));
                tree.OnCommand(treecmd::AddTask);
                Task& added = *parent.tasks.back();
                // One of two draws names and applies the new task; the other removes it without
                // asking.
                if (pick(2) == 0)
                    d.doc->ApplyChange(added, 0, [&] { added.name = "Added " + std::to_string(step); });
                else
                    tree.DeleteSelectedNode(false);
            } else {
                tree.SelectNode(Node(tree, {iteration, story, pick(tasks)}));
                prompt.Answer(PromptAnswer::Yes);
                tree.DeleteSelectedNode(true);
            }
        } else if (kind == 4 && !history.undoStack.empty() && tree.AllowsUndoRedo()) {
            ASSERT_TRUE(d.doc->UndoRedo(false));
        } else if (kind == 5 && !history.redoStack.empty() && tree.AllowsUndoRedo()) {
            ASSERT_TRUE(d.doc->UndoRedo(true));
        }
        ExpectNodesShow(tree, tree.topLevelItem(0), project.iterations);
        // An ASSERT fails out of ExpectNodesShow alone, so the loop checks for it and stops.
        if (HasFatalFailure())
            return;
    }
}

// Replacing the project with a copy is told as about to replace, then replaced, with one
// WorkTypesChanged. The selection is found again by Guid, because the copy keeps the objects' ids.
TEST_F(DocumentSignalsTest, ReplacingTellsTheProjectAroundTheChangeAndKeepsTheSelection) {
    OpenDocument d = MakeSample();
    TreeView& tree = d.Tree();
    Story* story = d.Model().iterations[0]->stories[0].get();
    tree.SelectNode(Node(tree, {0, 0}));
    const Guid storyId = story->id;

    std::vector<std::string> told;
    KestrelmondeDoc& doc = *d.doc;
    QObject::connect(&doc, &KestrelmondeDoc::ProjectAboutToBeReplaced,
                     [&] { told.push_back("about to replace"); });
    QObject::connect(&doc, &KestrelmondeDoc::ProjectReplaced, [&] { told.push_back("replaced"); });
    QSignalSpy types(d.doc.get(), &KestrelmondeDoc::WorkTypesChanged);
    auto copy = std::make_unique<Project>();
    copy->CopyFrom(d.Model());
    doc.ReplaceProject(std::move(copy));
    EXPECT_EQ(told, (std::vector<std::string>{"about to replace", "replaced"}));
    EXPECT_EQ(types.count(), 1);
    // The tree selects the same object again in the project taken in.
    NodeKind kind = NodeNone;
    EXPECT_EQ(tree.GetSelectedObjectGuid(kind), storyId);
    EXPECT_EQ(kind, NodeStory);
}

}  // namespace
}  // namespace km::test
