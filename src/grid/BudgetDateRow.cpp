/*
 * Writes the dates that head the budget grid's day columns into grid row 0. The not-tracked days
 * of the iteration come first, then its work days.
 */
#include "grid/BudgetDateRow.h"

#include "core/Dates.h"
#include "grid/BudgetColumns.h"
#include "grid/control/GridStore.h"
#include "model/Iteration.h"

namespace km {

BudgetDateRow::BudgetDateRow(const std::u16string& label, GridStore* grid, Iteration* iteration)
    : BaseRow(grid, {label}, 0, 2, CountBudgetDays(iteration).Total(), false, false), iteration_(iteration) {}

void BudgetDateRow::FillValues() {
    if (!iteration_ || !grid_)
        return;
    const BudgetDays days = CountBudgetDays(iteration_);
    // If the width had to change, the refill has already written the dates.
    if (RefillToBudgetWidth(*this, days))
        return;
    const int c0 = GetFirstValueColumn();
    for (int j = 0; j < days.budgetDays; ++j)
        grid_->SetItemTextPlain(gridRow_, c0 + j, FormatShortDate(iteration_->notTrackedDay[j], "%b %d"));
    // With 2 budget days, the first work day's date goes to c0 + 2.
    for (int j = 0; j < days.workDays; ++j)
        grid_->SetItemTextPlain(gridRow_, c0 + days.budgetDays + j,
                                FormatShortDate(iteration_->workDay[j], "%b %d"));
}

}  // namespace km
