/*
 * Shows in grid row 3 what each shown day added to a task, read from its day records. XP tasks
 * work out the day's amount from consecutive running totals, while SCRUM tasks store it directly.
 * The text is red wherever that amount is not zero.
 */
#include "grid/DonePerDayRow.h"

#include "grid/DayColumns.h"
#include "grid/TaskRowFigures.h"
#include "grid/control/CGridCellBase.h"
#include "grid/control/GridStore.h"
#include "grid/control/GridValueHelpers.h"
#include "model/Task.h"

namespace km {

DonePerDayRow::DonePerDayRow(int valueCount, const std::u16string& label, GridStore* grid, Task* task,
                             const GridDocumentSettings* settings)
    : BaseRow(grid, {label}, 3, 0, valueCount, false, false, settings), task_(task) {}

void DonePerDayRow::FillValues() {
    if (!task_ || !grid_)
        return;
    const bool xp = task_->IsXP();
    const int n = task_->GetPassedDayCount();
    const int first = FirstVisibleDayIndex(settings_, n);
    for (int i = first; i < n; ++i) {
        const TaskDayRecord& record = DayRecordAt(*task_, i);
        std::u16string text;
        float dayAmount = 0.0f;
        if (xp) {
            // XP records hold running totals, so a day's amount is its difference from the day
            // before. Totals 3 then 5 give 2 for the second day, and day 0 counts its whole total.
            dayAmount = i > 0 ? record.done - DayRecordAt(*task_, i - 1).done : record.done;
            text = FormatDoneDeltaText(record.done, dayAmount);
        } else {
            dayAmount = record.doneDuringDay;
            text = FormatDoneTodoText(record.doneDuringDay, record.todo);
        }
        const int col = GetFirstValueColumn() + i - first;
        if (CGridCellBase* cell = grid_->GetCell(gridRow_, col))
            cell->SetTextColor(dayAmount == 0.0f ? RGB(0, 0, 0) : RGB(255, 0, 0));
        grid_->SetItemText(gridRow_, col, text);
    }
}

}  // namespace km
