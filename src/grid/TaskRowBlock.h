#pragma once
// The task rows of one story in the iteration and story grids: one
// done-sum row per task that passes the document's filters, on consecutive
// grid rows, built, filled and validated together.

#include "grid/DoneSumRow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace km {

class Story;

struct TaskRowBlock {
    Story* story = nullptr;
    std::vector<std::shared_ptr<DoneSumRow>> rows;
};

// workTypeFilter: -1 for all; statusFilter: 0 all, 1 to do, 2 done.
void BuildTaskRows(TaskRowBlock& block, int firstGridRow, GridStore* grid, Story* story,
                   int32_t workTypeFilter, int statusFilter, const GridDocumentSettings* settings = nullptr);
// Fills every row with the day columns that the document's mode shows.
void FillTaskRows(TaskRowBlock& block);
// Validates the rows in order; the first failure names its task's position
// in the message and is left in DoneSumRow::FailingTaskPosition.
bool ValidateTaskRows(TaskRowBlock& block, std::u16string& message, unsigned& controlId, bool& controlIsEdit);
// "Task %1%\nError: %2%" translated and filled.
std::u16string FormatTaskError(int number, const std::u16string& message);

}  // namespace km
