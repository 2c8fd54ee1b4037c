#pragma once
// Writing amounts of work into grid cells in one step: the number text,
// a background graded from light red through yellow to light green as the
// value approaches its target, and a tick once the target is reached.

#include "grid/control/GridTypes.h"

#include <string>

namespace km {

class GridStore;

// "-" for 0; whole numbers without decimals; else one or three decimals
// with trailing zeros removed. Independent of the user's locale.
std::u16string FormatNumber(float x);
// "done/to do", a zero written as "0".
std::u16string FormatDoneTodoText(float done, float todo);
// "-" when the value is 0; else the value, and "/delta" unless the delta is 0.
std::u16string FormatDoneDeltaText(float value, float delta);
COLORREF RatioColor(float value, float target);
// The format of amounts in validation messages.
std::u16string HoursFormat();

void SetValueCell(GridStore* grid, int row, int col, float value, float target, bool italic,
                  COLORREF textColour);
void SetValuePairCell(GridStore* grid, int row, int col, float a, float b, float c, float d, bool italic,
                      COLORREF textColour);
void SetPercentCell(GridStore* grid, int row, int col, float value, float total, bool bold);
bool ClearCell(GridStore* grid, int row, int col);

bool SetItemBold(GridStore* grid, int row, int col, bool bold);
bool SetItemFontFlag(GridStore* grid, int row, int col, bool italic);
bool SetItemUnderline(GridStore* grid, int row, int col);

}  // namespace km
