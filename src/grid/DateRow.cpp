/*
 * Fills the date head row of a time-reporting grid from the iteration's passed work days, and
 * marks today's column in bold on light red. In last-day-only mode only the last passed day is
 * shown. The grid's column count only grows here.
 */
#include "grid/DateRow.h"

#include "core/Dates.h"
#include "grid/DayColumns.h"
#include "grid/control/CGridCellBase.h"
#include "grid/control/GridStore.h"
#include "model/Iteration.h"

namespace km {

DateRow::DateRow(Iteration* iteration, int firstColumn, const std::u16string& label, GridStore* grid,
                 const GridDocumentSettings* settings)
    : BaseRow(grid, {label}, 0, firstColumn, iteration ? iteration->GetPassedDayCount() : 0, false, false,
              settings),
      iteration_(iteration) {}

void DateRow::FillValues() {
    if (!iteration_ || !grid_)
        return;
    const int n = iteration_->GetPassedDayCount();
    const int shown = ShownDayCount(settings_, n);
    const int first = FirstVisibleDayIndex(settings_, n);
    const int firstValue = GetFirstValueColumn();
    // The grid is widened but never narrowed, because other rows may need more columns.
    if (grid_->GetColumnCount() < firstValue + shown)
        grid_->SetColumnCount(firstValue + shown);
    const Date today = TodayDate();
    // Day i goes to column firstValue + i - first. In last-day-only mode with 5 passed days, only
    // i = 4 is written, and it lands in the first value column.
    for (int i = first; i < n; ++i) {
        const int col = firstValue + i - first;
        const Date day = iteration_->workDay[static_cast<size_t>(i)];
        grid_->SetItemTextPlain(gridRow_, col, FormatShortDate(day, "%b %d"));
        // The same calendar day, not only the same month and day of another year.
        if (CompareDateRefs(day, today) != 0)
            continue;
        // Only the matching cell is restyled. No other cell's font or colour is reset here.
        if (CGridCellBase* cell = grid_->GetCell(gridRow_, col)) {
            LogFont font = grid_->GetItemFont(gridRow_, col);
            font.lfWeight = 700;
            cell->SetFont(&font);
            cell->SetBackColor(kTodayBackground);
        }
    }
}

}  // namespace km
