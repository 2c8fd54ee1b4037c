// The project tree: building, selection and its path, and the structural
// commands with their questions and undo steps.
#include <QApplication>
#include <QKeyEvent>

#include <functional>

#include "ProjectDocumentFixture.h"
#include "shell/frame/CommandIds.h"

namespace km::test {
namespace {

using ProjectTreeTest = ProjectDocumentTest;

// Returns the story by iteration and story index straight from the model's owning pointers, so
// both indices must be in range for the sample being used.
Story& StoryAt(Project& p, int iteration, int story) {
    return *p.iterations[iteration]->stories[story];
}

// Builds "no:name" with no space, unlike the tree's "no: name" labels, so comparisons against it
// check the model's numbering and order rather than the displayed text.
std::vector<std::string> TaskNames(const Story& story) {
    std::vector<std::string> names;
    for (const auto& task : story.tasks)
        names.push_back(std::to_string(task->no) + ":" + task->name);
    return names;
}

// Tree paths in Node are child indices below the project node: {} is the project, {0} the first
// iteration, {0, 0} its first story and {0, 0, 0} that story's first task.
TEST_F(ProjectTreeTest, BuildsFourLevelsInNumberOrderWithTheirImages) {
    OpenDocument d = MakeSample();
    EXPECT_EQ(Outline(d.Tree()),
              "Apollo\n"
              "  Iteration 1\n"
              "    Login\n"
              "      1: Form\n"
              "      2: Check\n"
              "      3: Docs\n"
              "    Logout\n"
              "      1: Button\n"
              "  Iteration 2\n"
              "    Search\n"
              "      1: Index\n");
    const TreeView& tree = d.Tree();
    EXPECT_EQ(TreeView::ImageOf(Node(tree, {})), 0);
    EXPECT_EQ(TreeView::ImageOf(Node(tree, {0})), 2);
    EXPECT_EQ(TreeView::ImageOf(Node(tree, {0, 0})), 4);
    EXPECT_EQ(TreeView::ImageOf(Node(tree, {0, 0, 0})), 8);   // coding
    EXPECT_EQ(TreeView::ImageOf(Node(tree, {0, 0, 1})), 10);  // testing change request
    EXPECT_EQ(TreeView::ImageOf(Node(tree, {0, 0, 2})), 14);  // other work type
    EXPECT_EQ(TreeView::ImageOf(Node(tree, {0, 1, 0})), 6);   // testing
    EXPECT_EQ(TreeView::ImageOf(Node(tree, {1, 0, 0})), 12);  // coding change request
    // A task that is not in any tree gets its image from TaskImage alone; a work type outside the
    // listed ones with the change flag set yields 15, one above the plain 14.
    Task other;
    other.workType = 9;
    other.change = true;
    EXPECT_EQ(TreeView::TaskImage(other), 15);
    EXPECT_EQ(tree.GetNodeKind(Node(tree, {1, 0, 0})), NodeTask);
}

// Stories are sorted by their no field on rebuild, so the numbers 5, 2 and 9 give Logout, Login,
// Third; they are then renumbered from zero.
TEST_F(ProjectTreeTest, StoriesAreSortedAndRenumberedWhenBuilt) {
    OpenDocument d = MakeSample();
    Iteration& it = *d.Model().iterations[0];
    auto third = it.AddStory("S9");
    third->name = "Third";
    it.stories[0]->no = 5;
    it.stories[1]->no = 2;
    third->no = 9;
    d.Tree().RebuildTree();
    EXPECT_EQ(Node(d.Tree(), {0, 0})->text(0), "Logout");
    EXPECT_EQ(Node(d.Tree(), {0, 1})->text(0), "Login");
    EXPECT_EQ(Node(d.Tree(), {0, 2})->text(0), "Third");
    // Login began at index 0 with number 5, so reading 0 here shows that the model's story list
    // itself is reordered, not only the tree.
    EXPECT_EQ(it.stories[0]->no, 0);
    EXPECT_EQ(it.stories[2]->no, 2);
}

TEST_F(ProjectTreeTest, TheSelectionPathIsStoredAndRestored) {
    OpenDocument d = MakeSample();
    // A freshly opened document has an empty selection path, which falls back to the project node.
    EXPECT_EQ(d.Tree().currentItem(), Node(d.Tree(), {}));  // no path yet: the project
    // SelectNode records the label of every node from the project down, bolds the chosen node and
    // shows the matching sheet.
    d.Tree().SelectNode(Node(d.Tree(), {0, 0, 2}));
    EXPECT_EQ(d.Model().selectedNode,
              (std::vector<std::string>{"Apollo", "Iteration 1", "Login", "3: Docs"}));
    EXPECT_TRUE(Node(d.Tree(), {0, 0, 2})->font(0).bold());
    EXPECT_EQ(d.doc->GetView()->GetShownSheet().kind, SheetKind::Task);
    EXPECT_EQ(d.doc->GetView()->ShownText(), "task: Docs");

    d.Tree().SelectNode(Node(d.Tree(), {1}));
    // Only the selected node is bold; selecting another node clears the previous one.
    EXPECT_FALSE(Node(d.Tree(), {0, 0, 2})->font(0).bold());
    EXPECT_TRUE(Node(d.Tree(), {1})->font(0).bold());

    // A renamed last entry stops at the deepest node that still matches.
    d.Model().selectedNode = {"Apollo", "Iteration 1", "Login", "3: Renamed"};
    // The rebuild walks the stored path label by label and stops at Login, because no task is
    // labelled "3: Renamed".
    d.Tree().RebuildTree();
    EXPECT_EQ(d.Tree().currentItem()->text(0), "Login");

    // Clearing the selection keeps the sheet.
    d.Tree().ClearSelection();
    // The sheet shown is still the one for Login, the story the rebuild selected.
    EXPECT_EQ(d.doc->GetView()->GetShownSheet().kind, SheetKind::Story);

    OpenDocument empty = Make();
    empty.Model().name = "Empty";
    empty.Model().selectedNode = {"Empty"};
    empty.Tree().RebuildTree();
    // A project made with Make() has no current item after a rebuild, even when the stored path
    // names only the project.
    EXPECT_EQ(empty.Tree().currentItem(), nullptr);
}

TEST_F(ProjectTreeTest, FindsNodesByIdentity) {
    OpenDocument d = MakeSample();
    const Guid guid = StoryAt(d.Model(), 1, 0).GetGuid();
    // A null start node searches the whole tree; the kind must match as well, so a story's guid
    // looked up as a task finds nothing.
    EXPECT_EQ(d.Tree().FindNodeByGuid(nullptr, NodeStory, guid), Node(d.Tree(), {1, 0}));
    EXPECT_EQ(d.Tree().FindNodeByGuid(nullptr, NodeTask, guid), nullptr);
    NodeKind kind = NodeNone;
    // Right after opening, the project node is selected, so its guid is the project id and its
    // kind is NodeProject.
    EXPECT_EQ(d.Tree().GetSelectedObjectGuid(kind), d.Model().id);
    EXPECT_EQ(kind, NodeProject);
    d.Tree().ClearSelection();
    // The returned guid is ignored; with nothing selected, only the kind is checked, and it reads
    // NodeNone.
    d.Tree().GetSelectedObjectGuid(kind);
    EXPECT_EQ(kind, NodeNone);
}

TEST_F(ProjectTreeTest, AddingSelectsTheNewNodeAndRecordsNothing) {
    OpenDocument d = MakeSample();
    TreeView& tree = d.Tree();
    tree.SelectNode(Node(tree, {1, 0, 0}));
    // Insert on a selected task adds a sibling task to the same story, numbered after the last one
    // and given an empty name.
    QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    QApplication::sendEvent(&tree, &insert);
    EXPECT_EQ(tree.currentItem()->text(0), "2: ");
    EXPECT_EQ(tree.currentItem()->parent(), Node(tree, {1, 0}));
    EXPECT_TRUE(tree.IsSelectedNodeNew());
    EXPECT_TRUE(d.doc->IsModified());
    // Adding marks the document modified but pushes no undo step.
    EXPECT_TRUE(d.Model().undoHistory->undoStack.empty());

    // A just-created task is deleted unrecorded; its label is never empty.
    prompt.Answer(PromptAnswer::Yes);
    // Deleting the task that was just created is also unrecorded, and the question quotes its
    // label "2: ", which is never empty because of the number.
    tree.DeleteSelectedNode(true);
    EXPECT_EQ(prompt.Text(0), "Do you really want to delete '2: '?");
    EXPECT_EQ(StoryAt(d.Model(), 1, 0).tasks.size(), 1u);
    EXPECT_TRUE(d.Model().undoHistory->undoStack.empty());

    tree.SelectNode(Node(tree, {}));
    CommandUpdate ui;
    // OnUpdateCommand returns true when the tree handles the id; the enabled flag then says
    // whether the command applies to the current node.
    ASSERT_TRUE(tree.OnUpdateCommand(treecmd::AddIteration, ui));
    EXPECT_TRUE(ui.enabled);
    tree.OnCommand(treecmd::AddIteration);
    EXPECT_EQ(tree.GetNodeKind(tree.currentItem()), NodeIteration);
    EXPECT_EQ(d.Model().iterations.size(), 3u);
}

TEST_F(ProjectTreeTest, MenuTextsFollowTheProjectType) {
    OpenDocument xp = MakeSample(ProjectTypeXP);
    OpenDocument scrum = MakeSample(ProjectTypeScrum);
    // The XP type uses the Iteration wording and the Scrum type uses Sprint, both on the Insert
    // key.
    EXPECT_EQ(xp.Tree().CommandText(treecmd::AddIteration), "Add &Iteration\tINSERT");
    EXPECT_EQ(scrum.Tree().CommandText(treecmd::AddSprint), "Add S&print\tINSERT");
    EXPECT_EQ(scrum.Tree().CommandText(treecmd::Delete), "&Delete\tDELETE");

    // The project node cannot be deleted or copied.
    scrum.Tree().SelectNode(Node(scrum.Tree(), {}));
    for (int id : {treecmd::Delete, treecmd::Copy, treecmd::AddStory}) {
        CommandUpdate ui;
        scrum.Tree().OnUpdateCommand(id, ui);
        // Streaming the id into the expectation names the command that failed.
        EXPECT_FALSE(ui.enabled) << id;
    }
}

TEST_F(ProjectTreeTest, DeletingATaskRenumbersAndUndoBringsItBack) {
    OpenDocument d = MakeSample();
    TreeView& tree = d.Tree();
    tree.SelectNode(Node(tree, {0, 0, 1}));
    prompt.Answer(PromptAnswer::Yes);
    // Task 2 is removed, Docs moves from 3 to 2, and the selection falls back to the previous
    // sibling, "1: Form".
    tree.DeleteSelectedNode(true);
    EXPECT_EQ(prompt.Text(0), "Do you really want to delete '2: Check'?");
    EXPECT_EQ(TaskNames(StoryAt(d.Model(), 0, 0)), (std::vector<std::string>{"1:Form", "2:Docs"}));
    EXPECT_EQ(tree.currentItem()->text(0), "1: Form");
    ASSERT_EQ(d.Model().undoHistory->undoStack.size(), 1u);

    CommandUpdate ui;
    ASSERT_TRUE(d.doc->OnUpdateCommand(cmd::Undo, ui));
    EXPECT_TRUE(ui.enabled);
    // UndoRedo(false) undoes and UndoRedo(true) redoes; the undo puts Check back with number 2,
    // renumbers Docs to 3 and selects Check.
    ASSERT_TRUE(d.doc->UndoRedo(false));
    EXPECT_EQ(TaskNames(StoryAt(d.Model(), 0, 0)), (std::vector<std::string>{"1:Form", "2:Check", "3:Docs"}));
    EXPECT_EQ(tree.currentItem()->text(0), "2: Check");
    ASSERT_TRUE(d.doc->UndoRedo(true));
    EXPECT_EQ(StoryAt(d.Model(), 0, 0).tasks.size(), 2u);
    // After the redo, the tree's story node has the same two children as the model.
    EXPECT_EQ(Node(tree, {0, 0})->childCount(), 2);
}

TEST_F(ProjectTreeTest, DeleteGoesByIdentityAcrossNumberingGaps) {
    OpenDocument d = MakeSample();
    Story& login = StoryAt(d.Model(), 0, 0);
    // These numbers leave gaps (2, 5, 6); deletion must find the task by identity rather than by
    // using its number as an index.
    login.tasks[0]->no = 2;
    login.tasks[1]->no = 5;
    login.tasks[2]->no = 6;
    d.Tree().RebuildTree();
    d.Tree().SelectNode(Node(d.Tree(), {0, 0, 0}));  // "2: Form"
    // No prompt answer is queued for this call with false; afterwards the remaining tasks are
    // renumbered 1 and 2.
    d.Tree().DeleteSelectedNode(false);
    EXPECT_EQ(TaskNames(login), (std::vector<std::string>{"1:Check", "2:Docs"}));
}

TEST_F(ProjectTreeTest, DeleteQuestionsAndWhatIsSelectedAfterwards) {
    OpenDocument d = MakeSample(ProjectTypeScrum);
    TreeView& tree = d.Tree();
    tree.SelectNode(Node(tree, {1, 0}));
    prompt.Answer(PromptAnswer::No);
    // Declining the question leaves the story and the undo stack untouched.
    tree.DeleteSelectedNode(true);
    EXPECT_EQ(prompt.Text(0),
              "Do you really want to delete 'Search' together with all information about child Tasks?");
    EXPECT_EQ(d.Model().iterations[1]->stories.size(), 1u);  // declined
    EXPECT_TRUE(d.Model().undoHistory->undoStack.empty());

    prompt.Answer(PromptAnswer::Yes);
    // When the deleted story was the last one in its iteration, the iteration becomes the current
    // node.
    tree.DeleteSelectedNode(true);  // the last story: its iteration is selected
    EXPECT_EQ(tree.currentItem(), Node(tree, {1}));
    EXPECT_TRUE(d.Model().iterations[1]->stories.empty());

    prompt.Answer(PromptAnswer::Yes);
    tree.DeleteSelectedNode(true);
    // Text(2) is the third question asked so far; deleting an iteration names both child levels.
    EXPECT_EQ(prompt.Text(2),
              "Do you really want to delete 'Iteration 2' together with all information about child Stories "
              "and Tasks?");
    EXPECT_EQ(d.Model().iterations.size(), 1u);
    // Each confirmed deletion is one undo step: one for the story and one for the iteration.
    EXPECT_EQ(d.Model().undoHistory->undoStack.size(), 2u);

    // Undo of the project step brings the iteration back and selects it.
    ASSERT_TRUE(d.doc->UndoRedo(false));
    EXPECT_EQ(d.Model().iterations.size(), 2u);
    EXPECT_EQ(tree.currentItem()->text(0), "Iteration 2");

    // A new story left unnamed is asked about with the kind word.
    tree.OnCommand(treecmd::AddStory);
    prompt.Answer(PromptAnswer::Yes);
    tree.DeleteSelectedNode(true);
    EXPECT_EQ(prompt.Text(3), "Do you really want to delete just created story?");
}

TEST_F(ProjectTreeTest, DraggingATaskToAnotherStoryNeedsControlAndThenCopies) {
    OpenDocument d = MakeSample();
    TreeView& tree = d.Tree();
    QTreeWidgetItem* form = Node(tree, {0, 0, 0});
    QTreeWidgetItem* button = Node(tree, {0, 1, 0});
    tree.BeginDrag(form, false);
    // Without the control flag, a task dropped on a task in another story is refused and nothing
    // changes.
    EXPECT_FALSE(tree.DragOver(button));
    tree.EndDrag();
    EXPECT_EQ(StoryAt(d.Model(), 0, 1).tasks.size(), 1u);

    tree.BeginDrag(form, true);
    EXPECT_TRUE(tree.DragOver(button));
    tree.EndDrag();
    // With the control flag, the dragged task is copied to the end of the target story and
    // numbered after Button, while Login keeps all three tasks.
    EXPECT_EQ(TaskNames(StoryAt(d.Model(), 0, 1)), (std::vector<std::string>{"1:Button", "2:Form"}));
    EXPECT_EQ(StoryAt(d.Model(), 0, 0).tasks.size(), 3u);
    EXPECT_EQ(Node(tree, {0, 1, 1})->text(0), "2: Form");
    ASSERT_EQ(d.Model().undoHistory->undoStack.size(), 1u);
    EXPECT_EQ(d.Model().undoHistory->undoStack[0].kind, 1);  // a story step
    EXPECT_TRUE(d.doc->IsModified());
}

TEST_F(ProjectTreeTest, MovingTasksWithinTheirStory) {
    OpenDocument d = MakeSample();
    TreeView& tree = d.Tree();
    tree.BeginDrag(Node(tree, {0, 0, 0}), false);
    // A node is never a drop target for itself.
    EXPECT_FALSE(tree.DragOver(Node(tree, {0, 0, 0})));  // itself
    EXPECT_TRUE(tree.DragOver(Node(tree, {0, 0, 2})));
    tree.EndDrag();
    // Dropping Form on Docs places it after Docs, and the whole story is renumbered from 1.
    EXPECT_EQ(TaskNames(StoryAt(d.Model(), 0, 0)), (std::vector<std::string>{"1:Check", "2:Docs", "3:Form"}));
    // The first lines of the outline show that the tree was rebuilt with the new order, not just
    // the model.
    EXPECT_EQ(Outline(tree).substr(0, 80).find("1: Check") != std::string::npos, true);
    ASSERT_TRUE(d.doc->UndoRedo(false));
    EXPECT_EQ(TaskNames(StoryAt(d.Model(), 0, 0)), (std::vector<std::string>{"1:Form", "2:Check", "3:Docs"}));
}

TEST_F(ProjectTreeTest, MovingAStoryIntoAnotherIterationIsOneUndoStep) {
    OpenDocument d = MakeSample();
    TreeView& tree = d.Tree();
    const std::string before = Outline(tree);
    tree.BeginDrag(Node(tree, {0, 1}), false);  // Logout
    // Dropping a story on an iteration inserts it as that iteration's first story.
    EXPECT_TRUE(tree.DragOver(Node(tree, {1})));
    tree.EndDrag();
    EXPECT_EQ(d.Model().iterations[0]->stories.size(), 1u);
    ASSERT_EQ(d.Model().iterations[1]->stories.size(), 2u);
    EXPECT_EQ(Node(tree, {1, 0})->text(0), "Logout");  // the first story there
    ASSERT_EQ(d.Model().undoHistory->undoStack.size(), 1u);
    EXPECT_EQ(d.Model().undoHistory->undoStack[0].kind, 3);  // a project step
    ASSERT_TRUE(d.doc->UndoRedo(false));
    // The single project-level step restores both iterations, so the outline matches its earlier
    // text exactly.
    EXPECT_EQ(Outline(tree), before);
}

TEST_F(ProjectTreeTest, CopyAndPasteAnIterationAndAStory) {
    OpenDocument d = MakeSample();
    TreeView& tree = d.Tree();
    tree.SelectNode(Node(tree, {1, 0}));  // Search
    tree.OnCommand(treecmd::Copy);
    tree.SelectNode(Node(tree, {0}));  // Iteration 1: as its first story
    CommandUpdate ui;
    tree.OnUpdateCommand(treecmd::Paste, ui);
    ASSERT_TRUE(ui.enabled);
    // Pasting a story on an iteration inserts a copy as its first story with a new guid; the
    // source stays where it was.
    tree.OnCommand(treecmd::Paste);
    ASSERT_EQ(d.Model().iterations[0]->stories.size(), 3u);
    EXPECT_EQ(Node(tree, {0, 0})->text(0), "Search");
    EXPECT_NE(StoryAt(d.Model(), 0, 0).GetGuid(), StoryAt(d.Model(), 1, 0).GetGuid());
    EXPECT_EQ(d.Model().iterations[1]->stories.size(), 1u);  // the source stays

    // The source is forgotten: a second Paste is disabled.
    tree.OnUpdateCommand(treecmd::Paste, ui);
    // A paste clears the copy source, so Paste is disabled until the next Copy.
    EXPECT_FALSE(ui.enabled);

    tree.SelectNode(Node(tree, {1}));
    tree.OnCommand(treecmd::Copy);
    tree.SelectNode(Node(tree, {0}));
    // Pasting an iteration on an iteration inserts the copy right after it, together with its
    // stories.
    tree.OnCommand(treecmd::Paste);  // after Iteration 1
    ASSERT_EQ(d.Model().iterations.size(), 3u);
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 3);
    // The copy's name clashes with "Iteration 2", so it gets a leading underscore.
    EXPECT_EQ(Node(tree, {1})->text(0), "_Iteration 2");  // names stay unique
    EXPECT_EQ(Node(tree, {1, 0})->text(0), "Search");
    // Each paste is one undo step.
    EXPECT_EQ(d.Model().undoHistory->undoStack.size(), 2u);
}

TEST_F(ProjectTreeTest, TheCopySourceOutlivesARebuildAndAPasteAfterARefusedDragCopies) {
    OpenDocument d = MakeSample();
    TreeView& tree = d.Tree();
    tree.SelectNode(Node(tree, {0, 0, 0}));
    tree.OnCommand(treecmd::Copy);
    // The copy source survives the rebuild, so it must be held by identity and not by the old node
    // pointer.
    tree.RebuildTree();  // every node handle is new
    tree.SelectNode(Node(tree, {1, 0}));
    tree.OnCommand(treecmd::Paste);
    // Pasting a task on a story inserts it as the first task and renumbers the ones after it.
    EXPECT_EQ(TaskNames(StoryAt(d.Model(), 1, 0)), (std::vector<std::string>{"1:Form", "2:Index"}));

    // A move drag that found no target leaves its source for Paste, which copies.
    tree.BeginDrag(Node(tree, {0, 0, 2}), false);
    // This drag is refused because it crosses stories without the control flag, yet it still
    // leaves Docs as the source for Paste.
    EXPECT_FALSE(tree.DragOver(Node(tree, {1, 0, 0})));
    tree.EndDrag();
    tree.SelectNode(Node(tree, {0, 0, 0}));
    tree.OnCommand(treecmd::Paste);
    // Pasting on a task inserts a copy right after it, so Docs follows Form and the original Check
    // and Docs move to 3 and 4.
    EXPECT_EQ(TaskNames(StoryAt(d.Model(), 0, 0)),
              (std::vector<std::string>{"1:Form", "2:Docs", "3:Check", "4:Docs"}));
}

TEST_F(ProjectTreeTest, TheProjectNodeFindsNoDropTarget) {
    OpenDocument d = MakeSample();
    TreeView& tree = d.Tree();
    // Even with the control flag, a dragged project node accepts none of the four levels as a
    // target, including itself.
    tree.BeginDrag(Node(tree, {}), true);
    for (auto path : {std::vector<int>{}, {0}, {0, 0}, {0, 0, 0}}) {
        // Each path is walked from the project item by child index, the same way Node addresses
        // nodes.
        QTreeWidgetItem* node = tree.topLevelItem(0);
        for (int i : path)
            node = node->child(i);
        EXPECT_FALSE(tree.DragOver(node));
    }
    tree.EndDrag();
    // A drag that found no target records no undo step.
    EXPECT_TRUE(d.Model().undoHistory->undoStack.empty());
}

}  // namespace
}  // namespace km::test
