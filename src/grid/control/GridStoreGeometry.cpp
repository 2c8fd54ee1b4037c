// Where cells lie on the client area at the current scroll positions.
#include "grid/control/GridStore.h"

#include <algorithm>

namespace km {

// Caches the first scrollable cell on each axis. The size lists measure from cell 0, so each
// scroll offset is moved past the fixed band by adding its Prefix before the search. The index
// after the one found is taken, capped at the last column or row.
void GridStore::ComputeTopLeft() const {
    int hpos = scrollPos_[0];
    int vpos = scrollPos_[1];
    if (hpos == 0) {
        topLeft_.col = fixedCols_;
    } else {
        int k = widths_.FirstEndReaching(fixedCols_, hpos + widths_.Prefix(fixedCols_));
        topLeft_.col = std::min(k + 1, cols_ - 1);
    }
    if (vpos == 0) {
        topLeft_.row = fixedRows_;
    } else {
        int k = heights_.FirstEndReaching(fixedRows_, vpos + heights_.Prefix(fixedRows_));
        topLeft_.row = std::min(k + 1, rows_ - 1);
    }
}

// A -1 in either coordinate means the top-left cell is not yet computed and triggers the search.
CCellID GridStore::GetTopLeftScrolledCell() const {
    if (topLeft_.row == -1 || topLeft_.col == -1)
        ComputeTopLeft();
    return topLeft_;
}

// Rebuilds the cached range and extent only when visibleValid_ is false or the client rectangle
// has changed. Each axis runs from the top-left cell to the cell found at the client's far edge,
// capped at the last index. rect spans from the origin to where the drawn cells end.
CCellRange GridStore::GetVisibleScrolledRange(GridRect* rect) const {
    GridRect client = GetClientRect();
    if (!visibleValid_ || !(client == visibleClient_)) {
        CCellID tl = GetTopLeftScrolledCell();
        visibleClient_ = client;

        int bottom = GetFixedRowsHeight();
        // The client bottom is moved into list coordinates: scrolled rows start at the fixed
        // band's height on screen but at Prefix(tl.row) in the list.
        int i = heights_.FirstEndReaching(tl.row, client.bottom - bottom + heights_.Prefix(tl.row));
        // With no scrollable row, the range collapses onto tl.row. If a row reaches the bottom,
        // the cells fill the client. Otherwise all rows end short, so the extent is the fixed band
        // plus their heights.
        if (tl.row >= rows_) {
            i = tl.row;
        } else if (i < rows_) {
            bottom = client.bottom;
        } else {
            bottom += heights_.Sum(tl.row, rows_);
        }
        int maxRow = std::min(i, rows_ - 1);

        int right = GetFixedColumnsWidth();
        int j = widths_.FirstEndReaching(tl.col, client.right - right + widths_.Prefix(tl.col));
        if (tl.col >= cols_) {
            j = tl.col;
        } else if (j < cols_) {
            right = client.right;
        } else {
            right += widths_.Sum(tl.col, cols_);
        }
        int maxCol = std::min(j, cols_ - 1);

        visible_ = CCellRange(tl.row, tl.col, maxRow, maxCol);
        visibleRect_ = GridRect{0, 0, right, bottom};
        visibleValid_ = true;
    }
    if (rect)
        *rect = visibleRect_;
    return visible_;
}

// Fixed cells sit at their Prefix offset; scrollable ones sit after the fixed band plus the sizes
// from the top-left cell. For example, fixed width 50, tl.col 3, and columns 3 and 4 of 40 and 60
// put column 5 at x 150. Cells scrolled off before the top-left fail.
bool GridStore::GetCellTopLeft(int row, int col, QPoint& point) const {
    if (!IsValid(row, col))
        return false;
    CCellID tl = GetTopLeftScrolledCell();
    if ((row >= fixedRows_ && row < tl.row) || (col >= fixedCols_ && col < tl.col))
        return false;
    int x = col < fixedCols_ ? widths_.Prefix(col) : GetFixedColumnsWidth() + widths_.Sum(tl.col, col);
    int y = row < fixedRows_ ? heights_.Prefix(row) : GetFixedRowsHeight() + heights_.Sum(tl.row, row);
    point = QPoint(x, y);
    return true;
}

bool GridStore::GetCellBounds(int row, int col, GridRect& rect) const {
    QPoint origin;
    if (!GetCellTopLeft(row, col, origin))
        return false;
    rect.left = origin.x();
    rect.top = origin.y();
    // Edges are inclusive: a 40-wide column at x 150 ends at 189.
    rect.right = origin.x() + GetColumnWidth(col) - 1;
    rect.bottom = origin.y() + GetRowHeight(row) - 1;
    return true;
}

QPoint GridStore::PointInCell(int row, int col, QPoint point) const {
    QPoint origin;
    // A cell that cannot be placed yields (0,0), as does a point on a cell's origin.
    if (!GetCellTopLeft(row, col, origin))
        return QPoint(0, 0);
    return point - origin;
}

// Each axis resolves on its own: negative coordinates give -1, the fixed band gives an index only
// with includeFixed, and a position beyond the last cell gives -1.
CCellID GridStore::GetCellFromPt(QPoint point, bool includeFixed) const {
    CCellID tl = GetTopLeftScrolledCell();
    if (!includeFixed && !IsValid(tl))
        return CCellID();
    CCellID cell;

    int x = point.x();
    int fixedWidth = GetFixedColumnsWidth();
    if (x < 0) {
        cell.col = -1;
    } else if (x < fixedWidth) {
        cell.col = includeFixed ? widths_.FirstEndAbove(0, x) : -1;
    } else {
        int c = widths_.FirstEndAbove(tl.col, x - fixedWidth + widths_.Prefix(tl.col));
        cell.col = c >= cols_ ? -1 : c;
    }

    int y = point.y();
    int fixedHeight = GetFixedRowsHeight();
    if (y < 0) {
        cell.row = -1;
    } else if (y < fixedHeight) {
        cell.row = includeFixed ? heights_.FirstEndAbove(0, y) : -1;
    } else {
        int r = heights_.FirstEndAbove(tl.row, y - fixedHeight + heights_.Prefix(tl.row));
        cell.row = r >= rows_ ? -1 : r;
    }
    return cell;
}

bool GridStore::IsCellVisible(int row, int col) const {
    if (!HasWindow())
        return false;
    if (col < 0 || col >= cols_ || row >= rows_)
        return false;
    CCellID tl = GetTopLeftScrolledCell();
    if ((row >= fixedRows_ && row < tl.row) || (col >= fixedCols_ && col < tl.col))
        return false;
    GridRect client = GetClientRect();
    int x = col < fixedCols_ ? widths_.Prefix(col) : GetFixedColumnsWidth() + widths_.Sum(tl.col, col);
    // Only the leading edges are tested against the client, so a partly shown cell counts as
    // visible.
    if (x >= client.right)
        return false;
    // A negative row counts as the top of the fixed band.
    int y = row < 0 ? 0
                    : (row < fixedRows_ ? heights_.Prefix(row)
                                        : GetFixedRowsHeight() + heights_.Sum(tl.row, row));
    return y < client.bottom;
}

// ---- Client area and scroll state

void GridStore::SetClientSize(int width, int height) {
    clientWidth_ = width;
    clientHeight_ = height;
    ForgetTopLeft();
}

// A max of 999 with page 300 gives a limit of 700; a page of 0 counts as 1.
int GridStore::GetScrollLimit(int bar) const {
    int b = Bar(bar);
    if (scrollMax_[b] <= 0)
        return 0;
    return std::max(0, scrollMax_[b] - std::max(scrollPage_[b], 1) + 1);
}

void GridStore::SetScrollPosition(int bar, int position) {
    ForgetTopLeft();
    scrollPos_[Bar(bar)] = std::clamp(position, 0, GetScrollLimit(bar));
}

void GridStore::ResetScrollBars() {
    ForgetTopLeft();
}

void GridStore::HideScrollBar(int bar) {
    barState_ &= ~(bar == SB_VERT ? 2 : 1);
}

// A vertical bar narrows the width, which can in turn call for a horizontal bar that shortens the
// height. For example, 1000 pixels of rows shown in 300 give max 999 and page 300. Positions are
// then clamped to the new limits.
void GridStore::ComputeScrollBars(int wholeWidth, int wholeHeight, int vbarWidth, int hbarHeight) {
    ForgetTopLeft();
    int fixedWidth = GetFixedColumnsWidth();
    int fixedHeight = GetFixedRowsHeight();
    int visibleWidth = wholeWidth - fixedWidth;
    int visibleHeight = wholeHeight - fixedHeight;
    if (wholeWidth <= 0 || wholeHeight <= 0 || visibleWidth <= 0 || visibleHeight <= 0) {
        barState_ = 0;
        scrollMax_ = {0, 0};
        scrollPage_ = {0, 0};
        scrollPos_ = {0, 0};
        return;
    }
    int virtualWidth = GetTotalWidth() - fixedWidth;
    int virtualHeight = GetTotalHeight() - fixedHeight;
    if (visibleHeight < virtualHeight)
        visibleWidth -= vbarWidth;
    if (visibleWidth < virtualWidth)
        visibleHeight -= hbarHeight;

    barState_ = 0;
    if (visibleHeight < virtualHeight) {
        barState_ |= 2;
        scrollMax_[1] = virtualHeight - 1;
    } else {
        scrollMax_[1] = 0;
    }
    if (visibleWidth < virtualWidth) {
        barState_ |= 1;
        scrollMax_[0] = virtualWidth - 1;
    } else {
        scrollMax_[0] = 0;
    }
    scrollPage_[0] = scrollMax_[0] > 0 ? visibleWidth : 0;
    scrollPage_[1] = scrollMax_[1] > 0 ? visibleHeight : 0;
    for (int b = 0; b < 2; ++b)
        scrollPos_[static_cast<size_t>(b)] =
            std::clamp(scrollPos_[static_cast<size_t>(b)], 0, GetScrollLimit(b));
}

}  // namespace km
