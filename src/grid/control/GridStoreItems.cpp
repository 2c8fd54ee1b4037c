// Item accessors, focus, selection and sort state of the cell store.
#include "grid/control/GridStore.h"

#include "grid/control/CGridCellBase.h"

#include <algorithm>
#include <vector>

namespace km {

// Sets the alignment first (right-aligned unless centred), then the text. It marks the cell
// modified, which also drops the sort column when it is col, and redraws only when the cell is
// visible. Returns false when there is no cell at row, col.
bool GridStore::SetItemTextWithFlag(int row, int col, std::u16string_view text, bool centred) {
    CGridCellBase* cell = GetCell(row, col);
    if (!cell)
        return false;
    if (centred)
        cell->SetCentred(true);
    else
        cell->SetRightAligned(true);
    cell->SetText(text);
    SetModified(row, col);
    if (IsCellVisible(row, col))
        RedrawCell(row, col);
    return true;
}

bool GridStore::SetItemText(int row, int col, std::u16string_view text) {
    return SetItemTextWithFlag(row, col, text, false);
}

bool GridStore::SetItemTextFlagged(int row, int col, std::u16string_view text) {
    return SetItemTextWithFlag(row, col, text, true);
}

// Leaves the alignment as it is and does not redraw.
bool GridStore::SetItemTextPlain(int row, int col, std::u16string_view text) {
    CGridCellBase* cell = GetCell(row, col);
    if (!cell)
        return false;
    cell->SetText(text);
    SetModified(row, col);
    return true;
}

std::u16string GridStore::GetItemText(int row, int col) const {
    CGridCellBase* cell = GetCell(row, col);
    return cell ? cell->GetText() : std::u16string();
}

// Replaces the whole state, so the callers here read and mask the old state to change one bit.
// selected_ is kept in step with the SELECTED bit first. While selection is disabled,
// IsCellInSelection answers false, so setting the bit stores the cell again under its key.
// Editability follows READONLY.
bool GridStore::SetItemState(int row, int col, uint32_t state) {
    CGridCellBase* cell = GetCell(row, col);
    if (!cell)
        return false;
    bool selectedNow = IsCellInSelection(row, col);
    if (selectedNow && !(state & GVIS_SELECTED))
        selected_.erase(SelectionKey(row, col));
    else if (!selectedNow && (state & GVIS_SELECTED))
        selected_[SelectionKey(row, col)] = CCellID(row, col);
    cell->SetState(state);
    cell->SetEditable(!(state & GVIS_READONLY));
    return true;
}

uint32_t GridStore::GetItemState(int row, int col) const {
    CGridCellBase* cell = GetCell(row, col);
    return cell ? cell->GetState() : 0;
}

LogFont GridStore::GetItemFont(int row, int col) const {
    if (CGridCellBase* cell = GetCell(row, col))
        return cell->GetFont();
    // Without a cell, the default cell for the fixed band that the position falls in supplies the
    // font.
    return GetDefaultCell(row >= 0 && row < fixedRows_, col >= 0 && col < fixedCols_)->GetFont();
}

// A negative col, or a change in the sorted column, makes the sort order stale: header cell 0 of
// that column is repainted and no column counts as sorted. Only a real cell gets the MODIFIED bit.
void GridStore::SetModified(int row, int col) {
    if (col < 0 || col == sortColumn_) {
        if (sortColumn_ >= 0)
            InvalidateCellRect(0, sortColumn_);
        sortColumn_ = -1;
    }
    if (row >= 0 && col >= 0)
        SetItemState(row, col, GetItemState(row, col) | GVIS_MODIFIED);
}

bool GridStore::CanEditCell(const CCellID& id) const {
    if (!editable_)
        return false;
    CGridCellBase* cell = GetCell(id.row, id.col);
    // A position with no cell counts as editable whenever the grid is.
    return !(cell && cell->IsReadOnly());
}

// ---- Focus

CCellID GridStore::SetFocusCell(int row, int col) {
    // The same-cell check runs before clamping. The old cell loses its focus bit and the new one
    // gains it. With trackFocus_, the fixed header cells of a changed row or column are repainted
    // too. Returns the old focus.
    CCellID previous = focus_;
    if (previous == CCellID(row, col))
        return previous;
    // A fixed index moves to the first scrollable one (with fixedRows_ 1, row 0 becomes row 1),
    // while -1 still means no focus.
    if (row != -1 && row < fixedRows_)
        row = fixedRows_;
    if (col != -1 && col < fixedCols_)
        col = fixedCols_;
    focus_ = CCellID(row, col);

    if (IsValid(previous)) {
        SetItemState(previous.row, previous.col, GetItemState(previous.row, previous.col) & ~GVIS_FOCUSED);
        RedrawCell(previous.row, previous.col);
        if (trackFocus_) {
            if (previous.col != col)
                for (int r = 0; r < fixedRows_; ++r)
                    RedrawCell(r, previous.col);
            if (previous.row != row)
                for (int c = 0; c < fixedCols_; ++c)
                    RedrawCell(previous.row, c);
        }
    }
    if (IsValid(focus_)) {
        SetItemState(row, col, GetItemState(row, col) | GVIS_FOCUSED);
        RedrawCell(row, col);
        if (trackFocus_) {
            if (previous.col != col)
                for (int r = 0; r < fixedRows_; ++r)
                    RedrawCell(r, col);
            if (previous.row != row)
                for (int c = 0; c < fixedCols_; ++c)
                    RedrawCell(row, c);
        }
    }
    return previous;
}

// ---- Selection

bool GridStore::IsCellInSelection(int row, int col) const {
    // With selection disabled, no cell counts as selected.
    if (!enableSelection_)
        return false;
    CGridCellBase* cell = GetCell(row, col);
    return cell && (cell->GetState() & GVIS_SELECTED);
}

void GridStore::SelectRange(int minRow, int minCol, int maxRow, int maxCol, bool /*forceRepaint*/,
                            bool select) {
    if (!enableSelection_)
        return;
    // Bounds in the fixed band move to the first scrollable index; negative bounds stay as they
    // are.
    auto raise = [](int& v, int floor) {
        if (v >= 0 && v < floor)
            v = floor;
    };
    raise(minRow, fixedRows_);
    raise(maxRow, fixedRows_);
    raise(minCol, fixedCols_);
    raise(maxCol, fixedCols_);
    CCellRange wanted(minRow, minCol, maxRow, maxCol);

    if (select) {
        // Every selected cell is deselected first. The ids are copied out because SetItemState
        // erases from selected_ during the loop. Cells inside the wanted range skip the redraw
        // here, since the loop below selects and redraws them again.
        std::vector<CCellID> current;
        current.reserve(selected_.size());
        for (const auto& [key, id] : selected_)
            current.push_back(id);
        for (const CCellID& id : current) {
            if (!IsValid(id)) {
                selected_.erase(SelectionKey(id.row, id.col));
                continue;
            }
            SetItemState(id.row, id.col, GetItemState(id.row, id.col) & ~GVIS_SELECTED);
            if (!wanted.InRange(id))
                RedrawCell(id.row, id.col);
        }
    }

    // A negative minRow, as from ResetSelection, stops after the clearing. A valid range reapplies
    // previousSelection_ on top, except in single-row list mode.
    if (!(singleRowSelection_ && listMode_)) {
        if (minRow < 0)
            return;
        if (wanted.IsValid()) {
            for (const auto& [key, id] : SelectionMap(previousSelection_)) {
                if (!IsValid(id))
                    continue;
                SetItemState(id.row, id.col, GetItemState(id.row, id.col) | GVIS_SELECTED);
                RedrawCell(id.row, id.col);
            }
        }
    }

    // Only cells whose selected bit differs are written and redrawn, and only for a range inside
    // the grid.
    if (wanted.IsValid() && maxRow < rows_ && maxCol < cols_) {
        for (int r = minRow; r <= maxRow; ++r)
            for (int c = minCol; c <= maxCol; ++c) {
                uint32_t state = GetItemState(r, c);
                bool isSelected = state & GVIS_SELECTED;
                if (isSelected == select)
                    continue;
                SetItemState(r, c, select ? (state | GVIS_SELECTED) : (state & ~GVIS_SELECTED));
                RedrawCell(r, c);
            }
    }
}

void GridStore::ResetSelection() {
    // Forgets the earlier selection that SelectRange would otherwise reapply.
    previousSelection_.clear();
    SelectRange(-1, -1, -1, -1);
    SetFocusCell(-1, -1);
}

CCellRange GridStore::GetSelectionBounds() const {
    // Starts inverted so that an empty selection returns a range with maxRow -1, which IsValid
    // rejects.
    CCellRange range(rows_, cols_, -1, -1);
    for (const auto& [key, id] : selected_) {
        range.minRow = std::min(range.minRow, id.row);
        range.minCol = std::min(range.minCol, id.col);
        range.maxRow = std::max(range.maxRow, id.row);
        range.maxCol = std::max(range.maxCol, id.col);
    }
    return range;
}

// ---- Sort state

void GridStore::ChangeSortColumn(int col) {
    // Both the old and the new sorted header cells in row 0 are repainted.
    if (sortColumn_ >= 0)
        InvalidateCellRect(0, sortColumn_);
    sortColumn_ = col;
    InvalidateCellRect(0, col);
}

}  // namespace km
