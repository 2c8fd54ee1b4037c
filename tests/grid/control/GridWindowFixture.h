/*
 * Gives input tests a shown, focused CGridCtrl. Build sets the counts, fixes every column at 40
 * and every row at 20 pixels, and fills each cell with its own coordinates. Show makes the window
 * active. The click, key and type helpers send input and then drain the event queue, so the grid's
 * reaction is visible when they return. Record installs a notify handler that logs each code with
 * its cell and answers -1 for codes in veto; Notifications reads that log back.
 */
#pragma once
// A shown, active grid window for tests of input: rows x cols cells of
// 40 x 20 pixels with fixed bands, and helpers that click, type and read.

#include "grid/control/CGridCellBase.h"
#include "grid/control/CGridCtrl.h"
#include "grid/control/FixedMeasurer.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace km::test {

class GridWindowTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 40;
    static constexpr int kHeight = 20;

    // The counts are set first; the loops after them then address every row and column index below
    // those counts.
    void Build(int rows, int cols, int fixedRows, int fixedCols) {
        grid.SetRowCount(rows);
        grid.SetColumnCount(cols);
        grid.SetFixedRowCount(fixedRows);
        grid.SetFixedColumnCount(fixedCols);
        for (int c = 0; c < cols; ++c)
            grid.SetColumnWidth(c, kWidth);
        for (int r = 0; r < rows; ++r)
            grid.SetRowHeight(r, kHeight);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                grid.SetItemTextPlain(r, c, Text(r, c));
    }
    // Builds the label from single digits, so row 1, column 3 gives "r1c3". From index 10 on, the
    // character after '9' is used, so the labels read as digits only for indices 0 to 9.
    static std::u16string Text(int r, int c) {
        return u"r" + std::u16string(1, static_cast<char16_t>(u'0' + r)) + u"c" +
               std::u16string(1, static_cast<char16_t>(u'0' + c));
    }
    // An ASSERT failure in this void helper returns only from the helper, not from the calling
    // test. Focus is set after activation so that key clicks reach the grid. processEvents lets
    // pending show and focus events run before any input is sent.
    void Show(int width = 300, int height = 200) {
        grid.resize(width, height);
        grid.show();
        grid.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
        grid.setFocus();
        QApplication::processEvents();
    }
    // Takes the integer midpoint of the viewport-relative bounds; for example, left 40 and right
    // 80 give x 60.
    QPoint Centre(int row, int col) {
        GridRect r;
        EXPECT_TRUE(grid.GetCellBounds(row, col, r)) << row << "," << col;
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void Click(int row, int col, Qt::KeyboardModifiers mods = {}) { Click(Centre(row, col), mods); }
    // Mouse input goes to viewport(), where a Qt scroll area receives its mouse events, rather
    // than to the grid widget itself.
    void Click(QPoint point, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, mods, point);
        QApplication::processEvents();
    }
    // Keys go to whichever widget has focus, so once an editor is open they reach the editor
    // rather than the grid. The grid is used only when nothing has focus.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &grid, key, mods);
        QApplication::processEvents();
    }
    // Uses the same target rule as Key, but sends a single character.
    void Type(char c) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &grid;
        QTest::keyClick(target, c);
        QApplication::processEvents();
    }
    CCellID Focus() const { return grid.GetFocusCell(); }
    // Returns the edit widget only while the focus cell is being edited. It returns nullptr when
    // the cell is not editing and also when GetCell finds no cell.
    QWidget* Editor() const {
        CCellID f = grid.GetFocusCell();
        CGridCellBase* cell = grid.GetCell(f.row, f.col);
        return cell && cell->IsEditing() ? cell->GetEditWnd() : nullptr;
    }
    // Encodes each matching note as row * 100 + col, so row 2, column 3 reads 203. The code stays
    // unambiguous only while col is below 100. Results keep the order in which the grid sent them.
    std::vector<long> Notifications(int code) const {
        std::vector<long> out;
        for (auto& n : notes)
            if (n.code == code)
                out.push_back(n.row * 100 + n.col);
        return out;
    }
    void Record() {
        // The handler answers -1 for codes placed in veto and 0 for all others. It captures this,
        // so it relies on the fixture's members staying alive.
        grid.SetNotifyHandler([this](int code, int row, int col) -> long {
            notes.push_back({code, row, col});
            return veto.count(code) ? -1 : 0;
        });
    }

    struct Note {
        int code, row, col;
    };
    std::vector<Note> notes;
    std::set<int> veto;
    // Declared last, so the grid is built after notes and veto and destroyed before them; the
    // handler's captured members therefore outlive the grid.
    CGridCtrl grid{nullptr, MakeMeasurer()};
};

}  // namespace km::test
