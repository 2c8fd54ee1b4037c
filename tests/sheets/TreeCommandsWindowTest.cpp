// The tree's structural commands in the real main window: after a paste, a
// drag, an insert, a delete, an undo or a redo, the sheet shown on the
// right is the one a new selection of the node would show, never the rows
// of the model as it was before the command.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>
#include <QtTest/QTest>

#include <string>
#include <vector>

#include "AppWindowFixture.h"
#include "grid/IterationGrid.h"
#include "grid/StoryGrid.h"
#include "grid/control/CGridCtrl.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/UndoHistory.h"
#include "sheets/IterationPropSheet.h"
#include "sheets/IterationStoryPage.h"
#include "sheets/StoryGeneralPage.h"
#include "sheets/StoryPropSheet.h"
#include "sheets/StoryTaskPage.h"
#include "sheets/TaskGeneralPage.h"
#include "sheets/TaskPropSheet.h"
#include "shell/common/CommandIds.h"
#include "shell/frame/CommandRouter.h"

namespace km::test {
namespace {

class TreeCommandsWindowTest : public ::testing::Test, public AppWindowFixture {
protected:
    void SetUp() override {
        Start("timegrid-scrum.kstt");
        Frame().resize(1500, 950);
        Tree().expandAll();
        Idle();
    }
    void TearDown() override { Stop(); }

    Project& TheProject() const { return Document().GetProject(); }
    Iteration& FirstIteration() const { return *TheProject().iterations[0]; }
    Story& StoryNamed(const char* name) const {
        for (const auto& iteration : TheProject().iterations)
            for (const auto& story : iteration->stories)
                if (story->name == name)
                    return *story;
        ADD_FAILURE() << "no story " << name;
        return *FirstIteration().stories[0];
    }
    Task& TaskNamed(Story& story, const char* name) const {
        for (const auto& task : story.tasks)
            if (task->name == name)
                return *task;
        ADD_FAILURE() << "no task " << name;
        return *story.tasks[0];
    }
    QTreeWidgetItem* NodeOf(const ModelObject& object) const { return Tree().NodeOf(&object); }

    void Select(const ModelObject& object, int page = 0) {
        Tree().SelectNode(NodeOf(object));
        Idle();
        ASSERT_NE(Sheet(), nullptr);
        ASSERT_TRUE(Sheet()->ChangePage(page));
        Idle();
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Tree().setFocus();
        QTest::keyClick(&Tree(), static_cast<Qt::Key>(key), modifiers);
        Idle();
    }

    // What the shown sheet's active page shows: its grids' cells and its
    // one-line fields, with the sheet's kind and page.
    std::vector<std::u16string> Shown() const {
        std::vector<std::u16string> texts;
        BaseSheet* sheet = Sheet();
        if (!sheet)
            return {u"no sheet"};
        const ShownSheet shown = Document().GetShownSheet();
        texts.push_back(u"kind " + QString::number(static_cast<int>(shown.kind)).toStdU16String() +
                        u" page " + QString::number(shown.activePage).toStdU16String());
        BasePage* page = sheet->GetActivePage();
        if (!page)
            return texts;
        for (const CGridCtrl* grid : page->findChildren<CGridCtrl*>()) {
            for (int r = 0; r < grid->GetRowCount(); ++r)
                for (int c = 0; c < grid->GetColumnCount(); ++c)
                    texts.push_back(grid->GetItemText(r, c));
        }
        for (const QLineEdit* edit : page->findChildren<QLineEdit*>())
            if (edit->isVisible())
                texts.push_back(edit->text().toStdU16String());
        return texts;
    }
    // What a new selection of the node shows now.
    std::vector<std::u16string> ShownAfterReselection() {
        Tree().ReselectNode();
        Idle();
        return Shown();
    }
    // The shown sheet is the one of the selected node and shows the model
    // as it is now.
    void ExpectShownSheetIsCurrent(const char* step) {
        SCOPED_TRACE(step);
        QTreeWidgetItem* node = Tree().currentItem();
        ASSERT_NE(node, nullptr);
        const NodeKind kind = Tree().GetNodeKind(node);
        const SheetKind expected = kind == NodeProject     ? SheetKind::Project
                                   : kind == NodeIteration ? SheetKind::Iteration
                                   : kind == NodeStory     ? SheetKind::Story
                                                           : SheetKind::Task;
        EXPECT_EQ(Document().GetShownSheet().kind, expected);
        const auto before = Shown();
        EXPECT_EQ(before, ShownAfterReselection());
        EXPECT_TRUE(prompt->shown.empty()) << prompt->Text(0);
    }
    // The task names the story's Tasks tab lists, in order.
    std::vector<std::string> GridTasks() const {
        std::vector<std::string> names;
        auto* sheet = dynamic_cast<StoryPropSheet*>(Sheet());
        if (!sheet)
            return names;
        StoryGrid& grid = *sheet->Tasks()->Grid();
        for (int r = StoryGrid::kFirstTaskRow; r < grid.GetRowCount(); ++r)
            names.push_back(QString::fromStdU16String(grid.GetItemText(r, 1)).toStdString());
        return names;
    }
    static std::vector<std::string> ModelTasks(const Story& story) {
        std::vector<std::string> names;
        for (const auto& task : story.tasks)
            names.push_back(task->name);
        return names;
    }

    // The mouse as the window system delivers it to the tree's window.
    QPoint At(const ModelObject& object) const {
        QWidget* viewport = Tree().viewport();
        return viewport->mapTo(viewport->window(), Tree().visualItemRect(NodeOf(object)).center());
    }
    void Drag(const ModelObject& from, const ModelObject& onto, Qt::KeyboardModifiers keys = {}) {
        QWindow* window = Tree().window()->windowHandle();
        const QPoint start = At(from);
        QTest::mousePress(window, Qt::LeftButton, keys, start);
        QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, keys,
                          start + QPoint(0, 2 * QApplication::startDragDistance()));
        const QPoint end = At(onto);
        QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, keys, end);
        ASSERT_TRUE(Tree().IsDragging());
        QTest::mouseRelease(window, Qt::LeftButton, keys, end);
        Idle();
    }
};

TEST_F(TreeCommandsWindowTest, APastedTaskShowsAtOnceOnTheShownTasksTab) {
    Story& login = StoryNamed("Login");
    Story& reports = StoryNamed("Reports");
    Select(TaskNamed(login, "Tests"));
    Key(Qt::Key_C, Qt::ControlModifier);
    Select(reports, 1);
    EXPECT_EQ(GridTasks(), (std::vector<std::string>{"Export", "Print"}));

    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(reports.tasks.size(), 3u);
    EXPECT_EQ(GridTasks(), ModelTasks(reports));
    ExpectShownSheetIsCurrent("pasted");

    // Undo and redo leave the tab as the model is too.
    ASSERT_TRUE(app->Router().Execute(cmd::Undo));
    Idle();
    ASSERT_EQ(StoryNamed("Reports").tasks.size(), 2u);
    EXPECT_EQ(GridTasks(), ModelTasks(StoryNamed("Reports")));
    ExpectShownSheetIsCurrent("undone");
    ASSERT_TRUE(app->Router().Execute(cmd::Redo));
    Idle();
    ASSERT_EQ(StoryNamed("Reports").tasks.size(), 3u);
    EXPECT_EQ(GridTasks(), ModelTasks(StoryNamed("Reports")));
    ExpectShownSheetIsCurrent("redone");
}

TEST_F(TreeCommandsWindowTest, APastedStoryShowsAtOnceOnTheShownStoriesTab) {
    Select(StoryNamed("Help"));
    Key(Qt::Key_C, Qt::ControlModifier);
    Select(FirstIteration(), IterationPropSheet::Stories);
    const auto before = Shown();
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(FirstIteration().stories.size(), 4u);
    EXPECT_NE(Shown(), before);
    ExpectShownSheetIsCurrent("pasted");
}

TEST_F(TreeCommandsWindowTest, ADraggedTaskShowsItsNewNumber) {
    Story& login = StoryNamed("Login");
    Task& tests = TaskNamed(login, "Tests");
    Drag(tests, TaskNamed(login, "Plan"));
    ASSERT_EQ(tests.no, 3);
    auto* sheet = dynamic_cast<TaskPropSheet*>(Sheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(&sheet->GetTask(), &tests);
    EXPECT_EQ(sheet->GeneralPage()->NumberEdit()->text(), "3");
    ExpectShownSheetIsCurrent("moved");
}

TEST_F(TreeCommandsWindowTest, AStoryDraggedIntoAnotherIterationLeavesNoSheetOfTheOldOne) {
    IterationPtr second = TheProject().AddIteration("Iteration 2");
    second->isNew = false;
    Tree().RebuildTree();
    Tree().expandAll();
    Idle();
    Drag(StoryNamed("Help"), *second);
    ASSERT_EQ(second->stories.size(), 1u);
    ASSERT_EQ(FirstIteration().stories.size(), 2u);
    ExpectShownSheetIsCurrent("moved");
}

TEST_F(TreeCommandsWindowTest, InsertAndDeleteLeaveTheShownSheetAsTheModelIs) {
    Story& reports = StoryNamed("Reports");
    Select(reports, 1);
    Key(Qt::Key_Insert);  // a new task, shown with its empty name
    ASSERT_EQ(reports.tasks.size(), 3u);
    EXPECT_EQ(Document().GetShownSheet().kind, SheetKind::Task);
    prompt->shown.clear();
    prompt->Answer(PromptAnswer::Yes);
    Key(Qt::Key_Delete);
    ASSERT_EQ(reports.tasks.size(), 2u);
    prompt->shown.clear();
    ExpectShownSheetIsCurrent("new task deleted");

    // A deleted story: the sheet of the node that takes the selection.
    Select(StoryNamed("Help"), 1);
    prompt->Answer(PromptAnswer::Yes);
    Key(Qt::Key_Delete);
    ASSERT_EQ(FirstIteration().stories.size(), 2u);
    prompt->shown.clear();
    ExpectShownSheetIsCurrent("story deleted");
    // Its redo after an undo: the story goes again.
    ASSERT_TRUE(app->Router().Execute(cmd::Undo));
    Idle();
    ASSERT_EQ(FirstIteration().stories.size(), 3u);
    ExpectShownSheetIsCurrent("story back");
    ASSERT_TRUE(app->Router().Execute(cmd::Redo));
    Idle();
    ASSERT_EQ(FirstIteration().stories.size(), 2u);
    ExpectShownSheetIsCurrent("story gone again");

    // A deleted iteration: the control moves the selection by itself.
    IterationPtr second = TheProject().AddIteration("Iteration 2");
    second->isNew = false;
    Tree().RebuildTree();
    Select(*second);
    prompt->Answer(PromptAnswer::Yes);
    Key(Qt::Key_Delete);
    ASSERT_EQ(TheProject().iterations.size(), 1u);
    prompt->shown.clear();
    ExpectShownSheetIsCurrent("iteration deleted");
}

// A paste or a drop onto a page with edits not applied asks first, as the
// context menu and the Insert key do: the sheet made again would lose them.
TEST_F(TreeCommandsWindowTest, APasteOntoAPageWithEditsAsksFirst) {
    Story& reports = StoryNamed("Reports");
    Select(TaskNamed(StoryNamed("Login"), "Tests"));
    Key(Qt::Key_C, Qt::ControlModifier);
    Select(reports, 0);
    auto* sheet = dynamic_cast<StoryPropSheet*>(Sheet());
    ASSERT_NE(sheet, nullptr);
    sheet->General()->NameEdit()->setText(QStringLiteral("Reporting"));
    Idle();
    ASSERT_TRUE(Sheet()->IsActivePageModified());

    prompt->Answer(PromptAnswer::Cancel);
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(prompt->shown.size(), 1u);
    EXPECT_EQ(reports.tasks.size(), 2u);
    EXPECT_EQ(dynamic_cast<StoryPropSheet*>(Sheet())->General()->NameEdit()->text(), "Reporting");

    prompt->Answer(PromptAnswer::Yes);
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(prompt->shown.size(), 2u);
    EXPECT_EQ(reports.name, "Reporting");
    EXPECT_EQ(reports.tasks.size(), 3u);
    prompt->shown.clear();
    ExpectShownSheetIsCurrent("applied and pasted");
}

// The page's edits are settled before the node goes, so that the deletion's
// image holds them: undoing the deletion brings the story back as applied,
// and the rename before it undoes in turn.
TEST_F(TreeCommandsWindowTest, ADeleteOfANodeWhosePageHoldsEditsAsksFirstAndUndoesWhole) {
    Iteration& iteration = FirstIteration();
    const size_t stories = iteration.stories.size();
    Select(StoryNamed("Reports"), 0);
    auto* sheet = dynamic_cast<StoryPropSheet*>(Sheet());
    ASSERT_NE(sheet, nullptr);
    sheet->General()->NameEdit()->setText(QStringLiteral("Reporting"));
    Idle();

    // The Delete key in the tree: the deletion confirmed, the edits kept,
    // the node gone.
    prompt->Answer(PromptAnswer::Yes);
    prompt->Answer(PromptAnswer::Yes);
    Key(Qt::Key_Delete);
    ASSERT_EQ(prompt->shown.size(), 2u);
    EXPECT_EQ(prompt->Text(1), "Data in the tab has been changed. Do you want to save changes?");
    EXPECT_EQ(iteration.stories.size(), stories - 1);

    ASSERT_TRUE(app->Router().Execute(cmd::Undo));
    Idle();
    EXPECT_EQ(StoryNamed("Reporting").tasks.size(), 2u);
    ASSERT_TRUE(app->Router().Execute(cmd::Undo));
    Idle();
    EXPECT_EQ(StoryNamed("Reports").tasks.size(), 2u);
    EXPECT_EQ(prompt->shown.size(), 2u) << prompt->Text(prompt->shown.size() - 1);
    EXPECT_TRUE(TheProject().undoHistory->undoStack.empty());
    prompt->shown.clear();
    ExpectShownSheetIsCurrent("both undone");
}

}  // namespace
}  // namespace km::test
