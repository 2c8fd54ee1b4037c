/*
 * Holds a story's tasks, numbered in the order they are shown, and keeps their sync state against
 * the server: edits raise it to modified, removing a task of a project on the server records its
 * id in deletedTask, and copies come in as new unless identity is kept. The figure methods sum
 * per-task values filtered by work type and, where asked, scope. The merge helpers fill a presence
 * map of task ids from the other, local and base stories and then, by DecidePresence, insert
 * copies into the result or record deletions.
 */
#include "model/Story.h"

#include <algorithm>

#include "model/Iteration.h"
#include "model/NumberedList.h"
#include "model/Project.h"

namespace km {

Story::Story() {
    Reset();
}

// No NewGuid here; the id is left for the caller to set, as AddTaskWithGuid and the
// identity-keeping copies do.
Story::Story(WithoutGuid) {
    ResetValues();
}

void Story::Reset() {
    ResetValues();
    // The id is renewed after the values are cleared; ResetValues alone keeps it.
    id = NewGuid();
}

void Story::ResetValues() {
    shortName.clear();
    name.clear();
    description.clear();
    rtf.clear();
    tasks.clear();
    deletedTask.clear();
    syncStatus = SyncNew;
    rtfSynchronized = true;
    no = 0;
    priority = 1;
}

Project* Story::GetProject() const {
    return owner ? owner->owner : nullptr;
}

bool Story::IsXP() const {
    Project* project = GetProject();
    return project && project->IsXP();
}

bool Story::IsOnServer() const {
    Project* project = GetProject();
    return project && project->serverTimestamp != 0;
}

void Story::MarkModified(bool withTasks) {
    RaiseToModified(syncStatus);
    // With withTasks every task is marked modified too; otherwise only the story.
    if (withTasks) {
        for (auto& task : tasks)
            task->MarkModified();
    }
}

void Story::MarkNew() {
    // A story marked new carries no recorded deletions, and every task becomes new with it.
    deletedTask.clear();
    syncStatus = SyncNew;
    rtfSynchronized = false;
    for (auto& task : tasks)
        task->syncStatus = SyncNew;
}

void Story::MarkSynchronized() {
    deletedTask.clear();
    syncStatus = SyncSynchronized;
    rtfSynchronized = true;
    for (auto& task : tasks)
        task->syncStatus = SyncSynchronized;
}

TaskPtr Story::AddTask() {
    // The number is the count plus one, so the task goes last: with 3 tasks it gets number 4.
    auto task = std::make_shared<Task>(static_cast<int32_t>(tasks.size()) + 1, std::string(), 0.0f);
    MarkModified();
    task->SetStory(this, true);
    tasks.push_back(task);
    // Days are sized after attaching, to the iteration's passed day count (0 without an
    // iteration).
    task->ResizeDays(owner ? owner->GetPassedDayCount() : 0);
    return task;
}

TaskPtr Story::AddTaskWithGuid(const Guid& guid) {
    auto task = std::make_shared<Task>(WithoutGuid{});
    // Unlike AddTask, this neither marks the story modified nor sizes the task's days; the given
    // guid replaces the empty id.
    task->SetStory(this, true);
    task->id = guid;
    tasks.push_back(task);
    return task;
}

TaskPtr Story::InsertTaskCopy(const Task& source, int32_t position, bool moving, bool keepIdentity) {
    MarkModified();
    OpenNumber(tasks, position);
    auto task = std::make_shared<Task>();
    source.CopyValuesTo(*task);
    task->no = position;
    task->SetStory(this, moving);
    // A copy is new to the server; with keepIdentity it keeps the source's id and sync state
    // instead.
    task->syncStatus = SyncNew;
    if (keepIdentity) {
        task->id = source.id;
        task->syncStatus = source.syncStatus;
    }
    tasks.push_back(task);
    return task;
}

bool Story::RemoveTaskAt(int index) {
    if (index < 0 || index >= static_cast<int>(tasks.size()))
        return false;
    // Only a project with a server timestamp records the removed task's id in deletedTask; one
    // never on the server keeps no record.
    if (IsOnServer())
        deletedTask.push_back(tasks[index]->id);
    tasks.erase(tasks.begin() + index);
    MarkModified();
    return true;
}

bool Story::RemoveTask(const Task* task) {
    auto it = std::find_if(tasks.begin(), tasks.end(), [task](const TaskPtr& t) { return t.get() == task; });
    // Found by pointer; a task not in this story gives false.
    return it != tasks.end() && RemoveTaskAt(static_cast<int>(it - tasks.begin()));
}

TaskPtr Story::FindTaskByNumber(int32_t number) const {
    for (const auto& task : tasks) {
        // The first task with that number is returned; numbers are not checked for uniqueness
        // here.
        if (task->no == number)
            return task;
    }
    return nullptr;
}

TaskPtr Story::FindTaskByGuid(const Guid& guid) const {
    for (const auto& task : tasks) {
        if (task->id == guid)
            return task;
    }
    return nullptr;
}

namespace {

bool PassesStatus(const Task& task, int status) {
    // Status 0 passes every task, 1 only unfinished ones, 2 only done ones; any other value passes
    // none, so CollectTasks then returns 0.
    switch (status) {
        case 0: return true;
        case 1: return !task.IsDone();
        case 2: return task.IsDone();
        default: return false;
    }
}

}  // namespace

int Story::CollectTasks(std::vector<TaskPtr>& out, int32_t workType, int status) const {
    // Cleared first, so out holds only this call's matches and the return is their count.
    out.clear();
    for (const auto& task : tasks) {
        if (task->MatchesWorkType(workType) && PassesStatus(*task, status))
            out.push_back(task);
    }
    return static_cast<int>(out.size());
}

void Story::MoveTaskNumber(int32_t from, int32_t to) {
    MoveNumber(tasks, from, to);
}

void Story::SortTasksByNumber() {
    SortByNumber(tasks);
}

void Story::RemoveDayRecord(int day) {
    for (auto& task : tasks)
        task->RemoveDayRecord(day);
}

void Story::MakeTasksInitialScope() {
    for (auto& task : tasks) {
        task->change = false;
        // The change date is reset to today even though the task no longer counts as a change.
        task->changeDate = TodayDate();
        task->MarkModified();
    }
}

void Story::CopyFrom(const Story& source, bool moving, bool keepIdentity) {
    // A story without an owner takes the source's, so the passed day count and the move test are
    // worked out against that iteration.
    if (!owner)
        owner = source.owner;
    shortName = source.shortName;
    name = source.name;
    description = source.description;
    rtf = source.rtf;
    // A move within the same iteration keeps the copied day records; only a move into another
    // iteration rebuilds them up to its passed day count.
    const bool otherIteration = moving && source.owner != owner;
    const int passedDays = owner ? owner->GetPassedDayCount() : 0;
    // Tasks are appended to those already held, not put in their place.
    for (const auto& sourceTask : source.tasks) {
        auto task = keepIdentity ? std::make_shared<Task>(WithoutGuid{}) : std::make_shared<Task>();
        sourceTask->CopyValuesTo(*task);
        // Attached without re-homing: the copy keeps its people and records;
        // only a move into another iteration rebuilds the records below.
        task->SetStory(this, false);
        if (keepIdentity)
            task->id = sourceTask->id;
        if (otherIteration)
            task->ResetDaysFrom(*sourceTask, passedDays);
        tasks.push_back(task);
    }
    isNew = source.isNew;
    syncStatus = source.syncStatus;
    rtfSynchronized = source.rtfSynchronized;
    no = source.no;
    priority = source.priority;
    if (keepIdentity)
        deletedTask = source.deletedTask;
    // A copy of a synchronized story becomes modified; new and modified states carry over as they
    // are.
    if (syncStatus == SyncSynchronized)
        syncStatus = SyncModified;
}

void Story::TakeIdentityOf(const Story& source) {
    id = source.id;
    // Tasks are paired by position; extra tasks on either side keep their own ids.
    for (size_t i = 0; i < tasks.size() && i < source.tasks.size(); ++i)
        tasks[i]->id = source.tasks[i]->id;
}

bool Story::GetCommonAssignee(std::string& out, int slot, int32_t workType) const {
    out.clear();
    bool found = false;
    std::string first;
    for (const auto& task : tasks) {
        // Tasks of other work types and new tasks are skipped; at() throws for a slot outside
        // assignedTo.
        if (!task->MatchesWorkType(workType) || task->isNew)
            continue;
        const std::string& assignee = task->assignedTo.at(slot);
        if (!found) {
            first = assignee;
            found = true;
        } else if (assignee != first) {
            // At the first differing assignee, false with out holding the first one seen; with no
            // eligible task out is empty and the result false.
            out = first;
            return false;
        }
    }
    out = first;
    return found;
}

bool Story::SetAssigneeForAll(int slot, int32_t workType, const std::string& assignee) {
    bool any = false;
    for (auto& task : tasks) {
        // Unlike GetCommonAssignee, new tasks are set too; the return tells whether any task
        // matched.
        if (!task->MatchesWorkType(workType))
            continue;
        task->assignedTo.at(slot) = assignee;
        task->MarkModified();
        any = true;
    }
    return any;
}

float Story::GetInitialEstimate(int32_t workType) const {
    float sum = 0.0f;
    for (const auto& task : tasks) {
        // Change requests are left out, so only the initial scope's estimate counts.
        if (task->MatchesWorkType(workType) && !task->change)
            sum += task->estimation;
    }
    return sum;
}

float Story::GetToDoAt(int day) const {
    float sum = 0.0f;
    // Every task counts, with no work-type filter.
    for (const auto& task : tasks)
        sum += task->GetToDoAt(day, -1);
    return sum;
}

float Story::GetRemainingAt(int32_t workType, int day) const {
    float estimate = 0.0f;
    float done = 0.0f;
    for (const auto& task : tasks) {
        estimate += task->GetEstimateForScope(ScopeAll, workType, day);
        done += task->GetDoneSum(ScopeAll, workType, day);
    }
    // Estimate minus done up to that day: an estimate of 8 with 5 done gives 3.
    return estimate - done;
}

float Story::GetDoneOnDay(int day, int32_t workType) const {
    float sum = 0.0f;
    for (const auto& task : tasks) {
        if (task->MatchesWorkType(workType))
            sum += task->GetDoneOnDay(day);
    }
    return sum;
}

float Story::GetScopeChangeBetween(int32_t workType, Date from, Date to) const {
    // The 1-based number of the day of `to` in the iteration; without an owner this is day 1.
    const int day = (owner ? owner->GetDayIndex(to) : 0) + 1;
    const bool xp = IsXP();
    float sum = 0.0f;
    for (const auto& task : tasks) {
        // Only change requests pass, and only those whose change date both CompareDates tests
        // place between from and to.
        if (!task->change || CompareDates(from, task->changeDate) < 0 ||
            CompareDates(task->changeDate, to) < 0)
            continue;
        if (xp) {
            // XP counts the estimate (for a matching work type) minus what is done: estimate 6
            // with 2 done adds 4. SCRUM adds the work left on that day.
            float initial = task->MatchesWorkType(workType) ? task->estimation : 0.0f;
            sum += initial - task->GetDoneSum(ScopeAll, workType, day);
        } else {
            sum += task->GetToDoAt(day, workType);
        }
    }
    return sum;
}

Date Story::GetFirstChangeDate() const {
    // No tasks, or any task that is not a change request, gives 0; a whole story of change
    // requests gives their earliest change date.
    if (tasks.empty())
        return 0;
    Date first = tasks.front()->changeDate;
    for (const auto& task : tasks) {
        if (!task->change)
            return 0;
        first = std::min(first, task->changeDate);
    }
    return first;
}

bool Story::HasReportOnDay(int day) const {
    // A report is a nonzero done amount in any task's record for that 1-based day; a task with
    // fewer records counts none.
    if (day < 1)
        return false;
    return std::any_of(tasks.begin(), tasks.end(), [day](const TaskPtr& task) {
        return static_cast<int>(task->days.size()) >= day && task->days[day - 1].done != 0.0f;
    });
}

void Story::MarkTaskPresence(const Story& story, GuidPresenceMap& map, int version) {
    for (const auto& task : story.tasks)
        MarkGuidPresence(map, task->id, version);
}

void Story::BuildTaskPresence(GuidPresenceMap& map, const Story& local, const Story& base,
                              const Story& other) {
    // Cleared, then filled from all three stories, each id marked with the version it appears in.
    map.clear();
    MarkTaskPresence(other, map, PresenceOther);
    MarkTaskPresence(local, map, PresenceLocal);
    MarkTaskPresence(base, map, PresenceBase);
}

bool Story::ApplyTaskPresence(const GuidPresenceMap& map, const Story& local, const Story& other,
                              Story& result) {
    // deletedTask is rebuilt from this map's Delete decisions alone.
    result.deletedTask.clear();
    for (const auto& [guid, presence] : map) {
        TaskPtr source;
        switch (DecidePresence(presence)) {
            case PresenceAction::Keep: continue;
            case PresenceAction::Delete: result.deletedTask.push_back(guid); continue;
            case PresenceAction::AddOther: source = other.FindTaskByGuid(guid); break;
            case PresenceAction::AddLocal: source = local.FindTaskByGuid(guid); break;
            // A conflict, or a task the chosen story does not hold, ends the merge with false;
            // copies already inserted stay in result.
            case PresenceAction::Conflict: return false;
        }
        if (!source)
            return false;
        // Appended last, keeping the source task's id and sync state, and not treated as a move.
        result.InsertTaskCopy(*source, static_cast<int32_t>(result.tasks.size()) + 1, false, true);
    }
    return true;
}

}  // namespace km
