/*
 * Shared steps of grid rebuilds: resetting editing, dragging, sort, selection and the default
 * white background, and writing plain text in a bold copy of a cell's font.
 */
#include "grid/GridRebuild.h"

#include "grid/control/CGridCellBase.h"
#include "grid/control/CGridCtrl.h"

namespace km {

void StartGridRebuild(CGridCtrl& grid, bool editable, bool dragAndDrop) {
    grid.EnableEditing(editable);
    grid.ResetSortAndSelection();
    grid.GetDefaultCell(false, false)->SetBackColor(RGB(255, 255, 255));
    grid.AllowDragAndDrop(dragAndDrop);
    grid.ClearSelection();
}

void SetCellBoldText(CGridCtrl& grid, int row, int col, const char16_t* text) {
    CGridCellBase* cell = grid.GetCell(row, col);
    // Without a cell, no text is written either.
    if (!cell)
        return;
    LogFont font = grid.GetItemFont(row, col);
    font.lfWeight = 700;
    cell->SetFont(&font);
    grid.SetItemTextPlain(row, col, text);
}

}  // namespace km
