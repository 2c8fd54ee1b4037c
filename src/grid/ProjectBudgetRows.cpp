/*
 * Fills the cells of the project budget table. ProjectBudgetRow writes one iteration into six
 * columns. Its name cell is bold, underlined and carries the Iteration pointer as data. Its date
 * cells carry the raw dates for sorting, and its man-days and money are shown in red.
 * ProjectBudgetTotalRow sums budget days and man-days over all iterations into row 1 and takes the
 * money total from the project. Backgrounds alternate column by column between two pale blues.
 */
#include "grid/ProjectBudgetRows.h"

#include "core/Dates.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "grid/ReportNumbers.h"
#include "grid/control/CGridCellBase.h"
#include "grid/control/GridStore.h"
#include "grid/control/GridValueHelpers.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Resource.h"
#include "model/ResourceList.h"

namespace km {
namespace {

constexpr COLORREF kDark = RGB(235, 235, 250);
constexpr COLORREF kLight = RGB(240, 240, 255);
constexpr COLORREF kRed = RGB(235, 0, 0);
constexpr int kColumns = 6;

// Sets text and background together; the colour is skipped when the cell does not exist.
void Cell(GridStore* grid, int row, int col, const std::u16string& text, COLORREF back) {
    grid->SetItemText(row, col, text);
    if (CGridCellBase* cell = grid->GetCell(row, col))
        cell->SetBackColor(back);
}

// An iteration without days shows "-" instead of a date.
std::u16string DateText(Date date, bool present) {
    return present ? FormatShortDate(date, "%d %b %Y") : std::u16string(u"-");
}

// Budget days are the work days plus the not-tracked days; for example 10 work days and 2
// not-tracked days give 12.
int BudgetDays(const Iteration& iteration) {
    return iteration.GetWorkDayCount() + static_cast<int>(iteration.notTrackedDay.size());
}

// Money is asked of the resource list for the work-day list over the work-day count only. An
// iteration without resources costs 0.
double IterationBudget(const Iteration& iteration) {
    return iteration.resources
               ? iteration.resources->GetBudget(Resource::kWorkDays, iteration.GetWorkDayCount())
               : 0.0;
}

}  // namespace

std::u16string ProjectBudgetMoneyText(double value) {
    const std::u16string text = FormatFixed(value, 1);
    // Zero carries no dollar sign, so 0 shows only the formatted number while 12.5 shows with "$"
    // in front.
    return value != 0.0 ? u"$" + text : text;
}

ProjectBudgetRow::ProjectBudgetRow(GridStore* grid, int gridRow, int firstColumn, Iteration* iteration)
    : BaseRow(grid, {}, gridRow, firstColumn, kColumns, false, false), iteration_(iteration) {}

void ProjectBudgetRow::FillValues() {
    // Without a grid or an iteration nothing is written.
    if (!grid_ || !iteration_)
        return;
    const int row = gridRow_;
    const int col = firstColumn_;
    grid_->SetItemText(row, col, Utf8ToWide(iteration_->GetName()));
    SetItemUnderline(grid_, row, col);
    if (CGridCellBase* cell = grid_->GetCell(row, col)) {
        // FindIterationAtRow and the link click read this pointer back.
        cell->SetData(reinterpret_cast<intptr_t>(iteration_));
        cell->SetBackColor(kDark);
        SetItemBold(grid_, row, col, true);
        cell->SetTextColor(RGB(96, 96, 255));
    }
    // Redrawn so the bold, underline and colour changes show at once.
    grid_->RedrawCell(row, col);

    // A sprint without days keeps the extremes, so it sorts last by start
    // and first by end.
    const bool hasDays = BudgetDays(*iteration_) > 0;
    const Date first = iteration_->GetFirstBudgetDate();
    const Date last = iteration_->GetLastBudgetDate();
    Cell(grid_, row, col + 1, DateText(first, hasDays), kLight);
    Cell(grid_, row, col + 2, DateText(last, hasDays), kDark);
    // The raw dates go into the cell data so CompareCells sorts columns 1 and 2 by date and not by
    // the shown text. An iteration without days still stores its dates even though "-" is shown.
    if (CGridCellBase* cell = grid_->GetCell(row, col + 1))
        cell->SetData(static_cast<intptr_t>(first));
    if (CGridCellBase* cell = grid_->GetCell(row, col + 2))
        cell->SetData(static_cast<intptr_t>(last));

    Cell(grid_, row, col + 3, Utf8ToWide(std::to_string(BudgetDays(*iteration_))), kLight);
    Cell(grid_, row, col + 4,
         FormatNumber(iteration_->resources ? iteration_->resources->GetTotalManDays() : 0.0f), kDark);
    Cell(grid_, row, col + 5, ProjectBudgetMoneyText(IterationBudget(*iteration_)), kLight);
    // Man-days and money are drawn in red.
    for (int c : {col + 4, col + 5}) {
        if (CGridCellBase* cell = grid_->GetCell(row, c))
            cell->SetTextColor(kRed);
    }
}

// Fixed at grid row 1, just below the titles, where FillValues writes.
ProjectBudgetTotalRow::ProjectBudgetTotalRow(GridStore* grid, Project* project)
    : BaseRow(grid, {}, 1, 0, 0, false, true), project_(project) {}

void ProjectBudgetTotalRow::FillValues() {
    if (!grid_ || !project_)
        return;
    // Days are summed as 64-bit integers and man-days as floats; iterations without resources add
    // no man-days.
    int64_t days = 0;
    float manDays = 0.0f;
    for (const auto& iteration : project_->iterations) {
        days += BudgetDays(*iteration);
        if (iteration->resources)
            manDays += iteration->resources->GetTotalManDays();
    }
    // The label uses the same translation context as the grid's titles.
    grid_->SetItemText(1, 0, Translator::Translate("ProjectResourceGrid", "Totals:"));
    grid_->SetItemText(1, 3, Utf8ToWide(std::to_string(days)));
    grid_->SetItemText(1, 4, FormatFixed(manDays, 1));
    // The money total comes from the project itself, not from the per-iteration budgets shown
    // above it.
    grid_->SetItemText(1, 5, ProjectBudgetMoneyText(project_->GetTotalBudget()));
}

}  // namespace km
