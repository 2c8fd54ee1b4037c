/*
 * Manages the done-sum rows of one story's tasks as a block. BuildTaskRows collects the tasks that
 * pass the filters and creates one row for each, on consecutive grid rows. FillTaskRows lays each
 * row out for the day columns its settings show. ValidateTaskRows checks the rows in order and
 * stops at the first failure. Building and validating both reset DoneSumRow's shared failing-task
 * position, so that position always refers to the block validated last.
 */
#include "grid/TaskRowBlock.h"

#include "core/FormattedMessage.h"
#include "grid/DayColumns.h"
#include "model/Iteration.h"
#include "model/Story.h"
#include "model/Task.h"

namespace km {

void BuildTaskRows(TaskRowBlock& block, int firstGridRow, GridStore* grid, Story* story,
                   int32_t workTypeFilter, int statusFilter, const GridDocumentSettings* settings) {
    // The position is reset even when the story is null, so an earlier failure does not outlive a
    // rebuild.
    DoneSumRow::SetFailingTaskPosition(-1);
    block.story = story;
    block.rows.clear();
    if (!story)
        return;
    std::vector<TaskPtr> tasks;
    story->CollectTasks(tasks, workTypeFilter, statusFilter);
    // Every row takes the first task's record count as its number of values; an empty task list
    // gives 0.
    const int valueCount = tasks.empty() ? 0 : static_cast<int>(tasks.front()->days.size());
    for (size_t p = 0; p < tasks.size(); ++p) {
        block.rows.push_back(std::make_shared<DoneSumRow>(firstGridRow + static_cast<int>(p), valueCount,
                                                          DoneSumRow::BlockLabels(*tasks[p]), grid,
                                                          tasks[p].get(), settings));
    }
}

void FillTaskRows(TaskRowBlock& block) {
    const Iteration* iteration = block.story ? block.story->owner : nullptr;
    // Without a story or an owning iteration, passed days are taken as 0.
    const int passed = iteration ? iteration->GetPassedDayCount() : 0;
    for (const auto& row : block.rows)
        row->Fill(ShownDayCount(row->GetSettings(), passed));
}

std::u16string FormatTaskError(int number, const std::u16string& message) {
    return FormatTranslatedMessageArgs("MessageBox", "Task %1%\nError: %2%",
                                       {static_cast<long long>(number), message});
}

bool ValidateTaskRows(TaskRowBlock& block, std::u16string& message, unsigned& controlId,
                      bool& controlIsEdit) {
    DoneSumRow::SetFailingTaskPosition(-1);
    for (size_t p = 0; p < block.rows.size(); ++p) {
        // The index p counts from 0 but the message counts tasks from 1, so a failure in the third
        // row reads "Task 3".
        if (!block.rows[p]->Validate(message, controlId, controlIsEdit)) {
            DoneSumRow::SetFailingTaskPosition(static_cast<int>(p));
            message = FormatTaskError(static_cast<int>(p) + 1, message);
            return false;
        }
    }
    return true;
}

}  // namespace km
