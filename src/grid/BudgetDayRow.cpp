/*
 * Numbers the budget grid's day columns in grid row 1, counting from 1 across both the budget days
 * and the work days.
 */
#include "grid/BudgetDayRow.h"

#include "core/TextEncoding.h"
#include "grid/BudgetColumns.h"
#include "grid/control/GridStore.h"
#include "model/Iteration.h"

#include <string>

namespace km {

BudgetDayRow::BudgetDayRow(const std::u16string& label, GridStore* grid, Iteration* iteration)
    : BaseRow(grid, {label}, 1, 2, CountBudgetDays(iteration).Total(), false, false), iteration_(iteration) {}

void BudgetDayRow::FillValues() {
    if (!iteration_ || !grid_)
        return;
    const BudgetDays days = CountBudgetDays(iteration_);
    if (RefillToBudgetWidth(*this, days))
        return;
    // The count runs on across both lists: 2 budget days and 3 work days give 1 to 5.
    for (int j = 0; j < days.Total(); ++j)
        grid_->SetItemTextPlain(gridRow_, GetFirstValueColumn() + j, Utf8ToWide(std::to_string(j + 1)));
}

}  // namespace km
