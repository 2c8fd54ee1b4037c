/*
 * Fills the iteration's six total rows. Both row kinds get per-day sums from GetDaySums, where
 * entry d belongs to 1-based day d. Percent rows set each shown day's done sum against the
 * estimate at the last passed day. Per-day rows show the change in the done total (XP) or done
 * today over to-do (otherwise), in red when the amount is not zero. The final classes only fix
 * work type, grid row and label.
 */
#include "grid/IterationRows.h"

#include "core/Translator.h"
#include "grid/DayColumns.h"
#include "grid/control/CGridCellBase.h"
#include "grid/control/GridStore.h"
#include "grid/control/GridValueHelpers.h"
#include "model/Iteration.h"
#include "model/ScopeKind.h"
#include "model/Story.h"

#include <vector>

namespace km {
namespace {

// Labels sit in column 4, the last of the iteration grid's five fixed columns.
constexpr int kLabelColumn = 4;
// -1 matches every work type.
constexpr int32_t kAllWork = -1;
constexpr int32_t kCoding = 1;
constexpr int32_t kTesting = 2;

int PassedDays(const Iteration* iteration) {
    return iteration ? iteration->GetPassedDayCount() : 0;
}

std::u16string Label(const char* text) {
    return Translator::Translate("IterationGrid", text);
}

std::u16string PerDayLabel(const Iteration* iteration, const char* xp, const char* scrum) {
    return Label(iteration && iteration->IsXP() ? xp : scrum);
}

}  // namespace

// Counts work days from the start until the first day on which a task is issued by that day. If
// the first task comes by the third day, the count is 2.
int CountDaysWithoutScope(const Iteration& iteration) {
    int k = 0;
    for (Date day : iteration.workDay) {
        if (iteration.HasTaskIssuedBy(day))
            break;
        ++k;
    }
    return k;
}

IterationPercentRow::IterationPercentRow(Iteration* iteration, int32_t workType, int gridRow,
                                         const std::u16string& label, GridStore* grid,
                                         const GridDocumentSettings* settings)
    : BaseRow(grid, {label}, gridRow, kLabelColumn, PassedDays(iteration), false, false, settings),
      iteration_(iteration),
      workType_(workType) {}

// Days before any task is in scope are cleared. Each other shown day writes into the column at its
// offset from the first shown day.
void IterationPercentRow::FillValues() {
    if (!iteration_ || !grid_)
        return;
    const int n = PassedDays(iteration_);
    const int first = FirstVisibleDayIndex(settings_, n);
    const int withoutScope = CountDaysWithoutScope(*iteration_);
    std::vector<float> done, estimate;
    iteration_->GetDaySums(workType_, ScopeAll, n, done, estimate);
    // One denominator for every shown day: with 40 estimated at the last passed day and 10 done by
    // day 2, that day shows a quarter.
    const float total = estimate[static_cast<size_t>(n)];
    const bool xp = iteration_->IsXP();
    for (int i = first; i < n; ++i) {
        const int col = GetFirstValueColumn() + i - first;
        if (i < withoutScope)
            ClearCell(grid_, gridRow_, col);
        else
            SetPercentCell(grid_, gridRow_, col, done[static_cast<size_t>(i) + 1], total, xp);
    }
}

IterationPerDayRow::IterationPerDayRow(Iteration* iteration, int32_t workType, int gridRow,
                                       const std::u16string& label, GridStore* grid,
                                       const GridDocumentSettings* settings)
    : BaseRow(grid, {label}, gridRow, kLabelColumn, PassedDays(iteration), false, false, settings),
      iteration_(iteration),
      workType_(workType) {}

// XP shows each day's total with its increase over the day before; day 0 counts its whole total.
// With totals of 5 then 8, day 2 shows 8 with an increase of 3. Otherwise each matching task's
// done-on-day is summed and shown with the estimate left open.
void IterationPerDayRow::FillValues() {
    if (!iteration_ || !grid_)
        return;
    const int n = PassedDays(iteration_);
    const int first = FirstVisibleDayIndex(settings_, n);
    const bool xp = iteration_->IsXP();
    std::vector<float> done, estimate;
    iteration_->GetDaySums(workType_, ScopeAll, n, done, estimate);
    // Entries before first + 1 are never filled and never read.
    std::vector<float> doneOnDay(static_cast<size_t>(n) + 1, 0.0f);
    if (!xp) {
        for (const auto& story : iteration_->stories) {
            for (const auto& task : story->tasks) {
                if (!task->MatchesWorkType(workType_))
                    continue;
                for (int d = first + 1; d <= n; ++d)
                    doneOnDay[static_cast<size_t>(d)] += task->GetDoneOnDay(d);
            }
        }
    }
    for (int i = first; i < n; ++i) {
        const size_t d = static_cast<size_t>(i) + 1;
        std::u16string text;
        float colourValue = 0.0f;
        if (xp) {
            const float delta = i == 0 ? done[d] : done[d] - done[d - 1];
            text = FormatDoneDeltaText(done[d], delta);
            colourValue = delta;
        } else {
            // The to-do is the day's estimate less its done sum.
            text = FormatDoneTodoText(doneOnDay[d], estimate[d] - done[d]);
            colourValue = doneOnDay[d];
        }
        const int col = GetFirstValueColumn() + i - first;
        if (CGridCellBase* cell = grid_->GetCell(gridRow_, col))
            cell->SetTextColor(colourValue == 0.0f ? RGB(0, 0, 0) : RGB(255, 0, 0));
        grid_->SetItemText(gridRow_, col, text);
    }
}

// Percent rows take grid rows 1 to 3 and per-day rows 4 to 6, in the order all work, coding,
// testing.
IterationDonePercentRow::IterationDonePercentRow(Iteration* iteration, GridStore* grid,
                                                 const GridDocumentSettings* settings)
    : IterationPercentRow(iteration, kAllWork, 1, Label("Done %:"), grid, settings) {}

IterationDoneCodingPercentRow::IterationDoneCodingPercentRow(Iteration* iteration, GridStore* grid,
                                                             const GridDocumentSettings* settings)
    : IterationPercentRow(iteration, kCoding, 2, Label("Coded %:"), grid, settings) {}

IterationDoneTestingPercentRow::IterationDoneTestingPercentRow(Iteration* iteration, GridStore* grid,
                                                               const GridDocumentSettings* settings)
    : IterationPercentRow(iteration, kTesting, 3, Label("Tested %:"), grid, settings) {}

// XP labels show a plain done amount; the others name both done today and to do.
IterationDonePerDayRow::IterationDonePerDayRow(Iteration* iteration, GridStore* grid,
                                               const GridDocumentSettings* settings)
    : IterationPerDayRow(iteration, kAllWork, 4, PerDayLabel(iteration, "Done:", "Done today/to do:"), grid,
                         settings) {}

IterationDonePerDayCodingRow::IterationDonePerDayCodingRow(Iteration* iteration, GridStore* grid,
                                                           const GridDocumentSettings* settings)
    : IterationPerDayRow(iteration, kCoding, 5, PerDayLabel(iteration, "Coded:", "Coded today/to do:"), grid,
                         settings) {}

IterationDonePerDayTestingRow::IterationDonePerDayTestingRow(Iteration* iteration, GridStore* grid,
                                                             const GridDocumentSettings* settings)
    : IterationPerDayRow(iteration, kTesting, 6, PerDayLabel(iteration, "Tested:", "Tested today/to do:"),
                         grid, settings) {}

}  // namespace km
