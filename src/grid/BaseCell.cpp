/*
 * A grid cell that keeps its position and look. Setup grows the grid to reach the cell, sets or
 * clears only the read-only bit, applies weight, italics and colours, then calls the virtual Fill.
 * Fill reapplies just weight and colours. Both do nothing without a grid.
 */
#include "grid/BaseCell.h"

#include "grid/control/CGridCellBase.h"
#include "grid/control/GridStore.h"
#include "grid/control/GridValueHelpers.h"

namespace km {

BaseCell::BaseCell(GridStore* grid, int row, int column, bool readOnly, bool bold, bool italic,
                   COLORREF textColour, COLORREF backColour)
    : grid_(grid),
      row_(row),
      column_(column),
      readOnly_(readOnly),
      bold_(bold),
      italic_(italic),
      textColour_(textColour),
      backColour_(backColour) {}

// The base cell accepts any value and leaves the outputs untouched.
bool BaseCell::Validate(std::u16string&, unsigned&, bool&) {
    return true;
}

void BaseCell::ApplyColours() {
    if (CGridCellBase* cell = grid_->GetCell(row_, column_)) {
        cell->SetTextColor(textColour_);
        cell->SetBackColor(backColour_);
    }
}

void BaseCell::Setup() {
    if (!grid_)
        return;
    // Only grows: a cell at row 4 in a 10-row grid leaves 10 rows.
    if (grid_->GetRowCount() < row_ + 1)
        grid_->SetRowCount(row_ + 1);
    if (grid_->GetColumnCount() < column_ + 1)
        grid_->SetColumnCount(column_ + 1);
    uint32_t state = grid_->GetItemState(row_, column_);
    // Only GVIS_READONLY changes; the cell's other state bits are kept.
    state = readOnly_ ? (state | GVIS_READONLY) : (state & ~GVIS_READONLY);
    grid_->SetItemState(row_, column_, state);
    SetItemBold(grid_, row_, column_, bold_);
    SetItemFontFlag(grid_, row_, column_, italic_);
    ApplyColours();
    Fill();
}

void BaseCell::Fill() {
    if (!grid_)
        return;
    // Read-only state and italics belong to Setup: a refresh keeps them.
    SetItemBold(grid_, row_, column_, bold_);
    ApplyColours();
}

}  // namespace km
