/*
 * Shows in grid row 2 a task's progress on each shown day as a percentage of its total. XP uses
 * the stored running totals, while SCRUM sums each day's work.
 */
#include "grid/DonePercentRow.h"

#include "grid/DayColumns.h"
#include "grid/TaskRowFigures.h"
#include "grid/control/GridStore.h"
#include "grid/control/GridValueHelpers.h"
#include "model/Task.h"

namespace km {

DonePercentRow::DonePercentRow(int valueCount, const std::u16string& label, GridStore* grid, Task* task,
                               const GridDocumentSettings* settings)
    : BaseRow(grid, {label}, 2, 0, valueCount, false, false, settings), task_(task) {}

void DonePercentRow::FillValues() {
    if (!task_ || !grid_)
        return;
    const bool xp = task_->IsXP();
    const int n = task_->GetPassedDayCount();
    const int first = FirstVisibleDayIndex(settings_, n);
    const int counted = FirstCountedDay(*task_);
    const float total = TaskTotal(*task_, n, xp);
    // SCRUM values are running sums of the work done during each day.
    float doneSoFar = 0.0f;
    // Hidden earlier days still add to the SCRUM sum, so last-day-only mode shows the same
    // percentage as the full view.
    for (int i = 0; i < first; ++i)
        doneSoFar += DayRecordAt(*task_, i).doneDuringDay;
    for (int i = first; i < n; ++i) {
        const TaskDayRecord& record = DayRecordAt(*task_, i);
        doneSoFar += record.doneDuringDay;
        const int col = GetFirstValueColumn() + i - first;
        // Days before the first counted day are left blank, but their work stays in the running
        // sum.
        if (i < counted) {
            ClearCell(grid_, gridRow_, col);
            continue;
        }
        SetPercentCell(grid_, gridRow_, col, xp ? record.done : doneSoFar, total, xp);
    }
}

}  // namespace km
