#pragma once
// The steps every time-reporting grid takes when it is laid out again and
// when it is filled for the first time after that.

#include <string>

namespace km {

class CGridCtrl;

// Empties the grid and prepares it for its rows: editing and drag and drop
// on, sorting and selection reset, no cell selection, white normal cells.
void ResetProgramGrid(CGridCtrl& grid);
// The first fill after a rebuild sizes rows and columns; later fills keep
// the user's column widths.
void SizeProgramGridOnce(CGridCtrl& grid, bool& sizedOnce);
// Writes the column titles of the label columns into the last fixed row.
void WriteColumnTitles(CGridCtrl& grid, int row, const std::u16string (&titles)[4]);

}  // namespace km
