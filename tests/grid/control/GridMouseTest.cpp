// Selecting, sizing and editing with the mouse; the fixed-band clicks and
// the selection reset of the program's grids.
#include "grid/control/GridWindowFixture.h"

#include <QCursor>
#include <QMouseEvent>
#include <QSignalSpy>

namespace km {
namespace {

// Rows and columns use the fixture's sizes; Record is called after Show.
class MouseTest : public test::GridWindowTest {
protected:
    void SetUp() override {
        Build(8, 6, 1, 1);
        Show(300, 200);
        Record();
    }
    void Press(QPoint p, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(grid.viewport(), Qt::LeftButton, mods, p);
    }
    // Events are processed after the release so work queued by it is finished before the checks.
    void Release(QPoint p, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, mods, p);
        QApplication::processEvents();
    }
    // Held left button with no triggering button, as a move event reports a drag.
    void MoveHeld(QPoint p) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), grid.viewport()->mapToGlobal(QPointF(p)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &move);
    }
    // No button held, as for a plain hover that only updates the mouse mode.
    void Hover(QPoint p) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), grid.viewport()->mapToGlobal(QPointF(p)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &move);
    }
};

TEST_F(MouseTest, ClickSelectsAndNotifiesAndShiftClickExtends) {
    // One gridCommand is emitted for the click.
    QSignalSpy command(&grid, &CGridCtrl::gridCommand);
    Click(2, 2);
    EXPECT_EQ(Focus(), CCellID(2, 2));
    EXPECT_EQ(grid.GetSelectionBounds(), CCellRange(2, 2, 2, 2));
    EXPECT_EQ(Notifications(LVN_ITEMCHANGING), std::vector<long>{202});
    EXPECT_EQ(Notifications(LVN_ITEMCHANGED), std::vector<long>{202});
    EXPECT_EQ(Notifications(NM_CLICK), std::vector<long>{202});
    EXPECT_EQ(command.count(), 1);

    // Shift extends from (2,2) to (4,3): 3 rows by 2 columns is 6 cells.
    Click(4, 3, Qt::ShiftModifier);
    EXPECT_EQ(grid.GetSelectionBounds(), CCellRange(2, 2, 4, 3));
    EXPECT_EQ(grid.GetSelectedCount(), 6u);
}

TEST_F(MouseTest, DraggingSelectsABlock) {
    Press(Centre(1, 1));
    MoveHeld(Centre(3, 2));
    Release(Centre(3, 2));
    EXPECT_EQ(grid.GetSelectionBounds(), CCellRange(1, 1, 3, 2));
    // The focus follows the drag to the cell where the button is released.
    EXPECT_EQ(Focus(), CCellID(3, 2));
}

TEST_F(MouseTest, CtrlClickOnASelectedCellDeselectsOnlyIt) {
    Click(1, 1);
    Click(2, 2, Qt::ShiftModifier);
    ASSERT_EQ(grid.GetSelectedCount(), 4u);
    // Ctrl on a selected cell removes just that cell, 4 becoming 3, and Ctrl on another cell adds
    // it while keeping the rest.
    Click(2, 2, Qt::ControlModifier);
    EXPECT_FALSE(grid.IsCellInSelection(2, 2));
    EXPECT_EQ(grid.GetSelectedCount(), 3u);
    Click(3, 3, Qt::ControlModifier);  // Ctrl+click elsewhere adds
    EXPECT_TRUE(grid.IsCellInSelection(3, 3));
    EXPECT_TRUE(grid.IsCellInSelection(1, 1));
}

TEST_F(MouseTest, LabelAndHeaderClicksSelectRowsAndColumns) {
    // A row label selects that row's non-fixed columns 1..5, a column header its rows 1..7, and
    // the corner every non-fixed cell.
    Click(3, 0);
    EXPECT_EQ(grid.GetSelectionBounds(), CCellRange(3, 1, 3, 5));
    Click(0, 2);
    EXPECT_EQ(grid.GetSelectionBounds(), CCellRange(1, 2, 7, 2));
    Click(0, 0);
    EXPECT_EQ(grid.GetSelectionBounds(), CCellRange(1, 1, 7, 5));
    EXPECT_EQ(Focus(), CCellID());  // a fixed cell takes the focus away

    // After the reset a row-label click selects nothing, which matches the fixed-column selection
    // being off.
    grid.ResetSortAndSelection();
    Click(3, 0);
    EXPECT_EQ(grid.GetSelectedCount(), 0u);
}

TEST_F(MouseTest, ClickOnTheFocusCellOpensTheEditor) {
    Click(2, 2);
    EXPECT_EQ(Editor(), nullptr);
    Click(2, 2);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(grid.GetCell(2, 2)->IsEditing());
}

TEST_F(MouseTest, DraggingAColumnDividerSizesAndHides) {
    // The divider between columns 2 and 3 lies at x = 120 in the header.
    QPoint divider(119, 10);
    Hover(divider);
    EXPECT_EQ(grid.GetMouseMode(), CGridCtrl::MOUSE_OVER_COL_DIVIDE);
    Press(divider);
    // Column 2 starts at x 80, so dragging its right edge to 150 makes it 150 - 80 = 70 wide.
    MoveHeld(QPoint(150, 10));
    Release(QPoint(150, 10));
    EXPECT_EQ(grid.GetColumnWidth(2), 70);

    // Past the column's left edge: hidden.
    Hover(QPoint(149, 10));
    Press(QPoint(149, 10));
    Release(QPoint(60, 10));
    EXPECT_EQ(grid.GetColumnWidth(2), 0);
    EXPECT_EQ(grid.GetMouseMode(), CGridCtrl::MOUSE_NOTHING);
}

TEST_F(MouseTest, DoubleClickOnARowDividerSizesTheRowItBelongsTo) {
    // Row 2 gets two lines and row 3 three, both with word break, so a fitted height exceeds
    // kHeight and row 3 needs more.
    grid.SetItemTextPlain(2, 0, u"two\nlines");
    grid.GetCell(2, 0)->SetFormat(DT_WORDBREAK);
    grid.GetCell(3, 0)->SetFormat(DT_WORDBREAK);
    grid.SetItemTextPlain(3, 0, u"three\nlines\nhere");
    // Just below the divider between rows 2 and 3: the row above.
    QPoint below(10, 3 * kHeight + 1);
    Hover(below);
    ASSERT_EQ(grid.GetMouseMode(), CGridCtrl::MOUSE_OVER_ROW_DIVIDE);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, below);
    EXPECT_GT(grid.GetRowHeight(2), kHeight);
    EXPECT_EQ(grid.GetRowHeight(3), kHeight);
    // Just above the next divider: the row itself.
    QPoint above(10, grid.GetRowHeight(0) + grid.GetRowHeight(1) + grid.GetRowHeight(2) + kHeight - 2);
    Hover(above);
    ASSERT_EQ(grid.GetMouseMode(), CGridCtrl::MOUSE_OVER_ROW_DIVIDE);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, above);
    EXPECT_GT(grid.GetRowHeight(3), grid.GetRowHeight(2));
}

TEST_F(MouseTest, HoldingTheButtonBelowTheWindowScrollsAndExtendsTheSelection) {
    // 30 rows so there is room to scroll down; the bars are reset for the new size.
    Build(30, 6, 1, 1);
    grid.ResetScrollBars();
    // Taken before scrolling: row 2 may have left the window by the release.
    const QPoint start = Centre(2, 2);
    Press(start);
    // Puts the cursor 30 pixels below the viewport while the button is held.
    QCursor::setPos(grid.viewport()->mapToGlobal(QPoint(start.x(), grid.viewport()->height() + 30)));
    if (grid.viewport()->mapFromGlobal(QCursor::pos()).y() <= grid.viewport()->height())
        GTEST_SKIP() << "the platform does not move the cursor";
    // The auto-scroll timer runs on; a loaded machine only gives it fewer ticks.
    (void)QTest::qWaitFor([&] { return grid.GetSelectionBounds().maxRow > 9; }, 5000);
    Release(start);
    EXPECT_GT(grid.GetScrollPosition(SB_VERT), 0);
    CCellRange selected = grid.GetSelectionBounds();
    EXPECT_EQ(selected.minRow, 2);
    EXPECT_GT(selected.maxRow, 9);
}

TEST_F(MouseTest, RightClickMovesTheFocusAndNotifies) {
    // A right click on a row label puts the focus on that row's first non-fixed cell.
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, Centre(4, 0));
    EXPECT_EQ(Focus(), CCellID(4, 1));
    EXPECT_EQ(Notifications(NM_RCLICK), std::vector<long>{400});
}

TEST_F(MouseTest, ClearSelectionSwitchesSelectionOff) {
    Click(1, 1);
    Click(3, 3, Qt::ShiftModifier);
    ASSERT_GT(grid.GetSelectedCount(), 0u);
    // Clearing switches selection off altogether, besides emptying it and removing the focus.
    grid.ClearSelection();
    EXPECT_FALSE(grid.IsSelectable());
    EXPECT_EQ(grid.GetSelectedCount(), 0u);
    EXPECT_EQ(Focus(), CCellID());

    Click(2, 2);
    Click(4, 4, Qt::ShiftModifier);
    // Neither clicks nor SelectRange select anything now, though clicks still move the focus and
    // F2 still opens the editor.
    grid.SelectRange(1, 1, 3, 3);
    EXPECT_EQ(grid.GetSelectedCount(), 0u);
    EXPECT_FALSE(grid.GetSelectionBounds().IsValid());
    // Focus and editing still work.
    EXPECT_EQ(Focus(), CCellID(4, 4));
    Key(Qt::Key_F2);
    EXPECT_NE(Editor(), nullptr);
}

}  // namespace
}  // namespace km
