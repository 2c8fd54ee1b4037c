// The row and cell bases: how a row grows its grid, sets read-only states
// and writes its labels; how a bound cell is set up and refilled.
#include "grid/BaseCell.h"
#include "grid/BaseRow.h"
#include "grid/RowsTestTools.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace km {
namespace {

using test::IsReadOnly;

// Records each overridden hook's name in calls, in call order and across nested fills.
// ApplyReadOnly and FillLabels also run the base versions. FillValues writes no values. When
// growOnce is set, it calls Fill(5) from inside the running fill, so a test can watch a refill
// that starts in the value step.
class RecordingRow : public BaseRow {
public:
    RecordingRow(GridStore* grid, std::vector<std::u16string> labels, int gridRow, int firstColumn,
                 bool editable)
        : BaseRow(grid, std::move(labels), gridRow, firstColumn, 0, editable, true) {}
    void ApplyReadOnly() override {
        calls.push_back("ApplyReadOnly");
        BaseRow::ApplyReadOnly();
    }
    void FillLabels() override {
        calls.push_back("FillLabels");
        BaseRow::FillLabels();
    }
    void FillValues() override {
        calls.push_back("FillValues");
        // growOnce is cleared before Fill(5), so the nested FillValues sees it false and returns
        // instead of growing again.
        if (growOnce) {
            growOnce = false;
            Fill(5);
        }
    }
    std::vector<std::string> calls;
    bool growOnce = false;
};

class BaseRowTest : public ::testing::Test {
protected:
    GridStore grid{test::MakeMeasurer()};
};

// The row's last column is firstColumn plus label count plus value count minus one. The label-only
// row gives 4 + 1 + 0 - 1 = 4. The five-label task row filled with 3 values gives 0 + 5 + 3 - 1 =
// 7, so the grid grows from 5 to 8 columns.
TEST_F(BaseRowTest, FillGrowsTheGridAndMakesOnlyValueCellsOfAnEditableRowEditable) {
    RecordingRow labelOnly(&grid, {u"Date:"}, 0, 4, true);
    labelOnly.Fill(0);
    EXPECT_EQ(labelOnly.GetLastColumn(), 4);
    EXPECT_EQ(grid.GetRowCount(), 1);
    EXPECT_EQ(grid.GetColumnCount(), 5);
    for (int col = 0; col <= 4; ++col)
        EXPECT_TRUE(IsReadOnly(grid, 0, col)) << col;
    // The label is written from firstColumn onward; column 3, left of it, stays empty.
    EXPECT_EQ(grid.GetItemText(0, 4), u"Date:");
    EXPECT_EQ(grid.GetItemText(0, 3), u"");

    RecordingRow task(&grid, {u"1", u"Name", u"A", u"B", u"5"}, 1, 0, true);
    task.Fill(3);
    EXPECT_EQ(task.GetLastColumn(), 7);
    EXPECT_EQ(grid.GetColumnCount(), 8);
    // Label columns 0 to 4 are read-only, and value columns 5 to 7 carry GVIS_EDITABLE.
    for (int col = 0; col <= 7; ++col) {
        EXPECT_EQ(IsReadOnly(grid, 1, col), col < 5) << col;
        EXPECT_EQ((grid.GetItemState(1, col) & GVIS_EDITABLE) != 0, col >= 5) << col;
    }

    // In a row built with editable false, its value columns are read-only like its labels.
    RecordingRow readOnly(&grid, {u"x"}, 2, 0, false);
    readOnly.Fill(3);
    for (int col = 0; col <= 3; ++col)
        EXPECT_TRUE(IsReadOnly(grid, 2, col)) << col;
}

// The row's row 2 and columns 0 to 3 fit inside the 10 by 12 grid, so neither count changes.
TEST_F(BaseRowTest, FillNeverShrinksTheGrid) {
    grid.SetRowCount(10);
    grid.SetColumnCount(12);
    RecordingRow row(&grid, {u"x"}, 2, 0, true);
    row.Fill(3);
    EXPECT_EQ(grid.GetRowCount(), 10);
    EXPECT_EQ(grid.GetColumnCount(), 12);
}

// Fill(1) first covers column 1. The nested Fill(5) repeats all three steps and widens the row to
// 0 + 1 + 5 = 6 columns. Columns 2 to 5 are editable only because that inner pass applied the
// states again.
TEST_F(BaseRowTest, FillRunsItsStepsInOrderAndARefillFromTheValuesReachesTheNewColumns) {
    RecordingRow row(&grid, {u"x"}, 0, 0, true);
    row.growOnce = true;
    row.Fill(1);
    const std::vector<std::string> expected{"ApplyReadOnly", "FillLabels", "FillValues",
                                            "ApplyReadOnly", "FillLabels", "FillValues"};
    EXPECT_EQ(row.calls, expected);
    EXPECT_EQ(grid.GetColumnCount(), 6);
    for (int col = 1; col <= 5; ++col)
        EXPECT_FALSE(IsReadOnly(grid, 0, col)) << col;
}

// Writing a label sets weight 700 and keeps the face, height and italic already set on the cell.
TEST_F(BaseRowTest, LabelsChangeOnlyTheWeightOfTheCellsFont) {
    grid.SetRowCount(1);
    grid.SetColumnCount(2);
    LogFont font = grid.GetItemFont(0, 0);
    font.lfFaceName = u"Serif";
    font.lfHeight = -20;
    font.lfItalic = 1;
    grid.GetCell(0, 0)->SetFont(&font);

    RecordingRow bold(&grid, {u"Label"}, 0, 0, false);
    bold.Fill(1);
    LogFont after = grid.GetItemFont(0, 0);
    EXPECT_EQ(after.lfWeight, 700);
    EXPECT_EQ(after.lfFaceName, u"Serif");
    EXPECT_EQ(after.lfHeight, -20);
    EXPECT_EQ(after.lfItalic, 1);
}

TEST_F(BaseRowTest, OnlyTheFirstLabelOfARowIsItsLink) {
    // The grid gets a client area before cell bounds are read for the hit points.
    grid.SetClientSize(800, 600);
    auto row = std::make_shared<RecordingRow>(&grid, std::vector<std::u16string>{u"7", u"Task"}, 1, 0, true);
    row->Fill(2);
    // Gives the pixel midpoint of a cell's bounds, so each hit lands inside that cell.
    auto centre = [&](int r, int c) {
        GridRect rect;
        grid.GetCellBounds(r, c, rect);
        return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    };
    std::vector<std::shared_ptr<RecordingRow>> rows{row};
    // Only the centre of column 0 in the row's own grid row counts. The second label, another grid
    // row and an empty row list all give false.
    EXPECT_TRUE(IsPointOnRowLabel(centre(1, 0), rows));
    EXPECT_FALSE(IsPointOnRowLabel(centre(1, 1), rows));
    EXPECT_FALSE(IsPointOnRowLabel(centre(0, 0), rows));
    EXPECT_FALSE(IsPointOnRowLabel(centre(1, 0), std::vector<std::shared_ptr<RecordingRow>>{}));
}

// Runs the base fill and then puts u"S1" in its own cell, so a test can see that Setup reaches
// Fill.
class ColourCell : public BaseCell {
public:
    using BaseCell::BaseCell;
    void Fill() override {
        BaseCell::Fill();
        grid_->SetItemTextPlain(row_, column_, u"S1");
    }
};

TEST_F(BaseRowTest, CellSetupAppliesItsLookAndARefillKeepsTheReadOnlyState) {
    // With flags false, true, true, Setup clears the read-only state set beforehand and makes the
    // cell editable, bold and italic in the given colours.
    ColourCell cell(&grid, 3, 2, false, true, true, RGB(1, 2, 3), RGB(4, 5, 6));
    grid.SetRowCount(4);
    grid.SetColumnCount(3);
    grid.SetItemState(3, 2, GVIS_READONLY);
    cell.Setup();
    EXPECT_FALSE(IsReadOnly(grid, 3, 2));
    EXPECT_TRUE(grid.GetItemState(3, 2) & GVIS_EDITABLE);
    EXPECT_EQ(grid.GetItemFont(3, 2).lfWeight, 700);
    EXPECT_EQ(grid.GetItemFont(3, 2).lfItalic, 1);
    EXPECT_EQ(test::TextColour(grid, 3, 2), RGB(1, 2, 3));
    EXPECT_EQ(test::BackColour(grid, 3, 2), RGB(4, 5, 6));
    EXPECT_EQ(grid.GetItemText(3, 2), u"S1");

    // A later Fill leaves a read-only state set from outside, so editability is applied by Setup
    // and not by the refill.
    grid.SetItemState(3, 2, GVIS_READONLY);
    cell.Fill();
    EXPECT_TRUE(IsReadOnly(grid, 3, 2));

    // Setup grows the grid to one past the cell's indexes: 7 rows and 6 columns. With flags true,
    // false, false the cell stays read-only.
    ColourCell grows(&grid, 6, 5, true, false, false, RGB(0, 0, 0), RGB(255, 255, 255));
    grows.Setup();
    EXPECT_EQ(grid.GetRowCount(), 7);
    EXPECT_EQ(grid.GetColumnCount(), 6);
    EXPECT_TRUE(IsReadOnly(grid, 6, 5));
}

}  // namespace
}  // namespace km
