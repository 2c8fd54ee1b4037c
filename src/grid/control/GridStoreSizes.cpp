// Row heights, column widths and automatic sizing.
#include "grid/control/GridStore.h"

#include "grid/control/CGridCellBase.h"

#include <algorithm>

namespace km {

int GridStore::GetRowHeight(int row) const {
    return row >= 0 && row < rows_ ? heights_.Get(row) : -1;
}

int GridStore::GetColumnWidth(int col) const {
    return col >= 0 && col < cols_ ? widths_.Get(col) : -1;
}

bool GridStore::SetRowHeight(int row, int height) {
    if (row < 0 || row >= rows_ || height < 0)
        return false;
    StoreRowHeight(row, height);
    ResetScrollBars();
    return true;
}

bool GridStore::SetColumnWidth(int col, int width) {
    if (col < 0 || col >= cols_ || width < 0)
        return false;
    StoreColumnWidth(col, width);
    ResetScrollBars();
    return true;
}

int GridStore::AutoSizeRange(int style, int& first, int& last) const {
    if (style == 0)
        style = autoSizeStyle_;
    first = (style & GVS_HEADER) ? 0 : fixedRows_;
    last = (style & GVS_DATA) ? rows_ - 1 : fixedRows_ - 1;
    return style;
}

// The sorted column's header draws its arrow inside the cell: its text
// needs that much more room, or a header wider than the column's values
// (as translated headers often are) is cut short.
int GridStore::SortArrowAllowance(const CGridCellBase& cell, int row, int col) const {
    return row == 0 && col == sortColumn_ ? cell.SortArrowWidth() : 0;
}

bool GridStore::AutoSizeColumn(int col, int style) {
    if (col < 0 || col >= cols_ || widths_.Get(col) == 0)
        return false;
    int first = 0, last = -1;
    AutoSizeRange(style, first, last);
    int width = 0;
    for (int r = first; r <= last; ++r)
        if (CGridCellBase* cell = GetCell(r, col))
            width = std::max(
                width, cell->GetCellExtent(measurer_.get()).width() + SortArrowAllowance(*cell, r, col));
    // A column that measured nothing must stay visible: at width 0 it could
    // never be sized again.
    width = std::clamp(width, 1, kMaxAutoColumnWidth);
    StoreColumnWidth(col, width);
    ResetScrollBars();
    return true;
}

bool GridStore::AutoSizeRow(int row, bool resetScrollBars) {
    if (row < 0 || row >= rows_ || heights_.Get(row) == 0)
        return false;
    int height = 0;
    for (int c = 0; c < cols_; ++c)
        if (CGridCellBase* cell = GetCell(row, c))
            height = std::max(height, cell->GetCellExtent(measurer_.get()).height());
    StoreRowHeight(row, std::max(height, 1));
    if (resetScrollBars)
        ResetScrollBars();
    return true;
}

void GridStore::AutoSizeRows() {
    for (int r = 0; r < rows_; ++r)
        if (heights_.Get(r) > 0)
            AutoSizeRow(r, false);
    ResetScrollBars();
}

void GridStore::AutoSize(int style) {
    int first = 0, last = -1;
    AutoSizeRange(style, first, last);
    for (int r = first; r <= last; ++r)
        if (heights_.Get(r) > 0)
            StoreRowHeight(r, 1);
    // Heights grow in a local array first: one pass over the cells, column
    // by column, as the sizes depend on each other only through maxima.
    std::vector<int> heights(static_cast<size_t>(rows_), 0);
    for (int r = first; r <= last; ++r)
        heights[static_cast<size_t>(r)] = heights_.Get(r);
    for (int c = 0; c < cols_; ++c) {
        if (widths_.Get(c) == 0)
            continue;
        int width = 0;
        for (int r = first; r <= last; ++r) {
            if (heights[static_cast<size_t>(r)] == 0)
                continue;
            CGridCellBase* cell = GetCell(r, c);
            if (!cell)
                continue;
            QSize extent = cell->GetCellExtent(measurer_.get());
            width = std::max(width, extent.width() + SortArrowAllowance(*cell, r, c));
            int& h = heights[static_cast<size_t>(r)];
            h = std::max(h, extent.height());
        }
        StoreColumnWidth(c, std::max(width, 1));
    }
    for (int r = first; r <= last; ++r)
        if (heights[static_cast<size_t>(r)] > 0)
            StoreRowHeight(r, heights[static_cast<size_t>(r)]);
    ResetScrollBars();
    Refresh();
}

void GridStore::ExpandColumnsToFit() {
    ExpandToFit(true);
}
void GridStore::ExpandRowsToFit() {
    ExpandToFit(false);
}

void GridStore::ExpandToFit(bool columns) {
    int count = columns ? cols_ : rows_;
    if (count == 0)
        return;
    int bar = columns ? SB_HORZ : SB_VERT;
    if (barState_ & (columns ? 1 : 2))
        HideScrollBar(bar);
    GridRect client = GetClientRect();
    SizeList& sizes = columns ? widths_ : heights_;
    int shown = 0;
    for (int i = 0; i < count; ++i)
        if (sizes.Get(i) != 0)
            ++shown;
    if (shown == 0)
        return;
    int difference = (columns ? client.Width() : client.Height()) - sizes.Total();
    int step = difference / shown;
    int remainder = (difference > 0 ? difference : -difference) % shown;
    int extra = difference > 0 ? 1 : -1;
    for (int i = 0; i < count; ++i) {
        int size = sizes.Get(i);
        if (size == 0)
            continue;
        size += step;
        if (i < remainder)
            size += extra;
        // Shrinking must not hide a column (or drive it negative): hit tests
        // and later sizing rely on every shown size being at least 1.
        sizes.Set(i, std::max(size, 1));
    }
    ForgetTopLeft();
    Refresh();
    ResetScrollBars();
}

}  // namespace km
