// Check cells toggle only inside their box; combo cells open a list that
// selects by prefix, writes choices through and restores on Escape.
#include "grid/control/GridWindowFixture.h"

#include "grid/control/CGridCellCheck.h"
#include "grid/control/CGridCellCombo.h"
#include "grid/control/CInPlaceList.h"

#include <QAbstractItemView>

namespace km {
namespace {

// Tests check and combo cells in a shown grid built by GridWindowTest. SetUp builds the grid,
// widens column 2 and heightens row 2, shows the grid and calls Record. MakeCheck and MakeCombo
// turn a cell into that type through SetCellType. List finds the in-place list that F2 opens.
// BoxCentre maps a check cell's box into a viewport point for Click. After Escape, Tab or
// EndEditing, the tests process events before they look for the list again.
class CheckComboTest : public test::GridWindowTest {
protected:
    void SetUp() override {
        Build(5, 4, 1, 1);
        grid.SetColumnWidth(2, 80);
        grid.SetRowHeight(2, 30);
        Show(400, 200);
        Record();
    }
    CGridCellCheck* MakeCheck(int row, int col) {
        EXPECT_TRUE(grid.SetCellType(row, col, CGridCellCheck::ClassRecord()));
        grid.SetItemTextPlain(row, col, u"");
        grid.viewport()->repaint();  // the cell learns where it is drawn
        return static_cast<CGridCellCheck*>(grid.GetCell(row, col));
    }
    QPoint BoxCentre(CGridCellCheck* cell, int row, int col) {
        GridRect bounds;
        grid.GetCellBounds(row, col, bounds);
        GridRect box = cell->GetCheckPlacement(bounds);
        return QPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    }
    // The open list (closed ones wait hidden for their deletion).
    CInPlaceList* List() const {
        for (CInPlaceList* list : grid.viewport()->findChildren<CInPlaceList*>())
            if (list->isVisible())
                return list;
        return nullptr;
    }
    CGridCellCombo* MakeCombo(int row, int col, uint32_t style) {
        EXPECT_TRUE(grid.SetCellType(row, col, CGridCellCombo::ClassRecord()));
        auto* cell = static_cast<CGridCellCombo*>(grid.GetCell(row, col));
        // The options come in mixed order and case so that sorting and the prefix search show.
        cell->SetOptions({u"Tester", u"developer", u"Analyst", u"Designer"});
        cell->SetStyle(style);
        return cell;
    }
};

TEST_F(CheckComboTest, CheckCellTogglesOnlyInsideItsBox) {
    CGridCellCheck* cell = MakeCheck(2, 2);
    grid.SetItemTextPlain(2, 2, u"old");
    ASSERT_FALSE(cell->GetCheck());
    // The first click on the box both focuses the cell and toggles it.
    Click(BoxCentre(cell, 2, 2));
    EXPECT_TRUE(cell->GetCheck());
    Click(BoxCentre(cell, 2, 2));  // now the focus cell: toggles, does not edit
    EXPECT_FALSE(cell->GetCheck());
    EXPECT_FALSE(cell->IsEditing());

    GridRect bounds;
    grid.GetCellBounds(2, 2, bounds);
    // A click beside the box neither toggles it nor changes the text.
    Click(QPoint(bounds.left + 2, bounds.bottom - 2));  // beside the box
    EXPECT_FALSE(cell->GetCheck());
    EXPECT_EQ(grid.GetItemText(2, 2), u"old");
}

TEST_F(CheckComboTest, CheckCellIgnoresClicksWhenReadOnlyOrEditingIsOff) {
    CGridCellCheck* cell = MakeCheck(2, 2);
    // Read-only cells ignore clicks on the box.
    grid.SetItemState(2, 2, GVIS_READONLY);
    Click(BoxCentre(cell, 2, 2));
    EXPECT_FALSE(cell->GetCheck());

    grid.SetItemState(2, 2, 0);
    // With editing off for the whole grid, clicks on the box are ignored too.
    grid.EnableEditing(false);
    Click(BoxCentre(cell, 2, 2));
    EXPECT_FALSE(cell->GetCheck());
}

TEST_F(CheckComboTest, CheckCellKeepsItsTextClearOfTheBox) {
    CGridCellCheck* cell = MakeCheck(2, 2);
    GridRect rect{10, 10, 100, 30};
    GridRect text = rect;
    cell->GetTextRect(text);
    // The text starts after the box, with a margin on each side of it.
    EXPECT_EQ(text.left, 10 + CGridCellCheck::CheckSize() + 2 * cell->GetMargin());
    GridRect narrow{10, 10, 15, 30};
    cell->GetTextRect(narrow);
    EXPECT_EQ(narrow.left, 15);  // never past the right edge
    grid.SetItemTextPlain(2, 2, u"abc");
    // Cell (1,1) stays a plain cell for comparison.
    QSize plain = grid.GetCell(1, 1)->GetCellExtent();
    // The extent is at least as high as the box plus its two margins, and wider than the plain
    // cell.
    EXPECT_GE(cell->GetCellExtent().height(), CGridCellCheck::CheckSize() + 2 * cell->GetMargin());
    EXPECT_GT(cell->GetCellExtent().width(), plain.width());
}

TEST_F(CheckComboTest, SetCellTypeKeepsTheContents) {
    grid.SetItemTextPlain(3, 2, u"kept");
    grid.GetCell(3, 2)->SetBackColor(RGB(1, 2, 3));
    ASSERT_TRUE(grid.SetCellType(3, 2, CGridCellCombo::ClassRecord()));
    EXPECT_EQ(grid.GetItemText(3, 2), u"kept");
    EXPECT_EQ(grid.GetCell(3, 2)->GetBackColor(), RGB(1, 2, 3));
    // The cell object is now a CGridCellCombo, yet it holds the old contents.
    EXPECT_STREQ(grid.GetCell(3, 2)->GetRuntimeClass()->name, "CGridCellCombo");
}

TEST_F(CheckComboTest, ComboSelectsTheFirstOptionByPrefixInASortedList) {
    // CBS_SORT orders without case: Analyst, Designer, developer, Tester.
    MakeCombo(2, 2, CBS_DROPDOWN | CBS_SORT);
    grid.SetItemTextPlain(2, 2, u"de");
    grid.SetFocusCell(2, 2);
    Key(Qt::Key_F2);
    CInPlaceList* list = List();
    ASSERT_NE(list, nullptr);
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    EXPECT_EQ(items, QStringList({"Analyst", "Designer", "developer", "Tester"}));
    EXPECT_EQ(list->currentText(), QStringLiteral("Designer"));  // case-insensitive prefix
    // In a drop-down, the cell's edit window is the list's line edit.
    EXPECT_EQ(grid.GetCell(2, 2)->GetEditWnd(), list->lineEdit());
}

TEST_F(CheckComboTest, ComboShowsTextThatIsNoOption) {
    MakeCombo(2, 2, CBS_DROPDOWN);
    // Manager is no option, yet the edit field shows it as it was.
    grid.SetItemTextPlain(2, 2, u"Manager");
    grid.SetFocusCell(2, 2);
    Key(Qt::Key_F2);
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(List()->currentText(), QStringLiteral("Manager"));
}

TEST_F(CheckComboTest, ComboChoiceReachesTheCellAtOnceAndEscapeRestores) {
    // CBS_DROPDOWNLIST offers the list without an edit field.
    MakeCombo(2, 2, CBS_DROPDOWNLIST);
    grid.SetItemTextPlain(2, 2, u"Tester");
    grid.SetFocusCell(2, 2);
    Key(Qt::Key_F2);
    CInPlaceList* list = List();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(grid.GetCell(2, 2)->GetEditWnd(), nullptr);  // no edit field
    // Choosing an entry writes it to the cell at once, while editing goes on.
    list->setCurrentIndex(list->findText("Analyst"));
    EXPECT_EQ(grid.GetItemText(2, 2), u"Analyst");
    EXPECT_TRUE(grid.GetCell(2, 2)->IsEditing());

    QTest::keyClick(list, Qt::Key_Escape);
    // Pending events run so that the Escape has taken effect before the checks.
    QApplication::processEvents();
    // Escape gives back the text the cell had when editing started.
    EXPECT_EQ(grid.GetItemText(2, 2), u"Tester");
    EXPECT_FALSE(grid.GetCell(2, 2)->IsEditing());
    EXPECT_EQ(List(), nullptr);
}

TEST_F(CheckComboTest, ComboEndsWithTabAndMovesOn) {
    MakeCombo(2, 2, CBS_DROPDOWN);
    grid.SetFocusCell(2, 2);
    Key(Qt::Key_F2);
    CInPlaceList* list = List();
    ASSERT_NE(list, nullptr);
    list->setEditText("Typed");
    // Tab keeps the typed text and moves the focus one column right.
    QTest::keyClick(list, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(grid.GetItemText(2, 2), u"Typed");
    EXPECT_EQ(Focus(), CCellID(2, 3));
}

TEST_F(CheckComboTest, DroppedWidthIsCappedAt200) {
    auto* cell = MakeCombo(2, 2, CBS_DROPDOWN);
    // The 200-character option would need far more than 200 pixels.
    cell->SetOptions({u"a", std::u16string(200, u'W')});
    grid.SetFocusCell(2, 2);
    Key(Qt::Key_F2);
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(List()->GetDroppedWidth(), 200);
    // Editing ends and events run before F2 opens a new list.
    grid.EndEditing();
    QApplication::processEvents();

    cell->SetOptions({u"ab"});
    Key(Qt::Key_F2);
    ASSERT_NE(List(), nullptr);
    // A short option keeps the dropped width below the cap.
    EXPECT_LT(List()->GetDroppedWidth(), 200);
}

}  // namespace
}  // namespace km
