// The document's announcements: each kind of change is told once, by the
// signal of its kind, with the objects it concerns.
#include <QSignalSpy>

#include "ProjectDocumentFixture.h"
#include "shell/frame/CommandIds.h"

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

}  // namespace
}  // namespace km::test
