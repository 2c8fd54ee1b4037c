/*
 * Helpers shared by the budget grid's rows. They count the day columns from an iteration, widen a
 * row and its grid when that count changes, and write bold coloured money cells, budget days first
 * and work days after.
 */
#include "grid/BudgetColumns.h"

#include "grid/BaseRow.h"
#include "grid/control/CGridCellBase.h"
#include "grid/control/GridStore.h"
#include "model/Iteration.h"
#include "model/Resource.h"

namespace km {

BudgetDays CountBudgetDays(const Iteration* iteration) {
    // Without an iteration both counts stay 0, so the row gets no value columns.
    if (!iteration)
        return {};
    return {static_cast<int>(iteration->notTrackedDay.size()), static_cast<int>(iteration->workDay.size())};
}

bool RefillToBudgetWidth(BaseRow& row, const BudgetDays& days) {
    const int firstValue = row.GetFirstValueColumn();
    // Nothing to do when the row already ends at firstValue + Total - 1, or when there is no grid.
    // With the first value in column 3, 2 budget days and 5 work days, a last column of 9 means
    // the width is right.
    if (row.GetLastColumn() == firstValue + days.Total() - 1 || !row.GetGrid())
        return false;
    row.GetGrid()->SetColumnCount(firstValue + days.Total());
    // Fill runs the row's fill again, which now finds the width right and writes the cells.
    // Callers return on true so the cells are not written twice.
    row.Fill(days.Total());
    return true;
}

void SetMoneyCell(GridStore* grid, int row, int col, const std::u16string& text, COLORREF background) {
    if (CGridCellBase* cell = grid->GetCell(row, col)) {
        cell->SetBackColor(background);
        LogFont font = grid->GetItemFont(row, col);
        // 700 is the bold weight of the font structure.
        font.lfWeight = 700;
        cell->SetFont(&font);
    }
    grid->SetItemText(row, col, text);
}

void SetBudgetDayCells(GridStore* grid, int row, int firstCol, const BudgetDays& days, COLORREF background,
                       const std::function<std::u16string(int list, int k)>& text) {
    for (int k = 1; k <= days.budgetDays; ++k)
        SetMoneyCell(grid, row, firstCol + k - 1, text(Resource::kNotTrackedDays, k), background);
    // Work-day cells start right after the last budget-day cell.
    for (int k = 1; k <= days.workDays; ++k)
        SetMoneyCell(grid, row, firstCol + days.budgetDays + k - 1, text(Resource::kWorkDays, k), background);
}

}  // namespace km
