#pragma once
// One piece of work of a story, with one day record per passed work day.

#include <cstdint>
#include <string>
#include <vector>

#include "core/Dates.h"
#include "model/ModelObject.h"
#include "model/ScopeKind.h"
#include "model/SyncStatus.h"
#include "model/TaskDayRecord.h"
#include "platform/Guid.h"

namespace km {

class BinaryArchive;
class Story;
class Iteration;
class Project;

class Task : public ModelObject {
public:
    Task();
    explicit Task(WithoutGuid);
    // The tree's new task: numbered, named and estimated, start day 0.
    Task(int32_t no, const std::string& name, float estimation);

    void Reset();

    // Owner chain; each may be null for a task not yet placed.
    Iteration* GetIteration() const;
    Project* GetProject() const;
    bool IsXP() const;
    // Passed-day count of the owning iteration (0 without one).
    int GetPassedDayCount() const;

    // Day queries: day is a 1-based work-day number, 0 the state before the
    // first day; workType -1 for all. A filtered-out task, or a day the
    // records or the calendar do not cover, yields 0.
    float GetDoneSum(ScopeKind scope, int32_t workType, int day) const;
    float GetEstimateForScope(ScopeKind scope, int32_t workType, int day) const;
    float GetToDoAt(int day, int32_t workType) const;
    float GetDoneOnDay(int day) const;  // no filters
    bool IsIssuedBy(Date date) const;
    bool IsIssuedOnDay(int day) const;  // by the date of work day `day`
    bool IsDone() const;
    bool MatchesWorkType(int32_t type) const { return type == -1 || type == workType; }
    bool MatchesScope(ScopeKind scope) const;

    std::u16string FormatEstimate(int day) const;
    std::u16string GetDisplayText() const;
    std::string GetName() const { return name; }
    Guid GetGuid() const { return id; }
    // Throws std::out_of_range outside the two slots.
    std::string GetAssignee(int slot) const { return assignedTo.at(slot); }

    void MarkModified() { RaiseToModified(syncStatus); }
    // Every value but the GUID; the target is marked modified.
    void CopyValuesTo(Task& target) const;
    void SetStory(Story* story, bool moving);

    void ResizeDays(int count);
    void ResizeDaysKeepingDone(int count);
    void ResetDaysFrom(const Task& source, int count);
    void InsertDayRecord(int day);
    void RemoveDayRecord(int day);
    void ResetTodo();

    static bool Serialize(Task& task, BinaryArchive& ar, bool snapshotMode, int version);

    // Called on the local version (StoryMerge.cpp).
    bool Merge(int32_t number, const Task& base, const Task& other, Task& result) const;

    // Workload of an assignee (empty name: unassigned work).
    float GetShareFactor(const std::string& assignee) const;
    float GetAssignedDone(const std::string& assignee) const;
    float GetAssignedToDo(const std::string& assignee) const;
    float GetAssignedDoneOnLastDay(const std::string& assignee) const;
    void CollectAssigneeNames(std::vector<std::string>& names) const;

    Story* owner = nullptr;
    Guid id;
    int32_t no = 0;
    int32_t workType = 1;
    bool change = false;
    Date changeDate = 0;
    int32_t startDay = 1;
    std::string name;
    std::string description;
    float estimation = 0.0f;
    std::vector<TaskDayRecord> days;
    bool isNew = true;
    SyncStatus syncStatus = SyncNew;
    std::vector<std::string> assignedTo;  // always two slots

private:
    // Reset without drawing a GUID.
    void ResetValues();
    TaskDayRecord FillRecord() const;
    Date WorkDayDate(int day, bool& known) const;
    float DoneUpTo(int day) const;  // 0 when the records do not reach it
};

}  // namespace km
