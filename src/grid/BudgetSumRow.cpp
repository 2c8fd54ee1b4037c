/*
 * Shows, in grid row 2 with bold labels, the money summed up to each budget column. It asks the
 * resource list for each list and day, and writes the results into green bold cells through the
 * shared budget-cell helper.
 */
#include "grid/BudgetSumRow.h"

#include "core/NumberFormat.h"
#include "core/TextEncoding.h"
#include "grid/BudgetColumns.h"
#include "grid/control/GridStore.h"
#include "model/Resource.h"
#include "model/ResourceList.h"

namespace km {
namespace {

constexpr COLORREF kBackground = RGB(0, 255, 0);

// "-" for nothing spent, else one decimal, whatever the user's locale.
std::u16string MoneyText(float value) {
    // Only an exact zero becomes a dash. A tiny non-zero amount prints with one decimal instead.
    if (value == 0.0f)
        return u"-";
    return Utf8ToWide(FixedText(value, 1));
}

}  // namespace

// The starting width comes from the days of the list's owning iteration. Without a list it is
// zero.
BudgetSumRow::BudgetSumRow(const std::u16string& label, GridStore* grid, ResourceList* resources)
    : BaseRow(grid, {label}, 2, 2, CountBudgetDays(resources ? resources->owner : nullptr).Total(), false,
              true),
      resources_(resources) {}

void BudgetSumRow::FillValues() {
    if (!resources_ || !grid_)
        return;
    const BudgetDays days = CountBudgetDays(resources_->owner);
    // When the width changes, the refill writes the cells, so this pass stops.
    if (RefillToBudgetWidth(*this, days))
        return;
    // The work-day sums include every budget day.
    SetBudgetDayCells(grid_, gridRow_, GetFirstValueColumn(), days, kBackground,
                      [this](int list, int k) { return MoneyText(resources_->GetBudget(list, k)); });
}

}  // namespace km
