/*
 * A grid row of label columns followed by value columns, starting at firstColumn. Fill recomputes
 * the last column from the value count, grows the grid to reach it, marks the row read-only except
 * for the value columns of an editable row, writes the labels, then the values. Without a grid
 * only the column bounds are kept.
 */
#include "grid/BaseRow.h"

#include "grid/control/CGridCellBase.h"
#include "grid/control/GridStore.h"

namespace km {

BaseRow::BaseRow(GridStore* grid, std::vector<std::u16string> labels, int gridRow, int firstColumn,
                 int valueCount, bool editable, bool boldLabels, const GridDocumentSettings* settings)
    : grid_(grid),
      labels_(std::move(labels)),
      gridRow_(gridRow),
      firstColumn_(firstColumn),
      lastColumn_(0),
      editable_(editable),
      labelColumns_(static_cast<int>(labels_.size())),
      boldLabels_(boldLabels),
      settings_(settings) {
    // Two labels from column 1 with 5 values give 1 + 2 + 5 - 1 = 7.
    lastColumn_ = firstColumn_ + labelColumns_ + valueCount - 1;
}

bool BaseRow::Validate(std::u16string&, unsigned&, bool&) {
    return true;
}

void BaseRow::Fill(int valueCount) {
    // Recomputed so a changed value count moves the row's end before the grid is grown.
    lastColumn_ = firstColumn_ + labelColumns_ + valueCount - 1;
    if (!grid_)
        return;
    // The grid only grows here: other rows may need more than this one.
    if (grid_->GetRowCount() < gridRow_ + 1)
        grid_->SetRowCount(gridRow_ + 1);
    if (grid_->GetColumnCount() < lastColumn_ + 1)
        grid_->SetColumnCount(lastColumn_ + 1);
    ApplyReadOnly();
    FillLabels();
    FillValues();
}

void BaseRow::ApplyReadOnly() {
    if (!grid_)
        return;
    const int firstValue = GetFirstValueColumn();
    // Starts at column 0, so cells left of firstColumn are made read-only too; positions outside
    // the grid are skipped.
    for (int col = 0; col <= lastColumn_; ++col) {
        if (!grid_->IsValid(gridRow_, col))
            continue;
        uint32_t state = grid_->GetItemState(gridRow_, col);
        // Labels stay read-only even in an editable row.
        if (col >= firstValue && editable_)
            state &= ~GVIS_READONLY;
        else
            state |= GVIS_READONLY;
        grid_->SetItemState(gridRow_, col, state);
    }
}

void BaseRow::FillLabels() {
    if (!grid_)
        return;
    for (int i = 0; i < labelColumns_; ++i) {
        const int col = firstColumn_ + i;
        CGridCellBase* cell = grid_->GetCell(gridRow_, col);
        if (!cell)
            continue;
        LogFont font = grid_->GetItemFont(gridRow_, col);
        // 700 for bold labels, 400 otherwise, on a copy of the item's font.
        font.lfWeight = boldLabels_ ? 700 : 400;
        cell->SetFont(&font);
        grid_->SetItemTextPlain(gridRow_, col, labels_[i]);
    }
}

// True only when the point falls on the row's first label cell; a row without a grid answers
// false.
bool IsPointOnFirstLabel(QPoint point, const BaseRow& row) {
    if (!row.GetGrid())
        return false;
    CCellID cell = row.GetGrid()->GetCellFromPt(point, true);
    return cell.row == row.GetGridRow() && cell.col == row.GetFirstColumn();
}

}  // namespace km
