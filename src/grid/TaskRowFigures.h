#pragma once
// Figures of one task that its day rows and its editable row share.

#include "grid/control/GridTypes.h"
#include "model/TaskDayRecord.h"

#include <cstdint>

namespace km {

class Task;

// Record i (from 0); a zero record beyond the task's records, so that a
// task whose records fall short of the passed days shows zeros.
const TaskDayRecord& DayRecordAt(const Task& task, int i);
// The index of the first work day not earlier than a change request's
// change date; 0 for any other task.
int FirstCountedDay(const Task& task);
// What the task's progress is measured against after n passed days: the
// initial estimate, 0 while a change request is not yet issued, or in a
// SCRUM project the work done plus the work left.
float TaskTotal(const Task& task, int passedDays, bool xp);
// Nothing is left of the task at the last passed day.
bool IsTaskCountedDone(const Task& task, int passedDays, bool xp);
// Text colour of a task's labels and day cells by its work type.
COLORREF WorkTypeColour(int32_t workType);

}  // namespace km
