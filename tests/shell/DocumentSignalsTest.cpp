// The document's announcements: each kind of change is told once, by the
// signal of its kind, with the objects it concerns.
#include <QSignalSpy>

#include "ProjectDocumentFixture.h"
#include "model/undo/UndoGuard.h"
#include "shell/common/CommandIds.h"

namespace km::test {
namespace {

using DocumentSignalsTest = ProjectDocumentTest;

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

    const Guid task = login.tasks.back()->id;
    prompt.Answer(PromptAnswer::Yes);
    tree.DeleteSelectedNode(true);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][0].value<ModelObject*>(), static_cast<ModelObject*>(&login));
    EXPECT_EQ(removed[0][1].value<Guid>(), task);
}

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

TEST_F(DocumentSignalsTest, UndoTellsTheObjectAndReplacingTellsTheProject) {
    OpenDocument d = MakeSample();
    TreeView& tree = d.Tree();
    tree.SelectNode(Node(tree, {0, 0, 0}));
    prompt.Answer(PromptAnswer::Yes);
    tree.DeleteSelectedNode(true);
    QSignalSpy changed(d.doc.get(), &KestrelmondeDoc::ObjectChanged);
    ASSERT_TRUE(d.doc->UndoRedo(false));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<ModelObject*>(),
              static_cast<ModelObject*>(d.Model().iterations[0]->stories[0].get()));

    QSignalSpy replaced(d.doc.get(), &KestrelmondeDoc::ProjectReplaced);
    QSignalSpy types(d.doc.get(), &KestrelmondeDoc::WorkTypesChanged);
    auto copy = std::make_unique<Project>();
    copy->CopyFrom(d.Model());
    d.doc->ReplaceProject(std::move(copy));
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_EQ(types.count(), 1);
}

// The history only refuses a step whose object changed since; the
// document tells the user, once. The change made outside a step is this
// test's own doing, so the tests' guard against such changes stands aside.
TEST_F(DocumentSignalsTest, ARefusedUndoOrRedoIsToldToTheUser) {
    struct GuardAside {
        UndoGuardReport before = SetUndoGuardReport(nullptr);
        ~GuardAside() { SetUndoGuardReport(std::move(before)); }
    } guardAside;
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

// The window takes an undo or a replaced project in between the document's
// two signals for it, before anything else hears of the change.
TEST_F(DocumentSignalsTest, UndoAndReplacingAreToldAroundTheChangeInOrder) {
    OpenDocument d = MakeSample();
    TreeView& tree = d.Tree();
    Story* story = d.Model().iterations[0]->stories[0].get();
    tree.SelectNode(Node(tree, {0, 0, 0}));
    prompt.Answer(PromptAnswer::Yes);
    tree.DeleteSelectedNode(true);

    std::vector<std::string> told;
    KestrelmondeDoc& doc = *d.doc;
    QObject::connect(&doc, &KestrelmondeDoc::UndoAboutToApply, [&](ModelObject* object) {
        told.push_back(object == story ? "about to undo the story" : "about to undo another");
    });
    QObject::connect(&doc, &KestrelmondeDoc::UndoApplied, [&](const UndoOutcome& outcome) {
        told.push_back(outcome.applied && outcome.object == story && outcome.changes ? "undone"
                                                                                     : "not undone");
    });
    QObject::connect(&doc, &KestrelmondeDoc::ObjectChanged, [&] { told.push_back("changed"); });
    QObject::connect(&doc, &KestrelmondeDoc::ProjectAboutToBeReplaced,
                     [&] { told.push_back("about to replace"); });
    QObject::connect(&doc, &KestrelmondeDoc::ProjectReplaced, [&] { told.push_back("replaced"); });
    ASSERT_TRUE(doc.UndoRedo(false));
    EXPECT_EQ(told, (std::vector<std::string>{"about to undo the story", "undone", "changed"}));
    EXPECT_EQ(TreeView::ObjectOf(Node(tree, {0, 0, 0})), story->tasks[0].get());

    told.clear();
    tree.SelectNode(Node(tree, {0, 0}));
    const Guid storyId = story->id;
    auto copy = std::make_unique<Project>();
    copy->CopyFrom(d.Model());
    doc.ReplaceProject(std::move(copy));
    EXPECT_EQ(told, (std::vector<std::string>{"about to replace", "replaced"}));
    // The tree selects the same object again in the project taken in.
    NodeKind kind = NodeNone;
    EXPECT_EQ(tree.GetSelectedObjectGuid(kind), storyId);
    EXPECT_EQ(kind, NodeStory);
}

}  // namespace
}  // namespace km::test
