#include "grid/BudgetDailyRow.h"

#include "grid/BudgetColumns.h"
#include "grid/control/GridStore.h"
#include "grid/control/GridValueHelpers.h"
#include "model/Resource.h"
#include "model/ResourceList.h"

namespace km {
namespace {

constexpr COLORREF kBackground = RGB(255, 204, 153);

}  // namespace

// Built with the work-day columns only; the first fill widens it to the
// budget days as well.
BudgetDailyRow::BudgetDailyRow(const std::u16string& label, GridStore* grid, ResourceList* resources)
    : BaseRow(grid, {label}, 3, 2, CountBudgetDays(resources ? resources->owner : nullptr).workDays, false,
              true),
      resources_(resources) {}

void BudgetDailyRow::FillValues() {
    if (!resources_ || !grid_)
        return;
    const BudgetDays days = CountBudgetDays(resources_->owner);
    if (RefillToBudgetWidth(*this, days))
        return;
    SetBudgetDayCells(grid_, gridRow_, GetFirstValueColumn(), days, kBackground,
                      [this](int list, int k) { return FormatNumber(resources_->GetDayBudget(k, list)); });
}

}  // namespace km
