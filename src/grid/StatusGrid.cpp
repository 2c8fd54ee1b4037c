/*
 * Builds and fills a read-only 4-by-5 table of estimate figures (initial, current, done, to do)
 * for one project, iteration or story. Setup must run first: it empties the grid, creates the
 * cells and writes the translated header row and column. Fill then asks FiguresOf for each work
 * type and writes the values. FiguresOf checks the project first, then the iteration, then the
 * story, so only the first non-null node counts. Fill and resizeEvent fit the columns and rows to
 * the control in the same way.
 */
#include "grid/StatusGrid.h"

#include "core/Translator.h"
#include "grid/GridRebuild.h"
#include "grid/ReportNumbers.h"
#include "grid/control/CGridCellBase.h"
#include "model/Project.h"

namespace km {
namespace {

constexpr const char* kContext = "StatusTable";

// Odd value columns (1 and 3) get one shade and even columns (2 and 4) the other, so neighbouring
// columns stand apart.
COLORREF ColumnBackground(int col) {
    return col % 2 == 1 ? RGB(235, 235, 250) : RGB(240, 240, 255);
}

}  // namespace

StatusGrid::StatusGrid(Project* project, Iteration* iteration, Story* story, QWidget* parent,
                       std::shared_ptr<const TextMeasurer> measurer)
    : CGridCtrl(parent, std::move(measurer)), project_(project), iteration_(iteration), story_(story) {}

// The row, column and fixed counts are zeroed before StartGridRebuild so the rebuild starts from
// an empty grid, not the previous layout.
void StatusGrid::Setup() {
    SetRowCount(0);
    SetColumnCount(0);
    SetFixedRowCount(0);
    SetFixedColumnCount(0);
    StartGridRebuild(*this, false, false);
    SetRowCount(4);
    SetColumnCount(5);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 5; ++col)
            SetItemState(row, col, GetItemState(row, col) | GVIS_READONLY);
    }
    SetFixedRowCount(1);
    SetFixedColumnCount(1);
    SetItemText(0, 0, Translator::Translate(kContext, "Estimate"));
    SetItemTextPlain(0, 1, Translator::Translate(kContext, "Initial"));
    SetItemTextPlain(0, 2, Translator::Translate(kContext, "Current"));
    SetItemTextPlain(0, 3, Translator::Translate(kContext, "Done"));
    SetItemTextPlain(0, 4, Translator::Translate(kContext, "To do"));
    SetItemTextPlain(1, 0, Translator::Translate(kContext, "Coding"));
    SetItemTextPlain(2, 0, Translator::Translate(kContext, "Testing"));
    SetItemTextPlain(3, 0, Translator::Translate(kContext, "All"));
    EnableColumnResize(false);
    EnableRowResize(false);
    // A table this small never scrolls towards a cell.
    EnableScrollIntoView(false);
    EnableThemedBorder(true);
}

// With every pointer null, all four figures stay 0. In the story case, done only accumulates when
// passed > 0, so a story with no owner iteration shows zero done.
StatusGrid::Figures StatusGrid::FiguresOf(int32_t workType) const {
    Figures f;
    if (project_) {
        f.initial = project_->GetTotalScope(workType);
        // The current estimate counts the product backlog too.
        for (const auto& iteration : project_->iterations)
            f.current += iteration->GetEstimateSum(iteration->GetPassedDayCount(), workType, ScopeAll);
        f.done = project_->GetTotalDone(workType);
        f.todo = project_->GetTotalRemaining(workType);
    } else if (iteration_) {
        const int passed = iteration_->GetPassedDayCount();
        for (const auto& story : iteration_->stories)
            f.initial += story->GetInitialEstimate(workType);
        f.current = iteration_->GetEstimateSum(passed, workType, ScopeAll);
        f.done = iteration_->GetDoneSum(workType, passed, ScopeAll);
        // Here to do is derived rather than read: for example, current 20 and done 8 give 12.
        f.todo = f.current - f.done;
    } else if (story_) {
        const Iteration* iteration = story_->owner;
        const int passed = iteration ? iteration->GetPassedDayCount() : 0;
        f.initial = story_->GetInitialEstimate(workType);
        for (const auto& task : story_->tasks) {
            f.current += task->GetEstimateForScope(ScopeAll, workType, passed);
            if (passed > 0)
                f.done += task->GetDoneSum(ScopeAll, workType, passed);
        }
        f.todo = story_->GetRemainingAt(workType, passed);
    }
    return f;
}

void StatusGrid::Fill() {
    // Rows 1 to 3, labelled Coding, Testing and All in Setup, take work types 1, 2 and -1 in that
    // order. Each row's four values follow the header order Initial, Current, Done, To do.
    static constexpr int32_t kWorkTypes[] = {1, 2, -1};
    for (int row = 1; row <= 3; ++row) {
        const Figures f = FiguresOf(kWorkTypes[row - 1]);
        const float values[] = {f.initial, f.current, f.done, f.todo};
        for (int col = 1; col <= 4; ++col) {
            SetItemText(row, col, FormatSignificant(values[col - 1], 5));
            // A missing cell only loses its background; its text was already set.
            if (CGridCellBase* cell = GetCell(row, col))
                cell->SetBackColor(ColumnBackground(col));
        }
    }
    // Columns are fitted, then rows, then columns again. resizeEvent uses the same sequence, so a
    // fill and a resize end with the same layout.
    ExpandColumnsToFit();
    ExpandRowsToFit();
    ExpandColumnsToFit();
    // Refresh is skipped while drawing is not allowed.
    if (IsDrawingAllowed())
        Refresh();
}

void StatusGrid::resizeEvent(QResizeEvent* event) {
    CGridCtrl::resizeEvent(event);
    // Before Setup the grid has no rows, so there is nothing to fit.
    if (GetRowCount() == 0)
        return;
    ExpandColumnsToFit();
    ExpandRowsToFit();
    ExpandColumnsToFit();
}

}  // namespace km
