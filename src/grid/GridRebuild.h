#pragma once
// The common start of every program grid's rebuild: editing and dragging
// as the grid wants them, no sort or selection left over, white cells, and
// no selection possible afterwards.

namespace km {

class CGridCtrl;

void StartGridRebuild(CGridCtrl& grid, bool editable, bool dragAndDrop);
// Font weight 700 (the cell's own font, or the default for its place).
void SetCellBoldText(CGridCtrl& grid, int row, int col, const char16_t* text);

}  // namespace km
