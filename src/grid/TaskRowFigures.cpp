/*
 * Works out per-task figures from a task's day records and the number of passed days. Each
 * function reads only the task and, through it, its iteration.
 */
#include "grid/TaskRowFigures.h"

#include "model/Iteration.h"
#include "model/Task.h"

namespace km {

const TaskDayRecord& DayRecordAt(const Task& task, int i) {
    // One shared zeroed record is returned for every index out of range, negative ones included.
    static const TaskDayRecord none;
    if (i < 0 || i >= static_cast<int>(task.days.size()))
        return none;
    return task.days[static_cast<size_t>(i)];
}

int FirstCountedDay(const Task& task) {
    if (!task.change)
        return 0;
    const Iteration* iteration = task.GetIteration();
    // A change request whose task has no iteration counts from day 0.
    return iteration ? iteration->GetDayIndex(task.changeDate) : 0;
}

float TaskTotal(const Task& task, int passedDays, bool xp) {
    // The checks run in this order: no passed day gives the estimate; a task not issued by then
    // gives 0; XP mode or a task without records gives the estimate. Otherwise the result is the
    // work done on each passed day plus what is left on the last one, so done 2 and 3 with 5 left
    // gives 10.
    if (passedDays <= 0)
        return task.estimation;
    if (!task.IsIssuedOnDay(passedDays))
        return 0.0f;
    if (xp || task.days.empty())
        return task.estimation;
    float done = 0.0f;
    for (int i = 0; i < passedDays; ++i)
        done += DayRecordAt(task, i).doneDuringDay;
    return done + DayRecordAt(task, passedDays - 1).todo;
}

bool IsTaskCountedDone(const Task& task, int passedDays, bool xp) {
    // Before any day has passed, a task counts as done only when its estimate is zero.
    if (passedDays <= 0)
        return task.estimation == 0.0f;
    if (!task.IsIssuedOnDay(passedDays))
        return true;
    const TaskDayRecord& last = DayRecordAt(task, passedDays - 1);
    return xp ? task.estimation - last.done == 0.0f : last.todo == 0.0f;
}

COLORREF WorkTypeColour(int32_t workType) {
    switch (workType) {
        case 1: return RGB(0, 0, 0);      // Coding
        case 2: return RGB(64, 64, 255);  // Testing
        default: return RGB(128, 0, 0);
    }
}

}  // namespace km
