#include "model/ShownDayRecords.h"

#include <algorithm>
#include <cmath>

#include "core/ShownAmount.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/Task.h"

namespace km {
namespace {

// Differences below this are the same amount typed again, not a change.
constexpr float kTolerance = 0.0001f;

bool Differs(float a, float b) {
    return std::fabs(a - b) > kTolerance;
}

bool Shown(float value, float& shown) {
    return ShownAmount(value, shown);
}

// The work left on day `index` (from 0) when nothing is reported for it:
// what was left the day before, or the initial estimate.
float ImpliedToDo(const Task& task, int index) {
    const float before = index == 0 ? task.estimation : task.GetToDoAt(index, -1);
    float toDo = 0.0f;
    if (before != 0.0f)
        toDo = before;
    else if (task.IsIssuedOnDay(index + 1))
        toDo = task.estimation;
    // Never a negative zero either, which a file would show as "-0".
    return toDo > 0.0f ? toDo : 0.0f;
}

bool NormaliseXP(TaskDayRecord& record, bool counted) {
    float done = 0.0f;
    if (counted && !Shown(record.done, done))
        return false;
    if (!Differs(record.done, done))
        return false;
    record.done = done;
    return true;
}

bool NormaliseScrum(const Task& task, int index, bool counted, TaskDayRecord& record) {
    float done = 0.0f;
    float toDo = 0.0f;
    if (!counted)
        toDo = ImpliedToDo(task, index);
    else if (!Shown(record.doneDuringDay, done) || !Shown(record.todo, toDo))
        return false;
    if (!Differs(record.doneDuringDay, done) && !Differs(record.todo, toDo))
        return false;
    record.doneDuringDay = done;
    record.todo = toDo;
    return true;
}

// `passed` is the iteration's passed day count, worked out once for all of
// its tasks: counting walks the calendar.
bool NormaliseTask(Task& task, const Iteration& iteration, int passed, bool markChanged) {
    const bool xp = task.IsXP();
    const int firstCounted = task.change ? iteration.GetDayIndex(task.changeDate) : 0;
    const int days = std::min(passed, static_cast<int>(task.days.size()));
    bool changed = false;
    // In order: an implied to-do follows from the day before as it ends up.
    for (int i = 0; i < days; ++i) {
        TaskDayRecord& record = task.days[static_cast<size_t>(i)];
        const bool counted = i >= firstCounted;
        changed |= xp ? NormaliseXP(record, counted) : NormaliseScrum(task, i, counted, record);
    }
    if (changed && markChanged)
        task.MarkModified();
    return changed;
}

bool NormaliseStory(Story& story, const Iteration& iteration, int passed, bool markChanged) {
    bool changed = false;
    for (const TaskPtr& task : story.tasks)
        changed |= NormaliseTask(*task, iteration, passed, markChanged);
    return changed;
}

}  // namespace

bool NormaliseDayRecords(Task& task, bool markChanged) {
    const Iteration* iteration = task.GetIteration();
    return iteration && NormaliseTask(task, *iteration, iteration->GetPassedDayCount(), markChanged);
}

bool NormaliseDayRecords(Story& story, bool markChanged) {
    const Iteration* iteration = story.owner;
    return iteration && NormaliseStory(story, *iteration, iteration->GetPassedDayCount(), markChanged);
}

bool NormaliseDayRecords(Iteration& iteration, bool markChanged) {
    const int passed = iteration.GetPassedDayCount();
    bool changed = false;
    for (const StoryPtr& story : iteration.stories)
        changed |= NormaliseStory(*story, iteration, passed, markChanged);
    return changed;
}

bool NormaliseDayRecords(Project& project, bool markChanged) {
    bool changed = false;
    for (const IterationPtr& iteration : project.iterations)
        changed |= NormaliseDayRecords(*iteration, markChanged);
    return changed;
}

}  // namespace km
