// Three-way merge of a story, its tasks and their day records.

#include <algorithm>

#include "model/Iteration.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/merge/MergeValues.h"
#include "model/merge/ProjectMerge.h"

namespace km {

namespace {

// A side's record for its new day is untouched when it is exactly what the
// track date's move created: nothing done that day and the running total
// (XP) or the work left (SCRUM) carried over from the day before.
bool IsUntouched(const Task& version, size_t day, bool xp) {
    const TaskDayRecord& record = version.days[day];
    // Any work logged on the day itself makes the record the user's own.
    if (record.doneDuringDay != 0.0f)
        return false;
    // XP compares the running total with the previous day's, or with 0 on day 0: done 5 after 5 is
    // untouched, done 6 after 5 is not.
    if (xp)
        return record.done == (day == 0 ? 0.0f : version.days[day - 1].done);
    return record.todo == (day == 0 ? version.estimation : version.days[day - 1].todo);
}

}  // namespace

bool MergeDayRecords(const Task& local, const Task& base, const Task& other, Task& result) {
    result.days.clear();
    const size_t b = base.days.size();
    // Only days all three versions hold are merged record by record; sizes 3, 4 and 4 merge days 0
    // to 2 and leave day 3 to the tail rule.
    const size_t n = std::min({b, other.days.size(), local.days.size()});
    result.days.resize(n);
    for (size_t i = 0; i < n; ++i) {
        if (!MergeDayRecord(base.days[i], other.days[i], local.days[i], result.days[i]))
            return false;
    }
    // The three lengths decide what follows the common days: nothing, one side's last record, a
    // conflict, or the rule for both sides growing below.
    switch (ClassifyTail(b, other.days.size(), local.days.size())) {
        case TailCase::None: return true;
        case TailCase::LocalGrew: result.days.push_back(local.days.back()); return true;
        case TailCase::OtherGrew: result.days.push_back(other.days.back()); return true;
        case TailCase::Conflict: return false;
        case TailCase::BothGrew: break;
    }
    // The local version's kind decides which field IsUntouched checks on both sides.
    const bool xp = local.IsXP();
    const TaskDayRecord& x = other.days[b];
    const TaskDayRecord& y = local.days[b];
    // Equal records, or an untouched other record, keep local's; when both are untouched, local's
    // wins because it is tested first.
    if (x == y || IsUntouched(other, b, xp))
        result.days.push_back(y);
    else if (IsUntouched(local, b, xp))
        result.days.push_back(x);
    else
        return false;
    return true;
}

bool Task::Merge(int32_t number, const Task& base, const Task& other, Task& result) const {
    // The first conflicting field returns false and leaves result partly filled.
    if (!MergeGuid(base.id, other.id, id, result.id))
        return false;
    result.no = number;
    if (!MergeValue(base.workType, other.workType, workType, result.workType) ||
        !MergeValue(base.change, other.change, change, result.change) ||
        !MergeValue(base.changeDate, other.changeDate, changeDate, result.changeDate) ||
        !MergeValue(base.startDay, other.startDay, startDay, result.startDay))
        return false;
    if (!MergeString(base.name, other.name, name, result.name) ||
        !MergeString(base.description, other.description, description, result.description))
        return false;
    if (!MergeFloat(base.estimation, other.estimation, estimation, result.estimation))
        return false;
    if (!MergeByte(base.isNew, other.isNew, isNew, result.isNew) ||
        !MergeValue(base.syncStatus, other.syncStatus, syncStatus, result.syncStatus))
        return false;
    if (!MergeStringVector(base.assignedTo, other.assignedTo, assignedTo, result.assignedTo))
        return false;
    // Day records are merged last, with this task as the local side.
    return MergeDayRecords(*this, base, other, result);
}

bool Story::Merge(int32_t number, const Story& base, const Story& other, Story& result) const {
    if (!MergeString(base.shortName, other.shortName, shortName, result.shortName))
        return false;
    result.no = number;
    if (!MergeString(base.name, other.name, name, result.name) ||
        !MergeString(base.description, other.description, description, result.description))
        return false;
    if (!MergeByte(base.isNew, other.isNew, isNew, result.isNew) ||
        !MergeValue(base.syncStatus, other.syncStatus, syncStatus, result.syncStatus))
        return false;
    if (!MergeValue(base.priority, other.priority, priority, result.priority) ||
        !MergeByte(base.rtfSynchronized, other.rtfSynchronized, rtfSynchronized, result.rtfSynchronized))
        return false;
    if (!MergeByteVector(base.rtf, other.rtf, rtf, result.rtf))
        return false;

    // The map notes which versions hold each task GUID; tasks missing from base or other are
    // skipped here.
    GuidPresenceMap map;
    BuildTaskPresence(map, *this, base, other);
    size_t baseHint = 0, otherHint = 0;
    // Walking this story's tasks keeps the local order, and the hints let an unchanged order cost
    // one pass.
    for (const auto& task : tasks) {
        const GuidPresence& presence = map[task->id];
        if (!presence.inBase || !presence.inOther)
            continue;
        const Task* baseTask = FindByGuidFrom(base.tasks, task->id, baseHint);
        const Task* otherTask = FindByGuidFrom(other.tasks, task->id, otherHint);
        // A GUID the map places in both versions but the lookup misses fails the merge instead of
        // dropping the task.
        if (!baseTask || !otherTask)
            return false;
        TaskPtr merged = result.AddTaskWithGuid(task->id);
        if (!task->Merge(static_cast<int32_t>(result.tasks.size()), *baseTask, *otherTask, *merged))
            return false;
    }
    // Tasks held by only some sides are settled after the paired ones are in result.
    return ApplyTaskPresence(map, *this, other, result);
}

}  // namespace km
