#pragma once
// A small iteration for the report tables: five work days of which two
// have passed, stories S1 (coding 8 with 2 then 5 done, testing 4 with 1
// done) and S2 (coding 6, nothing done), assignees Ann and Bob, and the
// grid helpers of the row tests.

#include "grid/RowsTestTools.h"

#include <string>
#include <vector>

namespace km::test {

// Day records for the passed days: XP running totals, SCRUM the day's work
// with what is left after it.
inline void Report(Task& task, const std::vector<float>& runningTotals) {
    float previous = 0.0f;
    for (size_t i = 0; i < runningTotals.size() && i < task.days.size(); ++i) {
        TaskDayRecord& record = task.days[i];
        record.done = runningTotals[i];
        record.doneDuringDay = runningTotals[i] - previous;
        record.todo = task.estimation - runningTotals[i];
        previous = runningTotals[i];
    }
}

struct ReportIteration : ProjectWithIteration {
    TaskPtr coding, testing, other;

    explicit ReportIteration(int32_t type, int workDays = 5, int passed = 2)
        : ProjectWithIteration(type, workDays, passed) {
        project->units = 1;  // hours
        coding = AddTask(8.0f, 1, "S1");
        testing = AddTask(4.0f, 2, "S1");
        other = AddTask(6.0f, 1, "S2");
        Report(*coding, {2.0f, 5.0f});
        Report(*testing, {1.0f, 1.0f});
        coding->assignedTo = {"Ann", ""};
        testing->assignedTo = {"Ann", "Bob"};
        other->assignedTo = {"", ""};
    }
};

inline std::vector<std::u16string> ColumnTexts(const GridStore& grid, int col, int first = 0) {
    std::vector<std::u16string> texts;
    for (int row = first; row < grid.GetRowCount(); ++row)
        texts.push_back(grid.GetItemText(row, col));
    return texts;
}

using Texts = std::vector<std::u16string>;

}  // namespace km::test
