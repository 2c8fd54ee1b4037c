// Workload of the iteration's assignees: who works on it, and their share
// of the work done, still to do and done on the last passed day.

#include <algorithm>

#include "model/Iteration.h"
#include "model/figures/IterationDays.h"

namespace km {

namespace {

// The passed-day count is taken once per figure rather than once per task.
struct AssigneeDay {
    // P from PassedDays: the day every figure reads, and 0 before the first work day.
    int passed;
    bool xp;
};

float AssignedDone(const Task& task, const AssigneeDay& at, float share) {
    return share * TaskDoneUpTo(task, at.xp, at.passed);
}

float AssignedToDo(const Task& task, const AssigneeDay& at, float share) {
    if (at.passed == 0)
        return share * task.estimation;
    if (!task.IsIssuedOnDay(at.passed) || at.passed > static_cast<int>(task.days.size()))
        return 0.0f;
    const TaskDayRecord& record = task.days[static_cast<size_t>(at.passed - 1)];
    return share * (at.xp ? task.estimation - record.done : record.todo);
}

// The task's done on day P, scaled by the assignee's share.
float AssignedDoneOnLastDay(const Task& task, const AssigneeDay& at, float share) {
    return share * task.GetDoneOnDay(at.passed);
}

// The per-story sum is added to total in the same order as GetDoneSum. Tasks where the assignee's
// share is zero are skipped.
template <typename Figure>
float SumAssigned(const Iteration& iteration, const std::string& assignee, Figure figure) {
    const AssigneeDay at{PassedDays(iteration), iteration.IsXP()};
    float total = 0.0f;
    for (const auto& story : iteration.stories) {
        float sum = 0.0f;
        for (const auto& task : story->tasks) {
            const float share = task->GetShareFactor(assignee);
            if (share != 0.0f)
                sum += figure(*task, at, share);
        }
        total += sum;
    }
    return total;
}

}  // namespace

void Iteration::GetAssigneeNames(std::vector<std::string>& out) const {
    out.clear();
    for (const auto& story : stories) {
        for (const auto& task : story->tasks)
            task->CollectAssigneeNames(out);
    }
    // Resource names are added after the task assignees, and only those not already in out.
    for (const auto& resource : resources->resources) {
        if (std::find(out.begin(), out.end(), resource->name) == out.end())
            out.push_back(resource->name);
    }
}

float Iteration::GetAssigneeDone(const std::string& assignee) const {
    return SumAssigned(*this, assignee, AssignedDone);
}

float Iteration::GetAssigneeToDo(const std::string& assignee) const {
    return SumAssigned(*this, assignee, AssignedToDo);
}

float Iteration::GetAssigneeDoneOnLastDay(const std::string& assignee) const {
    return SumAssigned(*this, assignee, AssignedDoneOnLastDay);
}

}  // namespace km
