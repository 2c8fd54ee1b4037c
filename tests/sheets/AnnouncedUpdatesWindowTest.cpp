// The sheet's buttons and the ribbon's commands in the real main window
// follow what changed (a field's edit, a grid cell, an apply, an undo, the
// keyboard moving, the tree's selection, the end of the divider's
// tracking) with no further input event after it: nothing waits for the
// next key or click to show the right state. The sheet's own keys (the
// tab keys, Enter passed on by a field) work wherever its keyboard is.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMimeData>
#include <QPushButton>
#include <QtTest/QTest>

#include "AppWindowFixture.h"
#include "PageContents.h"
#include "TaskSheetFixture.h"
#include "grid/TaskGrid.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/UndoHistory.h"
#include "sheets/IterationGeneralPage.h"
#include "sheets/IterationPropSheet.h"
#include "sheets/IterationStoryPage.h"
#include "sheets/SheetTabBar.h"
#include "sheets/TaskGeneralPage.h"
#include "sheets/TaskPropSheet.h"
#include "shell/common/CommandIds.h"
#include "shell/frame/ChildFrame.h"
#include "shell/frame/CommandRouter.h"

namespace km::test {
namespace {

class AnnouncedUpdatesWindowTest : public ::testing::Test, public AppWindowFixture {
protected:
    void SetUp() override { StartActive("timegrid-scrum.kstt"); }
    void TearDown() override { Stop(); }

    Task& Tests() const { return *Document().GetProject().iterations[0]->stories[0]->tasks[1]; }
    TaskPropSheet* TaskSheet() const { return dynamic_cast<TaskPropSheet*>(Sheet()); }
    TaskGeneralPage& Page() const { return *TaskSheet()->GeneralPage(); }
    size_t UndoDepth() const { return Document().GetProject().undoHistory->undoStack.size(); }
    bool Enabled(int id) const { return app->Router().Action(id)->isEnabled(); }
    QString ApplyText() const { return Sheet()->ApplyButton()->text(); }

    void SelectTests() {
        Tree().SelectNode(Tree().NodeOf(&Tests()));
        Settle();
        ASSERT_NE(TaskSheet(), nullptr);
    }
};

}  // namespace

// A value set into a field, then a day pasted into the grid: each shows on
// the buttons and the commands once the change is made. Apply, Undo and Redo
// leave the commands as the stacks and the page are.
TEST_F(AnnouncedUpdatesWindowTest, ButtonsAndCommandsFollowEachChangeWithoutAnotherInputEvent) {
    SelectTests();
    EXPECT_EQ(ApplyText(), "Unchanged");
    EXPECT_FALSE(Enabled(cmd::Undo));
    EXPECT_FALSE(Enabled(cmd::FileSave));

    Page().EstimateEdit()->setText(QStringLiteral("6"));
    Settle();
    EXPECT_EQ(ApplyText(), "Apply");
    EXPECT_TRUE(Sheet()->ApplyButton()->isEnabled());

    Sheet()->ApplyButton()->click();
    Settle();
    EXPECT_EQ(Tests().estimation, 6.0f);
    EXPECT_EQ(ApplyText(), "Unchanged");
    EXPECT_TRUE(Enabled(cmd::Undo));
    EXPECT_FALSE(Enabled(cmd::Redo));
    EXPECT_TRUE(Enabled(cmd::FileSave));

    // A cell pasted as Ctrl+V would: the page holds an edit, so neither
    // Undo nor Redo may run until it is applied or given up.
    QMimeData day;
    day.setText(QStringLiteral("x"));
    ASSERT_TRUE(Page().Grid()->PasteTextToGrid(4, 4, &day, true));
    Settle();
    EXPECT_EQ(ApplyText(), "Validation!");
    EXPECT_FALSE(app->GetMainFrame()->GetValidationText().empty());
    EXPECT_FALSE(Enabled(cmd::Undo));
    day.setText(QStringLiteral("2.5/1"));
    ASSERT_TRUE(Page().Grid()->PasteTextToGrid(4, 4, &day, true));
    Settle();
    EXPECT_EQ(ApplyText(), "Apply");
    EXPECT_TRUE(app->GetMainFrame()->GetValidationText().empty());

    Sheet()->ApplyButton()->click();
    ASSERT_TRUE(app->Router().Execute(cmd::Undo));
    Settle();
    EXPECT_EQ(Tests().days[3].doneDuringDay, 2.0f);
    EXPECT_TRUE(Enabled(cmd::Undo));
    EXPECT_TRUE(Enabled(cmd::Redo));
    EXPECT_EQ(ApplyText(), "Unchanged");
}

// The keyboard leaving the document window takes the pane's commands (the
// export) with it, and coming back to the tree or the sheet brings them
// back; a new selection and the end of the divider's tracking re-enable
// what they gate.
TEST_F(AnnouncedUpdatesWindowTest, CommandsFollowTheKeyboardTheSelectionAndTheDivider) {
    Iteration& iteration = *Document().GetProject().iterations[0];
    Tree().SelectNode(Tree().NodeOf(&iteration));
    Settle();
    ASSERT_NE(Sheet(), nullptr);
    ASSERT_TRUE(Sheet()->ChangePage(1));  // the stories grid exports
    Tree().setFocus();
    Settle();
    EXPECT_TRUE(Enabled(cmd::ExportExcel));

    QLineEdit outside(&Frame());
    outside.show();
    outside.setFocus();
    Settle();
    EXPECT_FALSE(Enabled(cmd::ExportExcel));
    Sheet()->TabBar()->setFocus();
    Settle();
    EXPECT_TRUE(Enabled(cmd::ExportExcel));

    Tree().SelectNode(Tree().NodeOf(&Document().GetProject()));
    Settle();
    EXPECT_FALSE(Enabled(cmd::GoToUpperNode));
    Tree().SelectNode(Tree().NodeOf(iteration.stories[0].get()));
    Settle();
    EXPECT_TRUE(Enabled(cmd::GoToUpperNode));

    auto* frame = dynamic_cast<ChildFrame*>(Frame().MdiArea()->currentSubWindow());
    ASSERT_NE(frame, nullptr);
    Tree().setFocus();
    ASSERT_TRUE(app->Router().Execute(cmd::WindowSplit));
    EXPECT_FALSE(Enabled(cmd::WindowSplit));
    QTest::keyClick(&Tree(), Qt::Key_Return);
    Settle();
    EXPECT_FALSE(frame->IsSplitTracking());
    EXPECT_TRUE(Enabled(cmd::WindowSplit));
}

// Ctrl+Tab and Ctrl+Page Down go on to the next tab, with Shift and Page Up
// back, round the ends, and the keyboard stays on the sheet; Enter passed on by a
// field or a box applies, while the grid's cell editor keeps it to end the
// edit.
TEST_F(AnnouncedUpdatesWindowTest, TheSheetsKeysTurnTabsAndApply) {
    Tree().SelectNode(Tree().NodeOf(Document().GetProject().iterations[0].get()));
    Settle();
    BaseSheet& sheet = *Sheet();
    ASSERT_EQ(sheet.ActivePageIndex(), 0);
    const int last = static_cast<int>(sheet.Pages().size()) - 1;
    ASSERT_GT(last, 1);
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int tab;
    };
    const Step steps[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 1},
        {Qt::Key_PageUp, Qt::ControlModifier, 0},
        {Qt::Key_PageUp, Qt::ControlModifier, last},
        {Qt::Key_PageDown, Qt::ControlModifier, 0},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, last},
        {Qt::Key_Tab, Qt::ControlModifier, 0},
        {Qt::Key_PageDown, Qt::ControlModifier, 1},
    };
    // From a field of the General page on; the keyboard stays on the sheet
    // as the pages turn.
    sheet.GetActivePage()->nextInFocusChain()->setFocus();
    for (const Step& step : steps) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && sheet.isAncestorOf(focus));
        QTest::keyClick(focus, step.key, step.modifiers);
        EXPECT_EQ(sheet.ActivePageIndex(), step.tab)
            << step.key << " from " << focus->metaObject()->className();
    }

    SelectTests();

    // The grid's editor ends its edit with Enter; the page holds the day.
    TypeIntoGridCell(*Page().Grid(), 4, 4, "2.5/1");
    EXPECT_EQ(UndoDepth(), 0u);
    EXPECT_EQ(Tests().days[3].doneDuringDay, 2.0f);
    Page().EstimateEdit()->setFocus();
    QTest::keyClick(Page().EstimateEdit(), Qt::Key_Return);
    EXPECT_EQ(Tests().days[3].doneDuringDay, 2.5f);
    EXPECT_EQ(UndoDepth(), 1u);

    QCheckBox& box = *Page().ChangeRequestBox();
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Space);
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(Tests().change, box.isChecked());
    EXPECT_EQ(UndoDepth(), 2u);
    // Nothing left to apply: Enter records nothing.
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(UndoDepth(), 2u);
}

// Last Reported Date moved back from 05 Mar to 03 Mar (the later days'
// records go) and applied on the General page: every tab built before the
// apply then shows what the same tab of a new sheet shows.
TEST_F(AnnouncedUpdatesWindowTest, AnApplyLeavesNoTabBuiltBeforeItStale) {
    Iteration& iteration = *Document().GetProject().iterations[0];
    Tree().SelectNode(Tree().NodeOf(&iteration));
    Settle();
    auto* sheet = dynamic_cast<IterationPropSheet*>(Sheet());
    ASSERT_NE(sheet, nullptr);
    const int tabs = static_cast<int>(sheet->Pages().size());
    for (int tab = tabs - 1; tab >= 0; --tab)
        sheet->ChangePage(tab);  // a tab behind the budget password stays unbuilt
    ASSERT_EQ(sheet->ActivePageIndex(), IterationPropSheet::General);
    ASSERT_TRUE(sheet->StoryPage()->HasWindow());

    auto* track = sheet->GeneralPage()->findChild<QDateEdit*>(QStringLiteral("picker1019"));
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->date(), QDate(2026, 3, 5));
    track->setDate(QDate(2026, 3, 3));
    prompt->Answer(PromptAnswer::Yes);  // the later days' data will be lost
    Settle();
    Sheet()->ApplyButton()->click();
    Settle();
    ASSERT_EQ(Sheet(), sheet);
    ASSERT_EQ(UndoDepth(), 1u);

    for (int tab = 0; tab < tabs; ++tab) {
        if (!sheet->Pages()[tab]->HasWindow())
            continue;
        ASSERT_TRUE(sheet->ChangePage(tab));
        EXPECT_EQ(PageContents(*sheet->Pages()[tab]), FreshPageContents(Document(), tab))
            << "tab " << tab << " " << sheet->Pages()[tab]->Title().toStdString();
    }
}

}  // namespace km::test
