#pragma once
// The day columns of the resources-and-budget grid: one per not-tracked
// budget day, then one per work day, passed or not.

#include "grid/control/GridTypes.h"

#include <functional>
#include <string>

namespace km {

class BaseRow;
class GridStore;
class Iteration;

struct BudgetDays {
    int budgetDays = 0;  // B: count for the budget only
    int workDays = 0;    // W
    int Total() const { return budgetDays + workDays; }
};

BudgetDays CountBudgetDays(const Iteration* iteration);
// When the row does not span all budget columns, sets the grid's column
// count to them and fills the row again; true when it did.
bool RefillToBudgetWidth(BaseRow& row, const BudgetDays& days);
// A bold money value on the row's colour, right-aligned.
void SetMoneyCell(GridStore* grid, int row, int col, const std::u16string& text, COLORREF background);
// The money cells of a budget row from firstCol on: each budget day, then
// each work day, with text(list, k) for list Resource::kNotTrackedDays or
// Resource::kWorkDays and k counted from 1 within the list.
void SetBudgetDayCells(GridStore* grid, int row, int firstCol, const BudgetDays& days, COLORREF background,
                       const std::function<std::u16string(int list, int k)>& text);

}  // namespace km
