// Selecting rows, columns, blocks or everything by mouse mode, and the
// clicks on the fixed bands that sort and select.
#include "grid/control/CGridCtrl.h"

#include "platform/UserPrompt.h"

#include <algorithm>

namespace km {

void CGridCtrl::SelectWholeGrid() {
    // The selection spans from the first non-fixed cell to the last cell, and nothing happens if
    // the grid is not selectable.
    if (IsSelectable())
        SelectRange(GetFixedRowCount(), GetFixedColumnCount(), GetRowCount() - 1, GetColumnCount() - 1);
}

void CGridCtrl::SelectColumnSpan(const CCellID& cell, bool force, bool select) {
    if (!IsSelectable() || !IsValid(cell) || cell.col < GetFixedColumnCount())
        return;
    CCellID start = GetSelectionStartCell();
    int first = cell.col, last = cell.col;
    // The span is anchored at the selection's start column unless single-column selection is on.
    // It covers every data row.
    if (!GetSingleColSelection() && start.col >= 0) {
        first = std::min(start.col, cell.col);
        last = std::max(start.col, cell.col);
    }
    SelectRange(GetFixedRowCount(), first, GetRowCount() - 1, last, force, select);
}

void CGridCtrl::SelectRowSpan(const CCellID& cell, bool force, bool select) {
    if (!IsValid(cell) || cell.row < GetFixedRowCount())
        return;
    CCellID start = GetSelectionStartCell();
    int first = cell.row, last = cell.row;
    // The row span reaches back to the start row except when single-row selection and list mode
    // are both on.
    if (!(GetSingleRowSelection() && GetListMode()) && start.row >= 0) {
        first = std::min(start.row, cell.row);
        last = std::max(start.row, cell.row);
    }
    SelectRange(first, GetFixedColumnCount(), last, GetColumnCount() - 1, force, select);
}

void CGridCtrl::SelectBlock(const CCellID& cell, bool force, bool select) {
    if (!IsValid(cell) || cell.row < GetFixedRowCount() || cell.col < GetFixedColumnCount())
        return;
    CCellID start = GetSelectionStartCell();
    // With no valid start cell, the block is just the clicked cell.
    if (!IsValid(start))
        start = cell;
    SelectRange(std::min(start.row, cell.row), std::min(start.col, cell.col), std::max(start.row, cell.row),
                std::max(start.col, cell.col), force, select);
}

void CGridCtrl::OnSelecting(const CCellID& cell) {
    if (!IsSelectable())
        return;
    switch (GetMouseMode()) {
        case MOUSE_SELECT_ALL: SelectWholeGrid(); break;
        case MOUSE_SELECT_COL: SelectColumnSpan(cell, false, true); break;
        case MOUSE_SELECT_ROW: SelectRowSpan(cell, false, true); break;
        case MOUSE_SELECT_CELLS: SelectBlock(cell, false, true); break;
        default: break;
    }
}

void CGridCtrl::ClearSelection() {
    // Twice: the first round clears what is selected while selection still
    // works, the second leaves nothing behind once it is switched off.
    PreviousSelection().clear();
    SelectRange(-1, -1, -1, -1);
    SetFocusCell(-1, -1);
    AllowSelection(false);
    PreviousSelection().clear();
    SelectRange(-1, -1, -1, -1);
    SetFocusCell(-1, -1);
}

void CGridCtrl::OnFixedRowClick(CCellID& cell) {
    if (!IsValid(cell))
        return;
    if (GetSortOnHeaderClick()) {
        // The wait cursor lasts for the scope of the sort. A column already sorted ascending is
        // sorted descending; any other click sorts ascending.
        WaitCursor wait;
        bool ascending = !(cell.col == GetSortColumn() && GetSortAscending());
        SortItemsByColumn(cell.col, ascending);
        Refresh();
    }
    if (GetFixedRowSelection()) {
        // Clicking the corner over the fixed columns selects everything; clicking any other header
        // cell selects that column.
        SetMouseMode(cell.col < GetFixedColumnCount() ? MOUSE_SELECT_ALL : MOUSE_SELECT_COL);
        OnSelecting(cell);
    }
}

void CGridCtrl::OnFixedColumnClick(CCellID& cell) {
    if (!IsValid(cell) || !GetFixedColumnSelection())
        return;
    // Clicking the corner selects everything; clicking any other label cell selects that row.
    SetMouseMode(cell.row < GetFixedRowCount() ? MOUSE_SELECT_ALL : MOUSE_SELECT_ROW);
    OnSelecting(cell);
}

bool CGridCtrl::MouseOverRowDivider(QPoint point) const {
    // A hit counts only inside the fixed columns, within kResizeCaptureRange of a row's bottom
    // edge, or of its top edge except on row 0, since row 0 has no divider above it.
    if (point.x() >= GetFixedColumnsWidth())
        return false;
    CCellID cell = GetCellFromPt(point);
    QPoint start;
    if (!IsValid(cell) || !GetCellTopLeft(cell.row, cell.col, start))
        return false;
    if (point.y() < start.y() + kResizeCaptureRange && cell.row != 0)
        return true;
    return point.y() > start.y() + GetRowHeight(cell.row) - kResizeCaptureRange;
}

bool CGridCtrl::MouseOverColumnDivider(QPoint point) const {
    if (point.y() >= GetFixedRowsHeight())
        return false;
    CCellID cell = GetCellFromPt(point);
    QPoint start;
    if (!IsValid(cell) || !GetCellTopLeft(cell.row, cell.col, start))
        return false;
    if (point.x() < start.x() + kResizeCaptureRange && cell.col != 0)
        return true;
    return point.x() > start.x() + GetColumnWidth(cell.col) - kResizeCaptureRange;
}

}  // namespace km
