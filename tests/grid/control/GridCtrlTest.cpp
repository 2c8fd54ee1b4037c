// The grid window on the offscreen platform: pixels of cells, the header
// tint, scrolling with frozen rows and columns, and what a paint touches.
#include "grid/control/CGridCell.h"
#include "grid/control/CGridCtrl.h"
#include "grid/control/FixedMeasurer.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace km {
namespace {

// Builds an opaque QColor from a COLORREF's red, green and blue parts, so grid colours can be
// compared with the QColor that QImage::pixelColor returns.
QColor Colour(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Cell type whose Draw counts its calls and then paints exactly like CGridCell, so a test can
// count cell paints without changing any pixel.
class CountingCell : public CGridCell {
public:
    // Shared by every CountingCell instance; a test zeroes it just before the paint it wants to
    // measure.
    static inline int draws = 0;
    // Built once on first call, so every call returns the same record: it names CGridCell's record
    // as the parent and holds a factory that creates a CountingCell.
    static const GridCellClass* ClassRecord() {
        static const GridCellClass record{"CountingCell", CGridCell::ClassRecord(),
                                          []() -> CGridCellBase* { return new CountingCell; }};
        return &record;
    }
    // Returning this record is what lets the grid treat the cell as a CountingCell when it is set
    // as the default cell type.
    const GridCellClass* GetRuntimeClass() const override { return ClassRecord(); }
    // Counts first and then delegates, so the result and the painting are the base class's.
    bool Draw(QPainter* dc, int row, int col, GridRect rect, bool erase) override {
        ++draws;
        return CGridCell::Draw(dc, row, col, rect, erase);
    }
};

// Each test gets a fresh grid with no parent, built with the measurer from the test helpers, and
// drives it through Build, Show and Grab.
class GridCtrlTest : public ::testing::Test {
protected:
    // rows x cols cells of `width` x `height` pixels, with fixed bands.
    void Build(int rows, int cols, int fixedRows, int fixedCols, int width = 40, int height = 20) {
        grid.SetRowCount(rows);
        grid.SetColumnCount(cols);
        grid.SetFixedRowCount(fixedRows);
        grid.SetFixedColumnCount(fixedCols);
        // Every column gets the same width, so column c starts at c * width: with the default 40,
        // column 2 spans x 80 to 119.
        for (int c = 0; c < cols; ++c)
            grid.SetColumnWidth(c, width);
        for (int r = 0; r < rows; ++r)
            grid.SetRowHeight(r, height);
    }
    // Events are processed after show() so the resize and show are handled before a test reads
    // geometry, scroll bars or pixels.
    void Show(int width, int height) {
        grid.resize(width, height);
        grid.show();
        QApplication::processEvents();
    }
    // Pending events are processed first so repaints queued by earlier state changes land in the
    // image; the grab covers only the viewport, so its coordinates are those of GetCellBounds.
    QImage Grab() {
        QApplication::processEvents();
        return grid.viewport()->grab().toImage();
    }
    // The bounds check is reported as a test failure naming the cell; the midpoint uses integer
    // division.
    QPoint Centre(int row, int col) {
        GridRect r;
        EXPECT_TRUE(grid.GetCellBounds(row, col, r)) << row << "," << col;
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    QColor Pixel(const QImage& image, QPoint p) { return image.pixelColor(p); }

    CGridCtrl grid{nullptr, test::MakeMeasurer()};
};

// The dots are laid from the cell's own corner: with column 0 at 43 pixels the cell starts off the
// 8-pixel raster, yet dots sit at x offsets 7 and 3, repeating every 4 rows.
TEST_F(GridCtrlTest, EditableCellShowsTheDotPatternFromItsCorner) {
    Build(4, 4, 1, 1);
    grid.SetColumnWidth(0, 43);  // the cell starts off the 8-pixel raster
    Show(300, 200);
    COLORREF back = RGB(200, 220, 240);
    grid.GetCell(1, 1)->SetBackColor(back);
    // State 0 leaves the cell editable, which is what draws the dots.
    grid.SetItemState(1, 1, 0);
    QImage image = Grab();
    const QColor grey(0x80, 0x80, 0x80);
    // 43 is column 0's width and 20 is row 0's height, so this is cell (1,1)'s top-left pixel.
    int left = 43, top = 20;
    EXPECT_EQ(Pixel(image, {left + 7, top}), grey);
    EXPECT_EQ(Pixel(image, {left + 3, top + 4}), grey);
    EXPECT_EQ(Pixel(image, {left + 15, top + 8}), grey);
    EXPECT_EQ(Pixel(image, {left + 11, top + 12}), grey);
    // The corner, a pixel between dots and the pixel just below a dot keep the plain background.
    EXPECT_EQ(Pixel(image, {left, top}), Colour(back));
    EXPECT_EQ(Pixel(image, {left + 4, top + 4}), Colour(back));
    EXPECT_EQ(Pixel(image, {left + 7, top + 1}), Colour(back));
}

TEST_F(GridCtrlTest, ReadOnlyCellIsSolidWithADarkEdge) {
    Build(4, 4, 1, 1);
    // With grid lines off, only a cell's own edge can put dark pixels on these positions.
    grid.SetGridLineMode(GVL_NONE);
    Show(300, 200);
    COLORREF back = RGB(200, 220, 240);
    // Column 1 stays editable and column 2 becomes read-only, both with the same background, so
    // only the read-only state differs.
    for (int c : {1, 2}) {
        grid.GetCell(1, c)->SetBackColor(back);
        grid.SetItemState(1, c, c == 2 ? static_cast<unsigned>(GVIS_READONLY) : 0u);
    }
    QImage image = Grab();
    QColor dark = Colour(grid.GetSystemColors().darkShadow3D);
    // Column 2 spans x 80..119, row 1 y 20..39.
    EXPECT_EQ(Pixel(image, {119, 25}), dark);
    EXPECT_EQ(Pixel(image, {100, 39}), dark);
    EXPECT_EQ(Pixel(image, {87, 20}), Colour(back));  // no dots
    EXPECT_EQ(Pixel(image, {100, 30}), Colour(back));
    // The editable neighbour has no edge line.
    EXPECT_NE(Pixel(image, {79, 25}), dark);
    EXPECT_NE(Pixel(image, {60, 39}), dark);
}

// With grid lines on, the line colour replaces the read-only dark edge at the same pixels it takes
// in the test above.
TEST_F(GridCtrlTest, GridLinesAreDrawnOverTheScrolledPart) {
    Build(4, 4, 1, 1);
    Show(300, 200);
    grid.SetItemState(1, 2, GVIS_READONLY);
    grid.GetCell(1, 2)->SetBackColor(RGB(200, 220, 240));
    QImage image = Grab();
    QColor line = Colour(grid.GetGridLineColor());
    EXPECT_EQ(Pixel(image, {119, 25}), line);  // over the read-only cell's edge
    EXPECT_EQ(Pixel(image, {100, 39}), line);
    // x 79 is the right edge of column 1 in row 2.
    EXPECT_EQ(Pixel(image, {79, 50}), line);
    // The fixed bands keep their own dark edges.
    EXPECT_EQ(Pixel(image, {39, 10}), Colour(grid.GetSystemColors().darkShadow3D));
}

TEST_F(GridCtrlTest, HeaderTintFollowsTheFocus) {
    // Two fixed rows, so row 1 is a second header row; cells are 30 x 20.
    Build(10, 10, 2, 1, 30, 20);
    Show(400, 300);
    // Compared literally with the painted header pixel.
    QColor tint(255, 193, 111);
    QColor fixedRow = Colour(grid.GetDefaultCell(true, false)->GetBackColor());
    QColor fixedCol = Colour(grid.GetDefaultCell(false, true)->GetBackColor());
    // Focus (5,7) should tint only row 0's header cell of column 7 and column 0's label of row 5.
    grid.SetFocusCell(5, 7);
    QImage image = Grab();
    EXPECT_EQ(Pixel(image, Centre(0, 7)), tint);
    EXPECT_EQ(Pixel(image, Centre(5, 0)), tint);
    EXPECT_EQ(Pixel(image, Centre(1, 7)), fixedRow);  // a second header row is not tinted
    EXPECT_EQ(Pixel(image, Centre(0, 6)), fixedRow);
    EXPECT_EQ(Pixel(image, Centre(4, 0)), fixedCol);

    // Moving the focus must also repaint the old header cells back to their plain colours.
    grid.SetFocusCell(6, 8);
    image = Grab();
    EXPECT_EQ(Pixel(image, Centre(0, 7)), fixedRow);
    EXPECT_EQ(Pixel(image, Centre(5, 0)), fixedCol);
    EXPECT_EQ(Pixel(image, Centre(0, 8)), tint);
    EXPECT_EQ(Pixel(image, Centre(6, 0)), tint);
}

// Non-fixed cells coloured by column (read-only, so solid).
class ScrollTest : public GridCtrlTest {
protected:
    // Every non-fixed cell is read-only, so it is filled solidly and one pixel tells which cell
    // lies under it; content is 50 + 19 * 40 = 810 by 30 * 20 = 600 pixels, larger than the 300 x
    // 200 window, so both bars appear.
    void SetUp() override {
        Build(30, 20, 1, 1);
        grid.SetColumnWidth(0, 50);
        for (int r = 1; r < 30; ++r)
            for (int c = 1; c < 20; ++c) {
                grid.SetItemState(r, c, GVIS_READONLY);
                grid.GetCell(r, c)->SetBackColor(ColumnColour(c, r));
            }
        Show(300, 200);
    }
    // Red runs to 10 * 19 = 190 and green to 100 + 29 = 129, so each cell's colour stays within
    // 0..255 and differs from its neighbours.
    static COLORREF ColumnColour(int c, int r) { return RGB(10 * c, 100 + r, 200); }
};

TEST_F(ScrollTest, FixedRowsAndColumnsStayWhileTheRestScrolls) {
    EXPECT_EQ(grid.GetScrollBarState(), 3);
    EXPECT_TRUE(grid.horizontalScrollBar()->isVisible());
    EXPECT_TRUE(grid.verticalScrollBar()->isVisible());
    QColor fixedCol = Colour(grid.GetDefaultCell(false, true)->GetBackColor());
    QColor fixedRow = Colour(grid.GetDefaultCell(true, false)->GetBackColor());

    QImage image = Grab();
    // Column 1 starts at x 50 after the widened column 0 and row 1 spans y 20 to 39, so (55, 25)
    // lies in cell (1,1).
    EXPECT_EQ(Pixel(image, {55, 25}), Colour(ColumnColour(1, 1)));

    // One step right and two steps down make (3,2) the top-left scrolled cell; the bar value of 40
    // is one column width, so positions are in pixels.
    grid.OnHScroll(SB_LINERIGHT);
    grid.OnVScroll(SB_LINEDOWN);
    grid.OnVScroll(SB_LINEDOWN);
    EXPECT_EQ(grid.GetTopLeftScrolledCell(), CCellID(3, 2));
    EXPECT_EQ(grid.horizontalScrollBar()->value(), 40);
    image = Grab();
    EXPECT_EQ(Pixel(image, {55, 25}), Colour(ColumnColour(2, 3)));
    EXPECT_EQ(Pixel(image, {10, 25}), fixedCol);
    EXPECT_EQ(Pixel(image, {55, 10}), fixedRow);

    // A hidden column costs no step of its own: one step shows column 4.
    grid.SetColumnWidth(3, 0);
    // With column 3 at width 0, a single step from column 2 lands on column 4, and a single step
    // back returns to 2.
    grid.OnHScroll(SB_LINERIGHT);
    EXPECT_EQ(Pixel(Grab(), {55, 25}), Colour(ColumnColour(4, 3)));
    grid.OnHScroll(SB_LINELEFT);
    EXPECT_EQ(grid.GetTopLeftScrolledCell().col, 2);

    // SB_RIGHT moves to the scroll limit; the vertical position is untouched, so row 3 stays on
    // top and row 1 stays hidden.
    grid.OnHScroll(SB_RIGHT);
    EXPECT_EQ(grid.GetScrollPosition(SB_HORZ), grid.GetScrollLimit(SB_HORZ));
    EXPECT_TRUE(grid.IsCellVisible(3, 19));
    EXPECT_FALSE(grid.IsCellVisible(1, 19));  // scrolled away upwards
    grid.OnHScroll(SB_LEFT);
    EXPECT_EQ(grid.GetTopLeftScrolledCell().col, 1);
}

TEST_F(ScrollTest, TheScrollBarStepsByColumns) {
    // A step sent through the scroll bar itself must move one 40-pixel column, as the grid's own
    // line step does.
    grid.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(grid.GetScrollPosition(SB_HORZ), 40);
    EXPECT_EQ(grid.GetTopLeftScrolledCell().col, 2);
    grid.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(grid.GetScrollPosition(SB_VERT), grid.GetScrollLimit(SB_VERT));
    EXPECT_TRUE(grid.IsCellVisible(29, 2));
    // 100 pixels over 20-pixel rows is 5 rows scrolled, so the top scrolled row becomes 1 + 5 = 6.
    grid.verticalScrollBar()->setValue(100);  // dragging the thumb
    EXPECT_EQ(grid.GetTopLeftScrolledCell().row, 6);
}

TEST_F(ScrollTest, EnsureVisibleScrollsJustFarEnough) {
    EXPECT_FALSE(grid.IsCellVisible(25, 15));
    // The cell must end fully inside the client rect, and the pixel check shows it is painted
    // there.
    grid.EnsureVisible(25, 15);
    EXPECT_TRUE(grid.IsCellVisible(25, 15));
    GridRect r, client = grid.GetClientRect();
    ASSERT_TRUE(grid.GetCellBounds(25, 15, r));
    EXPECT_LE(r.right, client.right);
    EXPECT_LE(r.bottom, client.bottom);
    EXPECT_EQ(Pixel(Grab(), {r.left + 5, r.top + 5}), Colour(ColumnColour(15, 25)));

    // Scrolling back up and left leaves the requested cell exactly at the top-left of the scrolled
    // part.
    grid.EnsureVisible(2, 1);
    EXPECT_EQ(grid.GetTopLeftScrolledCell(), CCellID(2, 1));

    // With scrolling into view off, EnsureVisible leaves the position where it was.
    grid.EnableScrollIntoView(false);
    grid.EnsureVisible(25, 15);
    EXPECT_EQ(grid.GetTopLeftScrolledCell(), CCellID(2, 1));
}

TEST_F(ScrollTest, ScrollToLastColumnShowsItAndReturnsToTheTop) {
    // Scrolls down first, so the reset to the top row can be seen.
    grid.EnsureVisible(25, 3);
    ASSERT_GT(grid.GetTopLeftScrolledCell().row, 1);
    grid.ScrollToLastColumn();
    EXPECT_TRUE(grid.IsCellVisible(0, 19));
    EXPECT_TRUE(grid.IsCellVisible(1, 19));
    EXPECT_EQ(grid.GetTopLeftScrolledCell().row, 1);
    // Already at the right end: it still goes back to the top row.
    grid.EnsureVisible(25, 19);
    grid.ScrollToLastColumn();
    EXPECT_EQ(grid.GetTopLeftScrolledCell().row, 1);
    EXPECT_TRUE(grid.IsCellVisible(1, 19));
}

TEST_F(GridCtrlTest, GridOfFixedCellsOnlyShowsTheBackgroundAndNoBars) {
    // Three of three rows and columns fixed leave no scrolled part, so no bars appear.
    Build(3, 3, 3, 3);
    Show(300, 200);
    EXPECT_EQ(grid.GetScrollBarState(), 0);
    QImage image = Grab();
    // 3 * 40 by 3 * 20 pixels of cells end at (120, 60), so (200, 150) shows the grid background.
    EXPECT_EQ(Pixel(image, {200, 150}), Colour(grid.GetGridBkColor()));
    EXPECT_EQ(Pixel(image, {10, 10}), Colour(grid.GetDefaultCell(true, true)->GetBackColor()));
}

TEST_F(GridCtrlTest, PaintingTouchesOnlyTheVisibleCellsAndARefillRepaintsOnce) {
    // Set before Build creates the cells, so every cell is a CountingCell.
    grid.SetDefaultCellType(CountingCell::ClassRecord());
    Build(1000, 65, 1, 1, 30, 20);
    Show(400, 300);
    QApplication::processEvents();
    CCellRange v = grid.GetVisibleScrolledRange();
    // The +2 counts one row or column more than the range span, for the fixed row and the fixed
    // column that are drawn too.
    int visibleCells = (v.maxRow - v.minRow + 2) * (v.maxCol - v.minCol + 2);
    // Keeps the check meaningful: 1000 x 65 cells exist, so a count this small shows that a paint
    // skips the hidden ones.
    ASSERT_LT(visibleCells, 400);

    CountingCell::draws = 0;
    // repaint() paints at once, so the count is known when the call returns.
    grid.viewport()->repaint();
    EXPECT_EQ(CountingCell::draws, visibleCells);

    CountingCell::draws = 0;
    // 65,000 text changes, then one round of events: the expected count of one paint per visible
    // cell means the updates are merged into a single repaint.
    for (int r = 0; r < 1000; ++r)
        for (int c = 0; c < 65; ++c)
            grid.SetItemText(r, c, u"1.5");
    QApplication::processEvents();
    EXPECT_EQ(CountingCell::draws, visibleCells);
}

// No Show is needed; the frame shape switches at once, and the reported left border equals the
// frame width.
TEST_F(GridCtrlTest, ThemedBorderFollowsItsSwitch) {
    Build(3, 3, 1, 1);
    EXPECT_FALSE(grid.GetThemedBorder());
    EXPECT_EQ(grid.frameShape(), QFrame::WinPanel);
    grid.EnableThemedBorder(true);
    EXPECT_EQ(grid.frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(grid.GetBorderWidths().left, grid.frameWidth());
}

}  // namespace
}  // namespace km

namespace km {
namespace {

TEST_F(GridCtrlTest, SortColumnHeaderShowsAnArrowAtItsRight) {
    // 60-pixel columns, so column 1 starts at 60 and column 2 at 120; header rows are 24 high.
    Build(4, 4, 1, 1, 60, 24);
    Show(300, 200);
    QColor face = Colour(grid.GetDefaultCell(true, false)->GetBackColor());
    QColor shadow = Colour(grid.GetSystemColors().shadow3D);
    // Counts shadow-coloured pixels in the right half of a column's header, inside its edges;
    // nothing counts when the shadow equals the face colour.
    auto arrowPixels = [&](const QImage& image, int left) {
        int n = 0;
        for (int x = left + 30; x < left + 59; ++x)
            for (int y = 1; y < 23; ++y)
                n += image.pixelColor(x, y) == shadow && shadow != face;
        return n;
    };
    EXPECT_EQ(arrowPixels(Grab(), 120), 0);
    grid.ChangeSortColumn(2);
    EXPECT_GT(arrowPixels(Grab(), 120), 3);
    EXPECT_EQ(arrowPixels(Grab(), 60), 0);

    // The reset must clear the sort arrow, the selection and the fixed-column selection together.
    grid.SelectRange(1, 1, 2, 2);
    grid.ResetSortAndSelection();
    EXPECT_EQ(grid.GetSortColumn(), -1);
    EXPECT_EQ(grid.GetSelectedCount(), 0u);
    EXPECT_FALSE(grid.GetFixedColumnSelection());
    EXPECT_EQ(arrowPixels(Grab(), 120), 0);
}

TEST_F(GridCtrlTest, ItalicRightAlignedTextIsDrawnWithATrailingBlank) {
    Build(2, 2, 1, 1);
    grid.SetItemText(1, 1, u"12");
    // Copies the cell's font and marks the copy italic before handing it to the cell.
    LogFont italic = grid.GetItemFont(1, 1);
    italic.lfItalic = 1;
    grid.GetCell(1, 1)->SetFont(&italic);
    // The blank exists only in the drawn text; GetItemText still returns the stored "12".
    EXPECT_EQ(grid.GetCell(1, 1)->GetDrawText(), u"12 ");
    EXPECT_EQ(grid.GetItemText(1, 1), u"12");
    grid.SetItemTextPlain(1, 0, u"ab");
    // The non-italic fixed cell draws its text unchanged.
    EXPECT_EQ(grid.GetCell(1, 0)->GetDrawText(), u"ab");
}

TEST_F(GridCtrlTest, ShadedPrintFillsOnlyBackgroundsThatDiffer) {
    Build(2, 2, 1, 1);
    QImage image(100, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    grid.GetCell(1, 1)->SetBackColor(RGB(10, 20, 30));
    {
        // Scoped so the painter ends before the image's pixels are read.
        QPainter painter(&image);
        EXPECT_TRUE(grid.GetCell(1, 1)->PrintCell(&painter, 1, 1, {0, 0, 39, 19}));
        EXPECT_TRUE(grid.GetCell(0, 0)->PrintCell(&painter, 0, 0, {50, 0, 89, 19}));
        EXPECT_TRUE(grid.GetCell(1, 0)->PrintCell(&painter, 1, 0, {0, 30, 39, 49}));
        // A rect whose left equals its right prints nothing and returns false.
        EXPECT_FALSE(grid.GetCell(1, 1)->PrintCell(&painter, 1, 1, {0, 0, 0, 19}));
    }
    EXPECT_EQ(image.pixelColor(20, 10), QColor(10, 20, 30));
    EXPECT_EQ(image.pixelColor(70, 10), Colour(grid.GetDefaultCell(true, true)->GetBackColor()));
}

}  // namespace
}  // namespace km
