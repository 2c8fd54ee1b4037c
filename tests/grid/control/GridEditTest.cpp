// In-place editing: how typing, F2, clicks and the closing keys open,
// carry on and end the editor, and which cells refuse it.
#include "grid/control/GridWindowFixture.h"

#include "grid/control/CGridCellCheck.h"
#include "grid/control/CInPlaceEdit.h"

#include <QLineEdit>

namespace km {
namespace {

// SetUp gives each test cell (2,2) with the text "12" and the focus on it.
class EditTest : public test::GridWindowTest {
protected:
    void SetUp() override {
        Build(6, 5, 1, 1);
        Show(300, 200);
        Record();
        grid.SetItemTextPlain(2, 2, u"12");
        grid.SetFocusCell(2, 2);
    }
    // Null while no editor is open or when the editor is not a QLineEdit.
    QLineEdit* Edit() const { return qobject_cast<QLineEdit*>(Editor()); }
};

TEST_F(EditTest, FirstCharactersOpenTheEditor) {
    struct Case {
        const char* name;
        Qt::Key key;
        QString text;          // what the key types
        const char16_t* cell;  // the cell while the editor is open
    };
    const Case cases[] = {
        {"a digit replaces the text", Qt::Key_7, "7", u"7"},
        {"a letter replaces the text", Qt::Key_A, "a", u"a"},
        {"backspace clears", Qt::Key_Backspace, "", u""},
        {"space selects and types nothing", Qt::Key_Space, " ", u"12"},
        {"a dollar sign only opens", Qt::Key_Dollar, "$", u"12"},
        {"an opening parenthesis only opens", Qt::Key_ParenLeft, "(", u"12"},
        {"an asterisk is typed", Qt::Key_Asterisk, "*", u"*"},
        {"enter selects the text", Qt::Key_Return, "\r", u"12"},
    };
    // Each case restores the text and the focus, since the previous case changed the cell and
    // closed its editor.
    for (const Case& c : cases) {
        grid.SetItemTextPlain(2, 2, u"12");
        grid.SetFocusCell(2, 2);
        grid.setFocus();
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, c.text);
        QApplication::sendEvent(&grid, &press);
        QApplication::processEvents();
        ASSERT_NE(Edit(), nullptr) << c.name;
        EXPECT_EQ(grid.GetItemText(2, 2), c.cell) << c.name;
        EXPECT_EQ(Edit()->text().toStdU16String(), c.cell) << c.name;
        // Keys that keep the old text must leave all of it selected, ready to be overwritten.
        if (std::u16string(c.cell) == u"12") {
            EXPECT_EQ(Edit()->selectedText(), QStringLiteral("12")) << c.name;
        }
        // The cell is marked modified even by keys that typed nothing.
        EXPECT_TRUE(grid.GetItemState(2, 2) & GVIS_MODIFIED) << c.name;
        // Events are processed before the check, so a closing that finishes in the event loop
        // counts.
        grid.EndEditing();
        QApplication::processEvents();
        EXPECT_EQ(Edit(), nullptr) << c.name;
    }
}

// Each keystroke is written into the cell while the editor is open, and Escape puts back the text
// from before the edit.
TEST_F(EditTest, EveryKeystrokeReachesTheCellAndEscapeRestoresIt) {
    Type('7');
    Type('8');
    EXPECT_EQ(grid.GetItemText(2, 2), u"78");
    Key(Qt::Key_Escape);
    EXPECT_EQ(grid.GetItemText(2, 2), u"12");
    EXPECT_EQ(Edit(), nullptr);
    EXPECT_EQ(Focus(), CCellID(2, 2));
}

// The arrow commits "5" and reopens the editor on the new cell with its text selected; Tab and
// Shift+Tab keep editing, and Return closes it without moving.
TEST_F(EditTest, AnArrowAfterTypingMovesOnAndKeepsEditing) {
    Type('5');
    Key(Qt::Key_Down);
    EXPECT_EQ(grid.GetItemText(2, 2), u"5");
    EXPECT_EQ(Focus(), CCellID(3, 2));
    ASSERT_NE(Edit(), nullptr);
    EXPECT_EQ(Edit()->selectedText().toStdU16String(), Text(3, 2));
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focus(), CCellID(3, 3));
    EXPECT_NE(Edit(), nullptr);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), CCellID(3, 2));
    Key(Qt::Key_Tab);
    ASSERT_NE(Edit(), nullptr);
    Key(Qt::Key_Return);
    EXPECT_EQ(Focus(), CCellID(3, 3));
    EXPECT_EQ(Edit(), nullptr);
}

// The first click focuses the cell and the second opens the editor, so plain arrows move the caret
// and not the focus.
TEST_F(EditTest, AnArrowAfterAClickStaysInTheText) {
    Click(2, 2);
    Click(2, 2);
    ASSERT_NE(Edit(), nullptr);
    Key(Qt::Key_Right);
    Key(Qt::Key_Left);
    EXPECT_NE(Edit(), nullptr);
    EXPECT_EQ(Focus(), CCellID(2, 2));
    Key(Qt::Key_Down, Qt::ControlModifier);  // with Ctrl it leaves
    EXPECT_EQ(Focus(), CCellID(3, 2));
}

TEST_F(EditTest, F2OpensWithTheTextSelected) {
    Key(Qt::Key_F2);
    ASSERT_NE(Edit(), nullptr);
    EXPECT_EQ(Edit()->selectedText(), QStringLiteral("12"));
    EXPECT_FALSE(static_cast<CInPlaceEdit*>(Edit())->GetExitOnArrows());
}

// Four refusals in turn: a read-only cell, a check-box cell, editing switched off, and a vetoed
// begin notification.
TEST_F(EditTest, RefusingCellsNeverOpenTheEditor) {
    grid.SetItemState(2, 2, GVIS_READONLY);
    Type('7');
    EXPECT_EQ(Edit(), nullptr);
    EXPECT_EQ(grid.GetItemText(2, 2), u"12");

    ASSERT_TRUE(grid.SetCellType(2, 3, CGridCellCheck::ClassRecord()));
    grid.SetFocusCell(2, 3);
    Type('7');
    Key(Qt::Key_F2);
    EXPECT_EQ(Edit(), nullptr);

    grid.SetFocusCell(2, 1);
    grid.EnableEditing(false);
    Type('7');
    EXPECT_EQ(Edit(), nullptr);

    grid.EnableEditing(true);
    veto.insert(LVN_BEGINLABELEDITW);
    Type('7');
    EXPECT_EQ(Edit(), nullptr);
    EXPECT_EQ(grid.GetItemText(2, 1), Text(2, 1));
}

TEST_F(EditTest, AVetoedEndPutsTheOldTextBack) {
    // A paste into the open editor is the one way its final text can differ.
    grid.SetItemTextPlain(2, 2, u"12");
    grid.OnEditCell(2, 2, QPoint(-1, -1), 1);
    ASSERT_NE(Edit(), nullptr);
    // Only the end notification is vetoed, after the editor is already open.
    veto.insert(LVN_ENDLABELEDITW);
    grid.OnEndEditCell(2, 2, u"99");
    EXPECT_EQ(grid.GetItemText(2, 2), u"12");
}

TEST_F(EditTest, TheEditorGrowsWithItsTextUpToTheGridsEdge) {
    Type('x');
    ASSERT_NE(Edit(), nullptr);
    int start = Edit()->width();
    // The editor widens as text is added, but it stops at the viewport's right edge.
    for (int i = 0; i < 6; ++i)
        Type('w');
    EXPECT_GT(Edit()->width(), start);
    for (int i = 0; i < 60; ++i)
        Type('w');
    EXPECT_EQ(Edit()->geometry().right(), grid.viewport()->width());
}

TEST_F(EditTest, ClickingElsewhereEndsTheEdit) {
    // The click elsewhere commits "4" and leaves the cell out of editing.
    Type('4');
    Click(4, 4);
    EXPECT_EQ(Edit(), nullptr);
    EXPECT_EQ(grid.GetItemText(2, 2), u"4");
    EXPECT_FALSE(grid.GetCell(2, 2)->IsEditing());
}

}  // namespace
}  // namespace km
