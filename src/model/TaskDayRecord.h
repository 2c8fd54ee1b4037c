#pragma once
// One passed work day of a task. XP keeps the running total in done;
// SCRUM keeps the day's work in doneDuringDay and what is left in todo.

namespace km {

struct TaskDayRecord {
    float done = 0.0f;
    float doneDuringDay = 0.0f;
    float todo = 0.0f;

    bool operator==(const TaskDayRecord&) const = default;
};

}  // namespace km
