// The cell store without a window: structure, cells, states, texts, sizes.
#include "grid/control/CGridCell.h"
#include "grid/control/FixedMeasurer.h"
#include "grid/control/GridStore.h"

#include <gtest/gtest.h>

namespace km {
namespace {

using test::FixedMeasurer;
using test::MakeMeasurer;

// A window-less grid whose scroll state a test can set.
class TestStore : public GridStore {
public:
    // Without an argument the store uses test::MakeMeasurer(). The size tests rely on its 7 by 16
    // per character and margin of 7.
    explicit TestStore(std::shared_ptr<const TextMeasurer> m = MakeMeasurer()) : GridStore(std::move(m)) {}
    void Scrollable(int width, int height) {
        SetClientSize(width, height);
        // Sets the client size first, then computes the scroll bars for the same width and height.
        // The geometry tests depend on both being in place.
        ComputeScrollBars(width, height, 0, 0);
    }
};

// A CGridCell subclass with its own class record, so that changing a cell's type can be seen
// through GetRuntimeClass.
class TaggedCell : public CGridCell {
public:
    static const GridCellClass* ClassRecord() {
        // A function-local static yields one record per program. The tests compare class records
        // by pointer, so this single address is what identifies the type.
        static const GridCellClass record{"TaggedCell", CGridCell::ClassRecord(),
                                          []() -> CGridCellBase* { return new TaggedCell; }};
        return &record;
    }
    const GridCellClass* GetRuntimeClass() const override { return ClassRecord(); }
};

TEST(GridStore, NewCellsCarryTheirFixedBitsAndTheDefaultFormat) {
    TestStore grid;
    grid.SetRowCount(3);
    grid.SetColumnCount(4);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    // The corner cell lies in both fixed bands and carries all three bits. A header cell has
    // FIXEDROW, a label cell has FIXEDCOL, and a body cell has none.
    EXPECT_EQ(grid.GetItemState(0, 0), GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL);
    EXPECT_EQ(grid.GetItemState(0, 2), GVIS_FIXED | GVIS_FIXEDROW);
    EXPECT_EQ(grid.GetItemState(2, 0), GVIS_FIXED | GVIS_FIXEDCOL);
    EXPECT_EQ(grid.GetItemState(2, 2), 0u);
    EXPECT_EQ(grid.GetCell(2, 2)->GetFormat(), 0x8824u);
    EXPECT_EQ(grid.GetCell(2, 2)->GetGrid(), &grid);
    // Cell (0,2) is in a fixed row but not a fixed column, so it uses the default cell returned by
    // GetDefaultCell(true, false).
    EXPECT_EQ(grid.GetCell(0, 2)->GetDefaultCell(), grid.GetDefaultCell(true, false));

    // Cells made later in a fixed band get the bits at creation.
    grid.SetRowCount(4);
    grid.SetColumnCount(5);
    EXPECT_EQ(grid.GetItemState(3, 0), GVIS_FIXED | GVIS_FIXEDCOL);
    EXPECT_EQ(grid.GetItemState(0, 4), GVIS_FIXED | GVIS_FIXEDROW);
    // With 4 rows the valid row indices are 0 to 3, so row 4, like row -1, yields no cell.
    EXPECT_EQ(grid.GetCell(4, 0), nullptr);
    EXPECT_EQ(grid.GetCell(-1, 0), nullptr);
}

TEST(GridStore, ShrinkingBelowTheFixedRowsLowersThemAndDropsTheFocus) {
    TestStore grid;
    grid.SetColumnCount(3);
    grid.SetRowCount(5);
    grid.SetFixedRowCount(4);
    grid.SetFixedColumnCount(1);
    grid.SetFocusCell(4, 2);
    ASSERT_EQ(grid.GetFocusCell(), CCellID(4, 2));
    // Shrinking to 3 rows caps the fixed count at the new row count (4 becomes 3). It also clears
    // the focus, which sat in the removed row 4.
    EXPECT_TRUE(grid.SetRowCount(3));
    EXPECT_EQ(grid.GetRowCount(), 3);
    EXPECT_EQ(grid.GetFixedRowCount(), 3);
    EXPECT_EQ(grid.GetFocusCell(), CCellID());
}

TEST(GridStore, FixingColumnsResetsColoursButFixingRowsKeepsThem) {
    TestStore grid;
    grid.SetRowCount(3);
    grid.SetColumnCount(3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            grid.GetCell(r, c)->SetBackColor(RGB(1, 2, 3));
            grid.GetCell(r, c)->SetTextColor(RGB(4, 5, 6));
        }
    // Fixing a row leaves the cells' colours alone, as the next check shows. Fixing a column
    // resets both back and text colour to CLR_DEFAULT.
    grid.SetFixedRowCount(1);
    EXPECT_EQ(grid.GetCell(0, 1)->GetBackColor(), RGB(1, 2, 3));
    grid.SetFixedColumnCount(1);
    EXPECT_EQ(grid.GetCell(1, 0)->GetBackColor(), CLR_DEFAULT);
    EXPECT_EQ(grid.GetCell(1, 0)->GetTextColor(), CLR_DEFAULT);
    EXPECT_EQ(grid.GetCell(1, 1)->GetBackColor(), RGB(1, 2, 3));

    grid.GetCell(1, 0)->SetBackColor(RGB(9, 9, 9));
    grid.GetCell(0, 0)->SetBackColor(RGB(9, 9, 9));
    // Unfixing column 0 strips the bits from (1,0) and resets its colour again. (0,0) keeps its
    // colour because it is still in the fixed row.
    grid.SetFixedColumnCount(0);
    EXPECT_EQ(grid.GetItemState(1, 0), 0u);
    EXPECT_EQ(grid.GetCell(1, 0)->GetBackColor(), CLR_DEFAULT);
    // A cell still in a fixed row only loses its fixed-column bit.
    EXPECT_EQ(grid.GetItemState(0, 0), GVIS_FIXED | GVIS_FIXEDROW);
    EXPECT_EQ(grid.GetCell(0, 0)->GetBackColor(), RGB(9, 9, 9));

    grid.SetFixedRowCount(0);
    EXPECT_EQ(grid.GetItemState(0, 0), 0u);
}

TEST(GridStore, InsertAndDeleteRows) {
    TestStore grid;
    grid.GetDefaultCell(false, false)->SetHeight(20);
    grid.GetDefaultCell(true, false)->SetHeight(31);
    // InsertRow makes a column when there is none.
    EXPECT_EQ(grid.InsertRow(), 0);
    EXPECT_EQ(grid.GetColumnCount(), 1);
    grid.SetColumnCount(3);
    grid.SetRowCount(3);
    EXPECT_EQ(grid.GetRowHeight(1), 20);  // SetRowCount: the normal default height
    int row = grid.InsertRow();
    EXPECT_EQ(row, 3);
    EXPECT_EQ(grid.GetRowHeight(3), 31);  // InsertRow: the fixed-row default height
    // Only the column 0 cell of the inserted row is marked as modified.
    EXPECT_TRUE(grid.GetCell(3, 0)->IsModified());
    EXPECT_FALSE(grid.GetCell(3, 1)->IsModified());

    grid.SetFixedRowCount(2);
    grid.SetItemTextPlain(3, 1, u"last");
    grid.SetFocusCell(3, 1);
    // Deleting row 0 shifts everything up by one. The fixed count drops from 2 to 1, the focus
    // moves from (3,1) to (2,1), and the text moves with its cell.
    EXPECT_TRUE(grid.DeleteRow(0));
    EXPECT_EQ(grid.GetRowCount(), 3);
    EXPECT_EQ(grid.GetFixedRowCount(), 1);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(2, 1));
    EXPECT_EQ(grid.GetItemText(2, 1), u"last");
    // Deleting the row that holds the focus clears the focus.
    EXPECT_TRUE(grid.DeleteRow(2));
    EXPECT_EQ(grid.GetFocusCell(), CCellID());
    // Only rows 0 and 1 remain, so index 2 and the negative index are both rejected.
    EXPECT_FALSE(grid.DeleteRow(2));
    EXPECT_FALSE(grid.DeleteRow(-1));

    // DeleteAllItems empties the counts, the fixed bands and the total height together.
    grid.DeleteAllItems();
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_EQ(grid.GetColumnCount(), 0);
    EXPECT_EQ(grid.GetFixedRowCount(), 0);
    EXPECT_EQ(grid.GetTotalHeight(), 0);
}

TEST(GridStore, TextSettersChooseTheAlignment) {
    TestStore grid;
    grid.SetRowCount(2);
    grid.SetColumnCount(3);
    // The setter decides the alignment: SetItemText right-aligns, SetItemTextFlagged centres, and
    // SetItemTextPlain leaves the text left. Each one returns false for an index outside the grid.
    EXPECT_TRUE(grid.SetItemText(1, 0, u"12.5"));
    EXPECT_TRUE(grid.SetItemTextFlagged(1, 1, u"mid"));
    EXPECT_TRUE(grid.SetItemTextPlain(1, 2, u"label"));
    EXPECT_FALSE(grid.SetItemText(5, 0, u"x"));
    EXPECT_FALSE(grid.SetItemTextPlain(1, 9, u"x"));

    struct Case {
        int col;
        bool right, centred;
        uint32_t horizontal;
    } cases[] = {{0, true, false, DT_RIGHT}, {1, false, true, DT_CENTER}, {2, false, false, DT_LEFT}};
    for (const Case& c : cases) {
        CGridCellBase* cell = grid.GetCell(1, c.col);
        EXPECT_EQ(cell->IsRightAligned(), c.right) << c.col;
        EXPECT_EQ(cell->IsCentred(), c.centred) << c.col;
        EXPECT_EQ(cell->GetDrawFormat() & (DT_RIGHT | DT_CENTER), c.horizontal) << c.col;
        EXPECT_TRUE(cell->IsModified()) << c.col;
    }
    // A cell whose own format asks for right alignment is still drawn left
    // without the flag: the flags decide.
    grid.GetCell(1, 2)->SetFormat(DT_RIGHT | DT_SINGLELINE);
    EXPECT_EQ(grid.GetCell(1, 2)->GetDrawFormat() & DT_RIGHT, 0u);
    EXPECT_EQ(grid.GetItemText(1, 1), u"mid");
    // Text at an index outside the grid reads as empty.
    EXPECT_EQ(grid.GetItemText(-1, 1), u"");
}

TEST(GridStore, StateBitsKeepEditableOppositeToReadOnly) {
    TestStore grid;
    grid.SetRowCount(2);
    grid.SetColumnCount(2);
    EXPECT_TRUE(grid.SetItemState(1, 1, GVIS_READONLY));
    EXPECT_EQ(grid.GetItemState(1, 1), GVIS_READONLY);
    // Clearing GVIS_READONLY through SetItemState sets GVIS_EDITABLE in its place.
    EXPECT_TRUE(grid.SetItemState(1, 1, 0));
    EXPECT_EQ(grid.GetItemState(1, 1), GVIS_EDITABLE);
    // Row 2 does not exist, so the set fails and reading it gives 0.
    EXPECT_FALSE(grid.SetItemState(2, 1, 0));
    EXPECT_EQ(grid.GetItemState(2, 1), 0u);

    CGridCellBase* cell = grid.GetCell(1, 1);
    // Calling SetState on the cell directly does not apply the editable/read-only pairing. Neither
    // bit is set afterwards, as the next check shows.
    cell->SetState(GVIS_FOCUSED | GVIS_SELECTED | GVIS_DROPHILITED | GVIS_MODIFIED);
    EXPECT_TRUE(cell->IsFocused() && cell->IsSelected() && cell->IsDropHighlighted() && cell->IsModified());
    EXPECT_FALSE(cell->IsReadOnly() || cell->IsFixed() || cell->IsEditable());

    EXPECT_TRUE(grid.CanEditCell({1, 1}));
    grid.SetItemState(1, 1, GVIS_READONLY);
    EXPECT_FALSE(grid.CanEditCell({1, 1}));
    EXPECT_TRUE(grid.CanEditCell({7, 7}));  // no cell counts as not read-only
    // Turning editing off for the whole grid makes even cell (0,0), which has no read-only bit,
    // not editable.
    grid.EnableEditing(false);
    EXPECT_FALSE(grid.CanEditCell({0, 0}));
}

TEST(GridStore, ChangingTheSortColumnDropsTheSort) {
    TestStore grid;
    grid.SetRowCount(3);
    grid.SetColumnCount(3);
    grid.ChangeSortColumn(1);
    // Editing a cell outside the sort column keeps the sort. Editing a cell in the sort column
    // resets it to -1, and so does inserting a row.
    grid.SetItemText(2, 2, u"x");
    EXPECT_EQ(grid.GetSortColumn(), 1);
    grid.SetItemText(2, 1, u"y");
    EXPECT_EQ(grid.GetSortColumn(), -1);
    grid.ChangeSortColumn(2);
    grid.InsertRow();
    EXPECT_EQ(grid.GetSortColumn(), -1);
}

TEST(GridStore, SelectionMapFollowsTheSelectedBit) {
    TestStore grid;
    grid.SetRowCount(6);
    grid.SetColumnCount(5);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    grid.SelectRange(0, 0, 2, 3);  // raised to the first non-fixed row and column
    // The 6 selected cells are rows 1 and 2 by columns 1 to 3.
    EXPECT_EQ(grid.GetSelectedCount(), 6u);
    EXPECT_EQ(grid.GetSelectionBounds(), CCellRange(1, 1, 2, 3));
    EXPECT_TRUE(grid.IsCellInSelection(2, 3));
    // A new SelectRange replaces the old selection rather than adding to it.
    grid.SelectRange(4, 4, 5, 4);
    EXPECT_EQ(grid.GetSelectedCount(), 2u);
    EXPECT_FALSE(grid.IsCellInSelection(2, 3));
    // Clearing the selected bit through SetItemState also updates the selected count, so the map
    // stays in step with the bits.
    grid.SetItemState(5, 4, grid.GetItemState(5, 4) & ~GVIS_SELECTED);
    EXPECT_EQ(grid.GetSelectedCount(), 1u);
    grid.ResetSelection();
    EXPECT_EQ(grid.GetSelectedCount(), 0u);
    EXPECT_FALSE(grid.GetSelectionBounds().IsValid());
}

TEST(GridStore, FocusIsRaisedOutOfTheFixedBandsAndMarksItsCell) {
    TestStore grid;
    grid.SetRowCount(5);
    grid.SetColumnCount(5);
    grid.SetFixedRowCount(2);
    grid.SetFixedColumnCount(1);
    grid.SetFocusCell(0, 0);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(2, 1));
    EXPECT_TRUE(grid.GetCell(2, 1)->IsFocused());
    // SetFocusCell returns the previous focus and moves the focused flag from the old cell to the
    // new one.
    EXPECT_EQ(grid.SetFocusCell(4, 4), CCellID(2, 1));
    EXPECT_FALSE(grid.GetCell(2, 1)->IsFocused());
    EXPECT_TRUE(grid.GetCell(4, 4)->IsFocused());
    // (-1,-1) clears the focus and unmarks the cell that had it.
    grid.SetFocusCell(-1, -1);
    EXPECT_FALSE(grid.GetCell(4, 4)->IsFocused());
}

TEST(GridStore, CellTypesAreCheckedAndContentsCopied) {
    TestStore grid;
    grid.SetRowCount(2);
    grid.SetColumnCount(2);
    grid.SetItemText(1, 1, u"kept");
    grid.GetCell(1, 1)->SetData(42);
    grid.GetCell(1, 1)->SetImage(1);
    // Replacing the cell object keeps its text, data, image and grid pointer, as the following
    // checks show.
    EXPECT_TRUE(grid.SetCellType(1, 1, TaggedCell::ClassRecord()));
    CGridCellBase* cell = grid.GetCell(1, 1);
    EXPECT_EQ(cell->GetRuntimeClass(), TaggedCell::ClassRecord());
    EXPECT_EQ(cell->GetText(), u"kept");
    EXPECT_EQ(cell->GetData(), 42);
    EXPECT_EQ(cell->GetImage(), 1);
    EXPECT_EQ(cell->GetGrid(), &grid);
    // The alignment flags are not copied.
    EXPECT_FALSE(cell->IsRightAligned());

    static const GridCellClass stranger{"Stranger", nullptr, nullptr};
    // A class record with no base and no factory is refused, as is a row outside the grid.
    EXPECT_FALSE(grid.SetCellType(1, 1, &stranger));
    EXPECT_FALSE(grid.SetCellType(2, 1, TaggedCell::ClassRecord()));
    EXPECT_FALSE(grid.SetDefaultCellType(&stranger));
    // The default cell type applies only to cells created afterwards. The new row 2 is a
    // TaggedCell, while the existing row 0 stays a CGridCell.
    EXPECT_TRUE(grid.SetDefaultCellType(TaggedCell::ClassRecord()));
    grid.SetRowCount(3);
    EXPECT_EQ(grid.GetCell(2, 0)->GetRuntimeClass(), TaggedCell::ClassRecord());
    EXPECT_EQ(grid.GetCell(0, 0)->GetRuntimeClass(), CGridCell::ClassRecord());
}

TEST(GridCells, DefaultCellsIgnoreStateAndDataAndAreReadOnly) {
    TestStore grid;
    CGridDefaultCell* def = grid.GetDefaultCell(false, false);
    def->SetState(GVIS_SELECTED);
    def->SetData(7);
    // A default cell ignores SetState and SetData. It always reports GVIS_READONLY and data 0.
    EXPECT_EQ(def->GetState(), GVIS_READONLY);
    EXPECT_EQ(def->GetData(), 0);
    EXPECT_EQ(grid.GetDefaultCell(true, true), grid.GetDefaultCell(true, true));
    // Each pair of arguments selects its own default cell. The same pair returns the same pointer,
    // and (true, false) and (false, true) return different cells.
    EXPECT_NE(grid.GetDefaultCell(true, false), grid.GetDefaultCell(false, true));
}

TEST(GridCells, DefaultsComeFromTheDefaultCell) {
    TestStore grid;
    grid.SetRowCount(1);
    grid.SetColumnCount(1);
    CGridCell& cell = *static_cast<CGridCell*>(grid.GetCell(0, 0));
    CGridDefaultCell* def = grid.GetDefaultCell(false, false);
    cell.SetFormat(0xFFFFFFFFu);
    def->SetFormat(DT_CENTER | DT_SINGLELINE);
    def->SetMargin(5);
    // With its format set to all ones, the cell reports the default cell's format. The margin it
    // never set also comes from the default cell, 5, until SetMargin(2) overrides it.
    EXPECT_EQ(cell.GetFormat(), DT_CENTER | DT_SINGLELINE);
    EXPECT_EQ(cell.GetMargin(), 5);
    cell.SetMargin(2);
    EXPECT_EQ(cell.GetMargin(), 2);

    EXPECT_TRUE(cell.IsDefaultFont());
    LogFont bold = cell.GetFont();
    bold.lfWeight = 700;
    cell.SetFont(&bold);
    EXPECT_FALSE(cell.IsDefaultFont());
    EXPECT_EQ(cell.GetFont().lfWeight, 700);
    // Passing nullptr returns the cell to the default cell's font.
    cell.SetFont(nullptr);
    EXPECT_TRUE(cell.IsDefaultFont());
    EXPECT_EQ(cell.GetFont(), def->GetFont());

    // Cells with the same font share one font object.
    grid.SetColumnCount(2);
    grid.GetCell(0, 0)->SetFont(&bold);
    grid.GetCell(0, 1)->SetFont(&bold);
    // Both cells were given equal fonts, and the check requires them to hold the same font object.
    EXPECT_EQ(grid.GetCell(0, 0)->GetFontObject(), grid.GetCell(0, 1)->GetFontObject());
}

TEST(GridCells, AssignmentCopiesContentsButNotTheAlignmentFlags) {
    TestStore grid;
    grid.SetRowCount(1);
    grid.SetColumnCount(2);
    CGridCellBase* from = grid.GetCell(0, 0);
    CGridCellBase* to = grid.GetCell(0, 1);
    grid.SetItemText(0, 0, u"7");  // right-aligned
    from->SetBackColor(RGB(1, 2, 3));
    to->SetCentred(true);
    *to = *from;
    EXPECT_EQ(to->GetText(), u"7");
    EXPECT_EQ(to->GetBackColor(), RGB(1, 2, 3));
    EXPECT_FALSE(to->IsRightAligned());
    EXPECT_TRUE(to->IsCentred());

    // Reset clears the text, the grid pointer, the alignment flags and the colour.
    to->Reset();
    EXPECT_EQ(to->GetText(), u"");
    EXPECT_EQ(to->GetGrid(), nullptr);
    EXPECT_FALSE(to->IsCentred());
    EXPECT_EQ(to->GetBackColor(), CLR_DEFAULT);
}

TEST(GridSizes, DefaultSizesComeFromTheFont) {
    auto measurer = std::make_shared<FixedMeasurer>();
    measurer->width = [](std::u16string_view text) {
        // The measurer returns width 4 for a single space and width 100 for the padded X sample.
        // These become the default margin and width checked below.
        return text == u" " ? 4 : text == u" XXXXXXXXXXXX " ? 100 : 7 * static_cast<int>(text.size());
    };
    TestStore grid(measurer);
    CGridDefaultCell* def = grid.GetDefaultCell(false, false);
    EXPECT_EQ(def->GetMargin(), 4);
    EXPECT_EQ(def->GetWidth(), 100);
    EXPECT_EQ(def->GetHeight(), 24);
    grid.SetRowCount(2);
    grid.SetColumnCount(2);
    EXPECT_EQ(grid.GetRowHeight(1), 24);
    EXPECT_EQ(grid.GetColumnWidth(1), 100);
}

TEST(GridSizes, ExtentsAddMarginsAndSwapForVerticalText) {
    TestStore grid;  // 7 x 16 per character, margin 7
    grid.SetRowCount(1);
    grid.SetColumnCount(1);
    CGridCellBase* cell = grid.GetCell(0, 0);
    cell->SetText(u"abc");
    // "abc" is 3 × 7 = 21 wide plus two margins of 7 gives 35, and 16 + 14 = 30 high. The cell
    // extent adds 1 to each, giving 36 × 31.
    EXPECT_EQ(cell->GetTextExtent(u"abc"), QSize(21 + 14, 16 + 14));
    EXPECT_EQ(cell->GetCellExtent(), QSize(36, 31));
    cell->SetImage(0);  // an 8 x 13 tick, with the margin beside it
    // The image adds its 8 width and one more margin of 7 to the width. Its 13 height is below 30,
    // so the height stays 31.
    EXPECT_EQ(cell->GetCellExtent(), QSize(35 + 8 + 7 + 1, 31));

    cell->SetImage(-1);
    LogFont vertical = cell->GetFont();
    vertical.lfEscapement = 900;
    cell->SetFont(&vertical);
    // An escapement of 900 swaps the extent: width 30 is the horizontal text height, and the
    // height is the 35 text width plus 28.
    EXPECT_EQ(cell->GetTextExtent(u"abc"), QSize(30, 35 + 28));
}

TEST(GridSizes, AccessorsRejectBadIndicesAndNegativeSizes) {
    TestStore grid;
    grid.SetRowCount(2);
    grid.SetColumnCount(3);
    // Bad indices read as -1. A negative width is refused and the old width kept, while 0 is
    // accepted.
    EXPECT_EQ(grid.GetColumnWidth(3), -1);
    EXPECT_EQ(grid.GetRowHeight(-1), -1);
    int before = grid.GetColumnWidth(1);
    EXPECT_FALSE(grid.SetColumnWidth(1, -1));
    EXPECT_EQ(grid.GetColumnWidth(1), before);
    EXPECT_TRUE(grid.SetColumnWidth(1, 0));
    EXPECT_EQ(grid.GetColumnWidth(1), 0);
    // Row 2 is outside a 2-row grid.
    EXPECT_FALSE(grid.SetRowHeight(2, 5));
    grid.SetColumnWidth(0, 10);
    grid.SetColumnWidth(2, 15);
    grid.SetFixedColumnCount(1);
    // The total width is 10 + 0 + 15 = 25. Only column 0 is fixed, so the fixed width is 10.
    EXPECT_EQ(grid.GetTotalWidth(), 25);
    EXPECT_EQ(grid.GetFixedColumnsWidth(), 10);
}

// A grid whose column 1 holds a wide header and narrow values. Empty
// cells measure as the default cell: 98 + 1 by 24 + 1.
class AutoSizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid.SetRowCount(4);
        grid.SetColumnCount(3);
        grid.SetFixedRowCount(1);
        grid.SetRowHeight(0, 50);
        grid.SetItemTextPlain(0, 1, std::u16string(20, u'H'));  // 140 + 14 + 1 = 155
        grid.SetItemTextPlain(1, 1, u"1");
        grid.SetItemTextPlain(2, 1, u"12345");  // 35 + 14 + 1 = 50
        grid.SetItemTextPlain(3, 1, u"22");
    }
    TestStore grid;
};

TEST_F(AutoSizeTest, ColumnIsCappedBut_AutoSizeIsNot) {
    grid.SetItemTextPlain(3, 2, std::u16string(84, u'x'));  // 588 + 15 = 603
    // AutoSizeColumn caps the width at 450, while AutoSize gives the full 603 measured for the 84
    // x's.
    EXPECT_TRUE(grid.AutoSizeColumn(2));
    EXPECT_EQ(grid.GetColumnWidth(2), 450);
    grid.AutoSize();
    EXPECT_EQ(grid.GetColumnWidth(2), 603);
    EXPECT_EQ(grid.GetColumnWidth(1), 155);
    // AutoSize also resizes the fixed header row: from 50 to 16 + 14 + 1 = 31.
    EXPECT_EQ(grid.GetRowHeight(0), 31);
}

TEST_F(AutoSizeTest, StyleTwoLeavesFixedRowsAndCutsTheHeader) {
    // GVS_DATA leaves the fixed row's height alone and measures column 1 from its values only. The
    // widest value, "12345", gives 50.
    grid.AutoSize(GVS_DATA);
    EXPECT_EQ(grid.GetRowHeight(0), 50);
    EXPECT_EQ(grid.GetColumnWidth(1), 50);
    EXPECT_TRUE(grid.AutoSizeColumn(1, GVS_HEADER));
    EXPECT_EQ(grid.GetColumnWidth(1), 155);
}

TEST_F(AutoSizeTest, HiddenRowsAndColumnsStayHidden) {
    grid.SetColumnWidth(1, 0);
    grid.SetRowHeight(2, 0);
    // A column or row of size 0 is not resized, and AutoSizeColumn reports false. Column 3 fails
    // because the grid has only 3 columns.
    EXPECT_FALSE(grid.AutoSizeColumn(1));
    EXPECT_FALSE(grid.AutoSizeRow(2));
    grid.AutoSize();
    grid.AutoSizeRows();
    EXPECT_EQ(grid.GetColumnWidth(1), 0);
    EXPECT_EQ(grid.GetRowHeight(2), 0);
    EXPECT_FALSE(grid.AutoSizeColumn(3));
    EXPECT_TRUE(grid.AutoSizeRow(3));
    // Row 3 measures from its "22" text: 16 + 14 + 1 = 31.
    EXPECT_EQ(grid.GetRowHeight(3), 31);
    grid.SetItemTextPlain(3, 1, u"");
    EXPECT_TRUE(grid.AutoSizeRow(3));
    // With the text cleared, every cell of row 3 measures as the default cell: 24 + 1 = 25.
    EXPECT_EQ(grid.GetRowHeight(3), 25);
}

TEST_F(AutoSizeTest, TheSortedColumnsHeaderGetsRoomForItsArrow) {
    const int arrow = grid.GetCell(0, 1)->SortArrowWidth();
    ASSERT_GT(arrow, 0);
    grid.ChangeSortColumn(1);
    grid.AutoSize();
    // The sorted column's header is widened by the arrow's width, in both AutoSize and
    // AutoSizeColumn.
    EXPECT_EQ(grid.GetColumnWidth(1), 155 + arrow);
    EXPECT_TRUE(grid.AutoSizeColumn(1));
    EXPECT_EQ(grid.GetColumnWidth(1), 155 + arrow);
    // Only the header carries the arrow: values alone measure as before.
    grid.AutoSize(GVS_DATA);
    EXPECT_EQ(grid.GetColumnWidth(1), 50);
}

TEST_F(AutoSizeTest, ColumnThatMeasuresNothingStaysVisible) {
    // Fixed rows only and no fixed row to measure: nothing is measured.
    grid.SetFixedRowCount(0);
    EXPECT_TRUE(grid.AutoSizeColumn(1, GVS_HEADER));
    // Measuring found nothing, yet the width is 1, not 0, so the column is not turned into a
    // hidden one.
    EXPECT_EQ(grid.GetColumnWidth(1), 1);
    EXPECT_TRUE(grid.AutoSizeColumn(1));
}

TEST(GridSizes, ExpandColumnsToFitSpreadsTheRemainderFromTheLeft) {
    struct Case {
        int client;
        std::vector<int> widths, expected;
    } cases[] = {
        {160, {50, 50, 50}, {54, 53, 53}},
        {140, {50, 50, 50}, {46, 47, 47}},
        {151, {0, 50, 50, 50}, {0, 50, 50, 50}},  // remainder 1 goes to the hidden first column
        {152, {0, 50, 50, 50}, {0, 51, 50, 50}},
        {30, {50, 50, 50}, {10, 10, 10}},
        {3, {5, 5, 5, 5}, {1, 1, 1, 1}},  // never below 1
        {0, {20, 20}, {1, 1}},
    };
    for (const Case& c : cases) {
        TestStore grid;
        grid.SetRowCount(1);
        grid.SetColumnCount(static_cast<int>(c.widths.size()));
        for (size_t i = 0; i < c.widths.size(); ++i)
            grid.SetColumnWidth(static_cast<int>(i), c.widths[i]);
        grid.SetClientSize(c.client, 100);
        grid.ExpandColumnsToFit();
        for (size_t i = 0; i < c.widths.size(); ++i)
            EXPECT_EQ(grid.GetColumnWidth(static_cast<int>(i)), c.expected[i]) << c.client << " col " << i;
    }
}

TEST(GridSizes, ExpandRowsToFitNeverHidesARow) {
    TestStore grid;
    grid.SetColumnCount(1);
    grid.SetRowCount(3);
    grid.SetClientSize(100, 10);
    grid.ExpandRowsToFit();
    // Row 0 gets 3, yet the total equals the client height of 10, so the rows together fill the
    // client exactly.
    EXPECT_EQ(grid.GetRowHeight(0), 3);
    EXPECT_EQ(grid.GetTotalHeight(), 10);
    // At height 1 the share would fall below 1, so every row is held at 1 instead.
    grid.SetClientSize(100, 1);
    grid.ExpandRowsToFit();
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(grid.GetRowHeight(r), 1);
}

// Columns of width 10 (col 0 fixed), rows of height 10 (row 0 fixed).
class GeometryTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid.SetRowCount(20);
        grid.SetColumnCount(20);
        grid.SetFixedRowCount(1);
        grid.SetFixedColumnCount(1);
        for (int i = 0; i < 20; ++i) {
            grid.SetColumnWidth(i, 10);
            grid.SetRowHeight(i, 10);
        }
        grid.Scrollable(55, 45);
    }
    TestStore grid;
};

TEST_F(GeometryTest, TopLeftFollowsTheScrollPositions) {
    EXPECT_EQ(grid.GetTopLeftScrolledCell(), CCellID(1, 1));
    // Scrolled width is 200 − 10 fixed = 190, so the maximum is 189. The limit is 190 − (55 − 10)
    // = 145.
    EXPECT_EQ(grid.GetScrollMax(SB_HORZ), 189);
    EXPECT_EQ(grid.GetScrollLimit(SB_HORZ), 145);  // the last column's edge reaches the client edge
    grid.SetScrollPosition(SB_HORZ, 10);
    grid.SetScrollPosition(SB_VERT, 25);
    // Top-left is the first cell starting at or after the scroll position. At 10, column 2
    // (spanning 10 to 20) qualifies. At 25, row 3 (20 to 30) has already started, so row 4 is
    // chosen.
    EXPECT_EQ(grid.GetTopLeftScrolledCell(), CCellID(4, 2));
    // With column 2 at width 0, columns 2 and 3 both start at 10. Position 10 picks column 2, and
    // 11 skips to column 4, which starts at 20.
    grid.SetColumnWidth(2, 0);  // a hidden column is part of the run
    grid.SetScrollPosition(SB_HORZ, 10);
    EXPECT_EQ(grid.GetTopLeftScrolledCell().col, 2);
    grid.SetScrollPosition(SB_HORZ, 11);
    EXPECT_EQ(grid.GetTopLeftScrolledCell().col, 4);
}

TEST_F(GeometryTest, VisibleRangeStopsAtTheClientEdge) {
    GridRect rect;
    CCellRange range = grid.GetVisibleScrolledRange(&rect);
    // Columns 1 to 5 cover 10 to 60, so column 5 is only partly inside the 55-wide client but is
    // still counted. Likewise row 4 counts inside the 45-high client.
    EXPECT_EQ(range, CCellRange(1, 1, 4, 5));
    EXPECT_EQ(rect, (GridRect{0, 0, 55, 45}));
    // Scrolled to the end, whole columns from the fixed band on: the last
    // one ends short of the client edge.
    grid.SetScrollPosition(SB_HORZ, 1000);
    range = grid.GetVisibleScrolledRange(&rect);
    EXPECT_EQ(range, CCellRange(1, 16, 4, 19));
    // At the end the 4 whole columns 16 to 19 follow the 10-wide fixed column, so the rectangle
    // ends at 10 + 40 = 50.
    EXPECT_EQ(rect.right, 50);
}

TEST_F(GeometryTest, BoundsAndHitTestsSkipScrolledAwayAndHiddenCells) {
    grid.SetScrollPosition(SB_HORZ, 20);  // top-left column 3
    GridRect r;
    EXPECT_TRUE(grid.GetCellBounds(2, 3, r));
    // Right and bottom are inclusive, that is, left + 10 − 1. Column 3 starts right after the
    // fixed column, at 10.
    EXPECT_EQ(r, (GridRect{10, 20, 19, 29}));
    EXPECT_FALSE(grid.GetCellBounds(2, 2, r));  // scrolled away
    EXPECT_TRUE(grid.GetCellBounds(0, 0, r));
    // The point is returned relative to the cell's own top-left corner: (13 − 10, 25 − 20).
    EXPECT_EQ(grid.PointInCell(2, 3, QPoint(13, 25)), QPoint(3, 5));

    struct Case {
        QPoint point;
        bool fixed;
        CCellID cell;
    } cases[] = {
        {{5, 5}, true, {0, 0}},   {{5, 5}, false, {-1, -1}}, {{10, 10}, true, {1, 3}},
        {{29, 19}, true, {1, 4}}, {{-1, 12}, true, {1, -1}}, {{5, 300}, true, {-1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid.GetCellFromPt(c.point, c.fixed), c.cell) << c.point.x() << "," << c.point.y();
    grid.SetColumnWidth(4, 0);
    // With column 4 hidden, x 20 now falls in column 5.
    EXPECT_EQ(grid.GetCellFromPt({20, 15}), CCellID(1, 5));
    // Past the last column.
    grid.SetScrollPosition(SB_HORZ, 0);
    grid.SetColumnCount(3);
    // Three columns of 10 end at 30, so x 40 is past the last one.
    EXPECT_EQ(grid.GetCellFromPt({40, 15}).col, -1);
}

}  // namespace
}  // namespace km
