#pragma once
// A grid without a window, a project whose work days are consecutive days
// of March 2026 (work day 1 is Mar 02), and the task page's controls.

#include "core/TextEncoding.h"
#include "grid/TaskPageControls.h"
#include "grid/control/CGridCellBase.h"
#include "grid/control/FixedMeasurer.h"
#include "grid/control/GridStore.h"
#include "model/ModelTestTools.h"

#include <string>

namespace km::test {

using km::WideToUtf8;

class FakePageControls : public TaskPageControls {
public:
    std::u16string estimate = u"10";
    bool changeRequest = false;
    Date changeDate = WorkDate(1);

    std::u16string GetEstimateText() const override { return estimate; }
    bool IsChangeRequestChecked() const override { return changeRequest; }
    SystemTime GetChangeDate() const override { return DateToSystemTime(changeDate); }
};

// The texts of a grid row from `first` to the last column, for readable
// comparisons.
inline std::vector<std::u16string> RowTexts(const GridStore& grid, int row, int first) {
    std::vector<std::u16string> texts;
    for (int col = first; col < grid.GetColumnCount(); ++col)
        texts.push_back(grid.GetItemText(row, col));
    return texts;
}

inline bool IsReadOnly(const GridStore& grid, int row, int col) {
    return grid.GetItemState(row, col) & GVIS_READONLY;
}

inline COLORREF BackColour(const GridStore& grid, int row, int col) {
    return grid.GetCell(row, col)->GetBackColor();
}

inline COLORREF TextColour(const GridStore& grid, int row, int col) {
    return grid.GetCell(row, col)->GetTextColor();
}

}  // namespace km::test
