/*
 * Three layout steps shared by the report grids. One clears a grid to an empty, editable state
 * with a white default cell. One sizes rows and columns only on the first fill after a reset,
 * tracked by a flag the caller owns. One writes four titles across a row.
 */
#include "grid/ProgramGridSteps.h"

#include "grid/control/CGridCtrl.h"
#include "grid/control/CGridDefaultCell.h"
#include "grid/control/GridTypes.h"

namespace km {

void ResetProgramGrid(CGridCtrl& grid) {
    grid.SetRowCount(0);
    grid.SetColumnCount(0);
    grid.SetFixedRowCount(0);
    grid.SetFixedColumnCount(0);
    grid.EnableEditing(true);
    grid.ResetSortAndSelection();
    grid.AllowDragAndDrop(true);
    if (CGridDefaultCell* cell = grid.GetDefaultCell(false, false))
        cell->SetBackColor(RGB(255, 255, 255));
    grid.ClearSelection();
}

void SizeProgramGridOnce(CGridCtrl& grid, bool& sizedOnce) {
    if (sizedOnce)
        return;
    // Rows are fitted to their data first, then the whole grid is sized by the header style, and
    // column 1 is last fitted to both header and data.
    grid.SetAutoSizeStyle(GVS_DATA);
    grid.AutoSizeRows();
    grid.SetAutoSizeStyle(GVS_HEADER);
    grid.AutoSize();
    grid.AutoSizeColumn(1, GVS_BOTH);
    // The flag stays set until the caller clears it, so every later fill skips sizing.
    sizedOnce = true;
}

void WriteColumnTitles(CGridCtrl& grid, int row, const std::u16string (&titles)[4]) {
    for (int col = 0; col < 4; ++col)
        grid.SetItemTextPlain(row, col, titles[col]);
}

}  // namespace km
