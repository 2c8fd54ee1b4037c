// The sheet framework on a sheet of test pages shown in a project's view.
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

#include "SheetFixture.h"
#include "sheets/SheetTabBar.h"

namespace km::test {

namespace {

QString Text(const QPushButton* button) {
    return button->text();
}

// Only a press is sent, at the tab's centre; the tests expect the tab change, and any question
// about leaving, to happen on that press.
void ClickTab(TestSheet& sheet, int index) {
    SheetTabBar* tabs = sheet.TabBar();
    const QPoint at = tabs->tabRect(index).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, tabs->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(tabs, &press);
}

}  // namespace

TEST_F(SheetFixture, ViewShowsTheSheetOfItsKindAndNamesTheOthers) {
    TestSheet& sheet = Select(1);
    EXPECT_EQ(sheet.name->edit->text(), "Check");
    EXPECT_EQ(sheet.ActivePageIndex(), 0);
    EXPECT_TRUE(sheet.name->HasWindow());
    // Page 1 has never been shown, so it has no window yet.
    EXPECT_FALSE(sheet.number->HasWindow());
    EXPECT_EQ(Text(sheet.UndoButton()), "Undo");
    EXPECT_EQ(Text(sheet.ApplyButton()), "Unchanged");
    EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
    // The buttons sit at the bottom right, Undo left of Apply, the page above them.
    const QRect apply = sheet.ApplyButton()->geometry();
    // The Apply button ends a quarter of its own width in from the view's right edge: an 80-pixel
    // button ends 20 pixels short of it.
    EXPECT_EQ(apply.right() + 1, View().width() - apply.width() / 4);
    EXPECT_LT(sheet.UndoButton()->geometry().right(), apply.left());
    EXPECT_LT(sheet.name->geometry().bottom(), apply.top());

    // A page's grid reaches to the right and bottom of the view, less the
    // button height and the button rows.
    ClickTab(sheet, 2);
    ASSERT_NE(sheet.counting->grid, nullptr);
    const int h = sheet.ApplyButton()->height();
    const QRect grid = sheet.counting->grid->geometry();
    EXPECT_EQ(grid.topLeft(), QPoint(10, 10));
    // The grid starts at (10, 10) and ends one button height short of the right edge, and 11/4
    // button heights above the bottom, by integer division: with h = 25 that is 68 pixels.
    EXPECT_EQ(grid.x() + grid.width(), View().width() - h);
    EXPECT_EQ(grid.y() + grid.height(), View().height() - (11 * h) / 4);

    // A story has no sheet, so the view shows a line of text instead.
    Tree().SelectNode(StoryNode());
    EXPECT_EQ(View().GetSheet(), nullptr);
    EXPECT_EQ(View().ShownText(), "story: Login");
}

// Applying from tab 1 still runs the General page's apply, and records one undo step that
// remembers tab 1.
TEST_F(SheetFixture, ApplyOnAnyTabGoesThroughTheGeneralPageAndRecordsOneStep) {
    TestSheet& sheet = Select(0);
    ClickTab(sheet, 1);
    ASSERT_EQ(sheet.ActivePageIndex(), 1);
    Type(sheet.number->edit, "8");
    EXPECT_TRUE(View().IsActivePageModified());
    View().PressApply();

    EXPECT_EQ(TaskAt(0).estimation, 8.0f);
    // The General page's apply counter proves it ran, although tab 1 was the active tab.
    EXPECT_EQ(sheet.name->applies, 1);
    EXPECT_TRUE(doc->IsModified());
    ASSERT_EQ(UndoDepth(), 1u);
    EXPECT_EQ(Model().undoHistory->undoStack.back().pageIndex, 1);
    // Every other page is refreshed; only pages with a window reload.
    EXPECT_EQ(sheet.name->refreshes, 1);
    EXPECT_EQ(sheet.counting->refreshes, 1);
    // The counting page was never shown in this test, so it is refreshed but has no window to
    // reload.
    EXPECT_EQ(sheet.counting->loads, 0);
    EXPECT_FALSE(View().IsActivePageModified());
    // The apply never moves the sheet.
    EXPECT_EQ(sheet.ActivePageIndex(), 1);

    // Undo takes the step back and reopens the sheet on its tab.
    ASSERT_TRUE(doc->UndoRedo(false));
    EXPECT_EQ(TaskAt(0).estimation, 5.0f);
    ASSERT_NE(Sheet(), nullptr);
    EXPECT_EQ(Sheet()->ActivePageIndex(), 1);
    // The sheet is rebuilt on tab 1, and its edit is reloaded from the restored model value.
    EXPECT_EQ(Sheet()->number->edit->text(), "5");
}

TEST_F(SheetFixture, AnInvalidPageIsNeitherAppliedNorLeft) {
    TestSheet& sheet = Select(0);
    ClickTab(sheet, 1);
    // 500 exceeds the page's limit of 100: a message with no icon appears and the text is selected
    // for retyping.
    Type(sheet.number->edit, "500");
    View().PressApply();
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.Text(0), "At most 100.");
    EXPECT_EQ(prompt.shown[0].icon, PromptIcon::None);
    EXPECT_EQ(sheet.number->edit->selectedText(), "500");
    EXPECT_EQ(TaskAt(0).estimation, 5.0f);
    EXPECT_EQ(UndoDepth(), 0u);
    EXPECT_FALSE(doc->IsModified());

    // Leaving asks nothing but shows the message and stays.
    ClickTab(sheet, 0);
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_EQ(prompt.Text(1), "At most 100.");
    EXPECT_EQ(sheet.ActivePageIndex(), 1);
    // The refused switch leaves the sheet's updates enabled.
    EXPECT_TRUE(sheet.updatesEnabled());
    EXPECT_FALSE(View().IsActivePageValid());
}

TEST_F(SheetFixture, UndoReloadsTheControlsAndDeletesANewTaskThroughTheTree) {
    TestSheet& sheet = Select(0);
    Type(sheet.name->edit, "Formular");
    // Undo on an unapplied edit reloads the control from the model.
    View().PressUndo();
    EXPECT_EQ(sheet.name->edit->text(), "Form");
    EXPECT_FALSE(View().IsActivePageModified());

    Tree().SelectNode(StoryNode());
    Tree().AddTask();
    TestSheet* added = Sheet();
    ASSERT_NE(added, nullptr);
    // A freshly added task's page counts as new and as modified.
    EXPECT_TRUE(View().IsAnyPageNew());
    EXPECT_TRUE(View().IsActivePageModified());
    prompt.Answer(PromptAnswer::Yes);
    View().PressUndo();
    Idle();  // the tree's Delete is posted
    ASSERT_EQ(prompt.shown.size(), 1u);
    // The question names the new task as number 3 with an empty name; answering Yes removes it,
    // leaving two tasks.
    EXPECT_EQ(prompt.Text(0), "Do you really want to delete '3: '?");
    EXPECT_EQ(Model().iterations[0]->stories[0]->tasks.size(), 2u);
}

TEST_F(SheetFixture, ButtonsAndStatusPaneFollowTheActivePage) {
    TestSheet& sheet = Select(0);
    // Idle lets the posted button and status updates run before they are read.
    Idle();
    EXPECT_EQ(Text(sheet.ApplyButton()), "Unchanged");
    EXPECT_FALSE(sheet.UndoButton()->isEnabled());
    EXPECT_EQ(status, u"");

    Type(sheet.name->edit, "");
    Idle();
    // An empty name is invalid, yet Apply stays enabled and shows "Validation!", while the status
    // pane gets the reason.
    EXPECT_EQ(Text(sheet.ApplyButton()), "Validation!");
    EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
    EXPECT_TRUE(sheet.UndoButton()->isEnabled());
    EXPECT_EQ(status, u"The name is empty.");

    Type(sheet.name->edit, "Form 2");
    Idle();
    EXPECT_EQ(Text(sheet.ApplyButton()), "Apply");
    EXPECT_EQ(status, u"");

    // Another document is active: nothing is touched.
    active = nullptr;
    Type(sheet.name->edit, "");
    Idle();
    EXPECT_EQ(Text(sheet.ApplyButton()), "Apply");
    EXPECT_EQ(status, u"");
}

TEST_F(SheetFixture, EnterInAFieldAppliesAndEscapeNeverUndoes) {
    TestSheet& sheet = Select(0);
    Type(sheet.name->edit, "Form 2");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape leaves the typed text as it is.
    QApplication::sendEvent(sheet.name->edit, &escape);
    EXPECT_EQ(sheet.name->edit->text(), "Form 2");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(sheet.name->edit, &enter);
    EXPECT_EQ(TaskAt(0).name, "Form 2");
    EXPECT_EQ(UndoDepth(), 1u);
    // Unchanged: Enter does nothing.
    QApplication::sendEvent(sheet.name->edit, &enter);
    EXPECT_EQ(UndoDepth(), 1u);
}

// The question when a modified valid tab is left, answer by answer.
TEST_F(SheetFixture, LeavingAModifiedTabAsks) {
    struct Case {
        PromptAnswer answer;
        const char* typed;
        int tabAfter;
        float estimate;
        size_t undoDepth;
    };
    const Case cases[] = {
        {PromptAnswer::Cancel, "9", 1, 5.0f, 0},
        {PromptAnswer::No, "9", 2, 5.0f, 0},
        // Yes on a tab other than General marks the document and records.
        {PromptAnswer::Yes, "9", 2, 9.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // The sheet opens on the static lastPage, which the assert below confirms as tab 1.
        TestSheet::lastPage = 1;
        // The No case works on the second task, so its estimate is read from TaskAt(1).
        TestSheet& sheet = Select(c.answer == PromptAnswer::No ? 1 : 0);
        ASSERT_EQ(sheet.ActivePageIndex(), 1);
        // Each case starts unmodified, with an empty undo stack and estimates of 5, whatever the
        // case before left.
        doc->SetModifiedFlag(false);
        Model().undoHistory->ClearUndo();
        TaskAt(0).estimation = 5.0f;
        TaskAt(1).estimation = 5.0f;
        sheet.number->LoadControls();
        Type(sheet.number->edit, c.typed);
        prompt.Answer(c.answer);
        ClickTab(sheet, 2);
        // The leave question is the last prompt shown in every case.
        EXPECT_EQ(prompt.Text(prompt.shown.size() - 1),
                  "Data in the tab has been changed. Do you want to save changes?");
        EXPECT_EQ(sheet.ActivePageIndex(), c.tabAfter);
        EXPECT_EQ((c.answer == PromptAnswer::No ? TaskAt(1) : TaskAt(0)).estimation, c.estimate);
        EXPECT_EQ(UndoDepth(), c.undoDepth);
        EXPECT_EQ(doc->IsModified(), c.undoDepth > 0);
        EXPECT_TRUE(sheet.updatesEnabled());
        if (c.tabAfter == 2) {
            // lastPage follows the tab actually reached.
            EXPECT_EQ(TestSheet::lastPage, 2);
        }
    }
}

TEST_F(SheetFixture, LeavingWithYesStaysWhenTheApplyStops) {
    TestSheet& sheet = Select(0);
    // The page's own check passes, the standard length check refuses.
    Type(sheet.name->edit, "A name far longer than twenty");
    prompt.Answer(PromptAnswer::Yes);
    ClickTab(sheet, 1);
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_EQ(prompt.Text(1), "Enter at most 20 characters.");
    EXPECT_EQ(sheet.ActivePageIndex(), 0);
    EXPECT_EQ(TaskAt(0).name, "Form");

    // The General page's question answered No stops the apply as well.
    Type(sheet.name->edit, "Thirteen char");
    prompt.Answer(PromptAnswer::Yes);
    // Yes answers the leave question and No answers the General page's own question; that question
    // is prompt 3, after the two prompts above and the new leave question.
    prompt.Answer(PromptAnswer::No);
    ClickTab(sheet, 1);
    EXPECT_EQ(prompt.Text(3), "A long name. Keep it?");
    EXPECT_EQ(sheet.ActivePageIndex(), 0);
    EXPECT_EQ(TaskAt(0).name, "Form");
    EXPECT_EQ(sheet.name->edit->text(), "Thirteen char");
    EXPECT_TRUE(sheet.updatesEnabled());
}

TEST_F(SheetFixture, ANewTaskKeepsItsTabOnNo) {
    Tree().SelectNode(StoryNode());
    Tree().AddTask();
    TestSheet& sheet = *Sheet();
    Type(sheet.name->edit, "New one");
    prompt.Answer(PromptAnswer::No);
    ClickTab(sheet, 1);
    // Unlike an existing task, a new task answered No stays on its tab and keeps the typed name.
    EXPECT_EQ(sheet.ActivePageIndex(), 0);
    EXPECT_EQ(sheet.name->edit->text(), "New one");
}

// The tree's question before another node is selected.
TEST_F(SheetFixture, TheTreeAsksBeforeLeavingAModifiedPage) {
    struct Case {
        const char* name;
        const char* typed;
        std::vector<PromptAnswer> answers;
        bool moves;
        const char* stored;
        size_t undoDepth;
    };
    const Case cases[] = {
        {"yes, valid", "Form 2", {PromptAnswer::Yes}, true, "Form 2", 1},
        {"yes, invalid", "", {PromptAnswer::Yes}, false, "Form", 0},
        {"yes, but the apply asks and gets no",
         "Thirteen char",
         {PromptAnswer::Yes, PromptAnswer::No},
         false,
         "Form",
         0},
        {"no", "Form 2", {PromptAnswer::No}, true, "Form", 0},
        {"cancel", "Form 2", {PromptAnswer::Cancel}, false, "Form", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name, its tree node, the undo stack and the modified flag are reset, and any edits
        // left by the case before are undone, so the selections below ask nothing.
        TaskAt(0).name = "Form";
        Tree().RefreshTaskNode(TaskAt(0));
        Model().undoHistory->ClearUndo();
        doc->SetModifiedFlag(false);
        if (Sheet())
            View().PressUndo();  // the edits of the case before
        // Selecting task 1 first makes Select(0) a real change of node.
        Tree().SelectNode(TaskNode(1));
        TestSheet& sheet = Select(0);
        Type(sheet.name->edit, c.typed);
        for (PromptAnswer answer : c.answers)
            prompt.Answer(answer);
        Tree().SelectNode(TaskNode(1));
        EXPECT_EQ(Tree().currentItem() == TaskNode(1), c.moves);
        EXPECT_EQ(TaskAt(0).name, c.stored);
        EXPECT_EQ(UndoDepth(), c.undoDepth);
        EXPECT_EQ(doc->IsModified(), c.undoDepth > 0);
        if (!c.moves) {
            EXPECT_EQ(Sheet()->name->edit->text(), c.typed);
        }
    }
}

// A click on another node asks from inside the tree's mouse handling; when
// the page keeps its edits, the highlighted node must still be the one whose
// sheet is shown, or the tree's commands would act on a node the user does
// not see as chosen.
TEST_F(SheetFixture, AClickRefusedByTheQuestionLeavesTheHighlightOnTheShownNode) {
    const struct {
        const char* name;
        const char* typed;
        std::vector<PromptAnswer> answers;
    } cases[] = {
        {"cancel", "Form 2", {PromptAnswer::Cancel}},
        {"yes, invalid", "", {PromptAnswer::Yes}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (Sheet())
            View().PressUndo();
        TestSheet& sheet = Select(0);
        Type(sheet.name->edit, c.typed);
        for (PromptAnswer answer : c.answers)
            prompt.Answer(answer);
        QWidget* viewport = Tree().viewport();
        const QPoint at = Tree().visualItemRect(TaskNode(1)).center();
        // A real click through the viewport, so that the question is raised inside the tree's
        // mouse handling.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        Idle();
        // Both the current item and the selection must stay on the task whose sheet is shown.
        EXPECT_EQ(Tree().currentItem(), TaskNode(0));
        EXPECT_EQ(Tree().selectedItems(), QList<QTreeWidgetItem*>{TaskNode(0)});
        EXPECT_EQ(Sheet()->name->edit->text(), c.typed);
    }
}

}  // namespace km::test

namespace km::test {

TEST_F(SheetFixture, RendersForALook) {
    TestSheet& sheet = Select(0);
    // An empty name puts the validation state into the picture.
    Type(sheet.name->edit, "");
    Idle();
    const QString path = QString::fromLocal8Bit(qgetenv("KM_RENDER_DIR"));
    // The image is written only when KM_RENDER_DIR is set; otherwise the test checks only that the
    // grab succeeds.
    if (!path.isEmpty())
        frame->grab().save(path + "/sheet-framework.png");
    EXPECT_FALSE(frame->grab().isNull());
}

}  // namespace km::test
