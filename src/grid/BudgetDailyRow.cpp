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
      resources_(resources)
{
}

void BudgetDailyRow::FillValues()
{
    if (!resources_ || !grid_)
        return;
    const BudgetDays days = CountBudgetDays(resources_->owner);
    if (RefillToBudgetWidth(*this, days))
        return;
    const int c0 = GetFirstValueColumn();
    for (int k = 1; k <= days.budgetDays; ++k)
        SetMoneyCell(grid_, gridRow_, c0 + k - 1,
                     FormatNumber(resources_->GetDayBudget(k, Resource::kNotTrackedDays)), kBackground);
    for (int k = 1; k <= days.workDays; ++k)
        SetMoneyCell(grid_, gridRow_, c0 + days.budgetDays + k - 1,
                     FormatNumber(resources_->GetDayBudget(k, Resource::kWorkDays)), kBackground);
}

}  // namespace km
