/*
 * Writes the 1-based number of each shown passed work day into grid row 1, from the grid's first
 * column on.
 */
#include "grid/DayRow.h"

#include "core/TextEncoding.h"
#include "grid/DayColumns.h"
#include "grid/control/GridStore.h"
#include "model/Iteration.h"

#include <string>

namespace km {

DayRow::DayRow(Iteration* iteration, const std::u16string& label, GridStore* grid,
               const GridDocumentSettings* settings)
    : BaseRow(grid, {label}, 1, 0, iteration ? iteration->GetPassedDayCount() : 0, false, false, settings),
      iteration_(iteration) {}

void DayRow::FillValues() {
    if (!iteration_ || !grid_)
        return;
    const int n = iteration_->GetPassedDayCount();
    const int first = FirstVisibleDayIndex(settings_, n);
    // Each column keeps its day's own number: in last-day-only mode with 5 passed days, the one
    // column shows 5.
    for (int i = first; i < n; ++i)
        grid_->SetItemTextPlain(gridRow_, GetFirstValueColumn() + i - first,
                                Utf8ToWide(std::to_string(i + 1)));
}

}  // namespace km
