// Painting: the background bands, then the cells pass by pass, then the
// grid lines over the scrolled part.
#include "grid/control/CGridCtrl.h"

#include "grid/control/CGridCellBase.h"
#include "grid/control/GridPainting.h"

#include <QPainter>

#include <algorithm>

namespace km {
namespace {

// QRect's right() and bottom() are inclusive, so adding 1 gives the exclusive far edges that
// GridRect and the fill calls use here; for example, QRect(0, 0, 10, 5) becomes {0, 0, 10, 5}.
GridRect ToGridRect(const QRect& r) {
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

}  // namespace

// The clip box is filled in bands. First comes the corner where fixed rows meet fixed columns,
// then the fixed-column band, then the fixed-row band. Next comes the scrolled cells' area, kept
// inside both the clip and the visible scrolled range, and last the grid background right of and
// below the last visible cell. The band colours come from the four default cells, keyed by whether
// the row and the column are fixed.
void CGridCtrl::PaintBackground(QPainter& p, const QRect& clip) {
    GridRect c = ToGridRect(clip);
    GridRect v;
    GetVisibleScrolledRange(&v);
    int w = GetFixedColumnsWidth();
    int h = GetFixedRowsHeight();
    COLORREF fixedBoth = GetDefaultCell(true, true)->GetBackColor();
    COLORREF fixedCol = GetDefaultCell(false, true)->GetBackColor();
    COLORREF fixedRow = GetDefaultCell(true, false)->GetBackColor();
    COLORREF normal = GetDefaultCell(false, false)->GetBackColor();
    COLORREF background = GetGridBkColor();

    if (c.left < w && c.top < h)
        FillSolidRect(p, {c.left, c.top, w, h}, fixedBoth);
    if (c.left < w && c.top < v.bottom)
        FillSolidRect(p, {c.left, c.top, w, v.bottom}, fixedCol);
    // The fixed-row band starts at w - 1 and ends at the right edge of the visible range, so
    // nothing past the last visible column gets the header colour.
    if (c.top < h && c.right > w && c.left < v.right)
        FillSolidRect(p, {w - 1, c.top, v.right, h}, fixedRow);
    // r is the overlap of the clip and the visible scrolled range. When they do not overlap it is
    // empty and nothing is filled; otherwise its top-left is pushed past the fixed bands.
    GridRect r{std::max(c.left, v.left), std::max(c.top, v.top), std::min(c.right, v.right),
               std::min(c.bottom, v.bottom)};
    if (r.left < r.right && r.top < r.bottom)
        FillSolidRect(p, {std::max(w, r.left), std::max(h, r.top), r.right, r.bottom}, normal);
    if (v.right < c.right)
        FillSolidRect(p, {v.right, c.top, c.right, c.bottom}, background);
    // The lower strip stops at v.right because the strip right of the visible range already
    // reaches down to the clip's bottom.
    if (v.bottom < c.bottom && c.left < v.right)
        FillSolidRect(p, {c.left, v.bottom, v.right, c.bottom}, background);
}

// The order matters. Background first, then the cells in four passes, then the grid lines last, so
// the lines sit on top of whatever the cells painted.
void CGridCtrl::OnDraw(QPainter& p, const QRect& clip) {
    if (!IsDrawingAllowed() || clip.isEmpty())
        return;
    PaintBackground(p, clip);

    GridRect c = ToGridRect(clip);
    int fixedRows = GetFixedRowCount();
    int fixedCols = GetFixedColumnCount();
    int w = GetFixedColumnsWidth();
    int h = GetFixedRowsHeight();
    GridRect visibleRect;
    CCellRange visible = GetVisibleScrolledRange(&visibleRect);

    auto drawCell = [&](int row, int col, const GridRect& rect) {
        // SetCoords runs before Draw so the cell knows its own position. A null cell is skipped
        // and leaves the background showing.
        if (CGridCellBase* cell = GetCell(row, col)) {
            cell->SetCoords(row, col);
            cell->Draw(&p, row, col, rect, false);
        }
    };
    // One pass over a block of rows and columns starting at (x0, y0);
    // `clipped` skips cells outside the clip box and ends at its far edges.
    auto pass = [&](int row0, int row1, int col0, int col1, int x0, int y0, bool clipped) {
        GridRect rect;
        // Rectangles are inclusive. Starting bottom at y0 - 1 makes the first row's top y0, so a
        // 20-pixel row from y0 = 0 spans 0 to 19. Rows of height 0 or less take no space.
        rect.bottom = y0 - 1;
        for (int row = row0; row <= row1; ++row) {
            int rowHeight = GetRowHeight(row);
            if (rowHeight <= 0)
                continue;
            rect.top = rect.bottom + 1;
            rect.bottom = rect.top + rowHeight - 1;
            // Rows only move downward, so once a row starts at or past the clip's bottom no later
            // row can meet the clip. Rows above the clip still advance rect before being skipped.
            if (clipped && rect.top >= c.bottom)
                break;
            if (clipped && rect.bottom < c.top)
                continue;
            rect.right = x0 - 1;
            for (int col = col0; col <= col1; ++col) {
                int colWidth = GetColumnWidth(col);
                if (colWidth <= 0)
                    continue;
                rect.left = rect.right + 1;
                rect.right = rect.left + colWidth - 1;
                if (clipped && rect.left >= c.right)
                    break;
                if (clipped && rect.right < c.left)
                    continue;
                drawCell(row, col, rect);
            }
        }
    };

    // The four passes are: the fixed corner, unclipped, at (0, 0); the fixed columns for the
    // visible rows, starting below the fixed rows at y = h; the fixed rows for the visible
    // columns, starting at x = w; and the scrolled body at (w, h).
    pass(0, fixedRows - 1, 0, fixedCols - 1, 0, 0, false);
    pass(visible.minRow, visible.maxRow, 0, fixedCols - 1, 0, h, true);
    pass(0, fixedRows - 1, visible.minCol, visible.maxCol, w, 0, true);
    pass(visible.minRow, visible.maxRow, visible.minCol, visible.maxCol, w, h, true);

    COLORREF line = GetGridLineColor();
    int mode = GetGridLineMode();
    if (mode == GVL_VERT || mode == GVL_BOTH) {
        // Each vertical line is drawn on the last pixel of a visible scrolled column, from the
        // fixed rows' bottom to the visible range's bottom. With w = 50 and a first column 30
        // wide, the line falls at x = 79. The fixed bands get no lines here.
        int x = w;
        for (int col = visible.minCol; col <= visible.maxCol; ++col) {
            int colWidth = GetColumnWidth(col);
            if (colWidth <= 0)
                continue;
            x += colWidth;
            DrawLine(p, x - 1, h, x - 1, visibleRect.bottom, line);
        }
    }
    if (mode == GVL_HORZ || mode == GVL_BOTH) {
        // Horizontal lines follow the same rule, drawn on each visible scrolled row's last pixel
        // from x = w to the visible range's right edge.
        int y = h;
        for (int row = visible.minRow; row <= visible.maxRow; ++row) {
            int rowHeight = GetRowHeight(row);
            if (rowHeight <= 0)
                continue;
            y += rowHeight;
            DrawLine(p, w, y - 1, visibleRect.right, y - 1, line);
        }
    }
}

}  // namespace km
