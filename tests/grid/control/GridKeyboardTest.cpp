// The key table on a grid with fixed bands and a hidden row and column.
#include "grid/control/GridWindowFixture.h"

#include "grid/control/GridKeys.h"

#include <QClipboard>
#include <QScrollBar>
#include <QWheelEvent>

namespace km {
namespace {

// Shown in 200 x 140, so some cells lie outside the window and moves must scroll to them.
class KeyboardTest : public test::GridWindowTest {
protected:
    // 10 x 8 with one fixed row and column; row 3 and column 3 hidden.
    void SetUp() override {
        Build(10, 8, 1, 1);
        grid.SetRowHeight(3, 0);
        grid.SetColumnWidth(3, 0);
        Show(200, 140);
    }
};

// One table row: the starting focus, the key with its modifiers and the focus expected afterwards.
struct KeyCase {
    const char* name;
    CCellID from;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    CCellID to;
};

TEST_F(KeyboardTest, KeyTableMovesTheFocus) {
    const KeyCase cases[] = {
        {"right skips the hidden column", {1, 2}, Qt::Key_Right, {}, {1, 4}},
        {"left skips the hidden column", {1, 4}, Qt::Key_Left, {}, {1, 2}},
        {"left stops at the fixed column", {1, 1}, Qt::Key_Left, {}, {1, 1}},
        {"right stops at the last column", {1, 7}, Qt::Key_Right, {}, {1, 7}},
        {"down skips the hidden row", {2, 1}, Qt::Key_Down, {}, {4, 1}},
        {"up skips the hidden row", {4, 1}, Qt::Key_Up, {}, {2, 1}},
        {"up stops at the fixed row", {1, 1}, Qt::Key_Up, {}, {1, 1}},
        {"tab moves right", {1, 2}, Qt::Key_Tab, {}, {1, 4}},
        {"tab wraps to the next shown row", {2, 7}, Qt::Key_Tab, {}, {4, 1}},
        {"tab on the last cell stays", {9, 7}, Qt::Key_Tab, {}, {9, 7}},
        {"shift+tab moves left", {1, 4}, Qt::Key_Backtab, Qt::ShiftModifier, {1, 2}},
        {"shift+tab wraps back", {4, 1}, Qt::Key_Backtab, Qt::ShiftModifier, {2, 7}},
        {"shift+tab on the first cell stays", {1, 1}, Qt::Key_Backtab, Qt::ShiftModifier, {1, 1}},
        {"home goes to the first column", {5, 6}, Qt::Key_Home, {}, {5, 1}},
        {"ctrl+home goes to the first cell", {5, 6}, Qt::Key_Home, Qt::ControlModifier, {1, 1}},
        {"end goes to the last column", {5, 2}, Qt::Key_End, {}, {5, 7}},
        {"ctrl+end goes to the last cell", {5, 2}, Qt::Key_End, Qt::ControlModifier, {9, 7}},
        {"page up without scrolling goes to the first row", {5, 2}, Qt::Key_PageUp, {}, {1, 2}},
    };
    for (const KeyCase& c : cases) {
        // Each case starts from an unscrolled view; the page-up case relies on it.
        grid.SetScrollPosition(SB_HORZ, 0);
        grid.SetScrollPosition(SB_VERT, 0);
        grid.SetFocusCell(c.from);
        Key(c.key, c.mods);
        EXPECT_EQ(Focus(), c.to) << c.name;
        // Whenever the focus moved, the grid must also have scrolled it into view.
        if (c.to != c.from) {
            EXPECT_TRUE(grid.IsCellVisible(Focus().row, Focus().col)) << c.name;
        }
    }
}

TEST_F(KeyboardTest, TabWrapScrollsBackToTheLeft) {
    grid.SetFocusCell(1, 6);
    // Tab to column 7 scrolls right; the wrap to row 2 must bring the view back to position 0.
    Key(Qt::Key_Tab);  // to column 7, scrolling right
    ASSERT_EQ(Focus(), CCellID(1, 7));
    ASSERT_GT(grid.GetScrollPosition(SB_HORZ), 0);
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focus(), CCellID(2, 1));
    EXPECT_EQ(grid.GetScrollPosition(SB_HORZ), 0);
}

TEST_F(KeyboardTest, PageDownMovesByTheScrolledRows) {
    grid.SetFocusCell(1, 1);
    Key(Qt::Key_PageDown);
    CCellID top = grid.GetTopLeftScrolledCell();
    ASSERT_GT(top.row, 1);
    // Page down moves the focus by as many rows as the view scrolled: if row 6 becomes the top
    // scrolled row, the focus goes from row 1 to 1 + 5 = 6.
    EXPECT_EQ(Focus().row, 1 + (top.row - 1));
    Key(Qt::Key_PageDown);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(Focus().row, 9);  // no further scrolling: the last row
}

TEST_F(KeyboardTest, ShiftExtendsTheSelectionButTabDoesNot) {
    grid.SetFocusCell(1, 1);
    grid.SetSelectionStartCell(CCellID(1, 1));
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(grid.GetSelectionBounds(), CCellRange(1, 1, 2, 2));
    // The key is Tab with Shift held, which moves back to (2,1) and starts a single-cell
    // selection.
    Key(Qt::Key_Tab, Qt::ShiftModifier);  // Shift+Tab moves back and starts afresh
    EXPECT_EQ(grid.GetSelectionBounds(), CCellRange(2, 1, 2, 1));
    // Down skips hidden row 3, and the selection follows the focus to (4,1).
    Key(Qt::Key_Down);
    EXPECT_EQ(grid.GetSelectionBounds(), CCellRange(4, 1, 4, 1));
}

TEST_F(KeyboardTest, DeleteEmptiesTheSelectedCellsAndKeepsTheFocus) {
    grid.SetFocusCell(1, 1);
    grid.SelectRange(1, 1, 2, 2);
    // Adds read-only to the existing state bits instead of replacing them.
    grid.SetItemState(2, 2, grid.GetItemState(2, 2) | GVIS_READONLY);
    Key(Qt::Key_Delete);
    EXPECT_EQ(grid.GetItemText(1, 1), u"");
    EXPECT_EQ(grid.GetItemText(2, 1), u"");
    EXPECT_EQ(grid.GetItemText(2, 2), Text(2, 2));  // read-only keeps its text
    EXPECT_EQ(Focus(), CCellID(1, 1));
}

TEST_F(KeyboardTest, WithoutAFocusCellKeysDoNothing) {
    // (-1,-1) clears the focus, which then equals a default CCellID.
    grid.SetFocusCell(-1, -1);
    Key(Qt::Key_Down);
    Key(Qt::Key_5);
    EXPECT_EQ(Focus(), CCellID());
    EXPECT_EQ(grid.GetItemText(1, 1), Text(1, 1));
}

TEST_F(KeyboardTest, TheWheelIsLeftToTheParent) {
    // Rebuilt with 40 rows so there is something the wheel could scroll; ResetScrollBars updates
    // the bars for the new size.
    Build(40, 8, 1, 1);
    grid.ResetScrollBars();
    QWheelEvent wheel(QPointF(50, 50), grid.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &wheel);
    // The position stays 0 and the event stays unaccepted, so the wheel goes on to the parent.
    EXPECT_EQ(grid.GetScrollPosition(SB_VERT), 0);
    EXPECT_FALSE(wheel.isAccepted());
}

TEST_F(KeyboardTest, CtrlShortcutsCopyAndSelectAll) {
    grid.SetFocusCell(1, 1);
    // Ctrl+A selects every non-fixed cell, the hidden row and column included in the bounds.
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid.GetSelectionBounds(), CCellRange(1, 1, 9, 7));
    grid.SelectRange(1, 1, 1, 2);
    // The copy joins the cells of a row with a tab.
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("r1c1\tr1c2"));
    EXPECT_EQ(grid.GetItemText(1, 1), Text(1, 1));  // Ctrl+C types nothing
}

}  // namespace
}  // namespace km
