/*
 * Holds one story's identity (GUID, short id, name), its plain and RTF text, its tasks as shared
 * pointers, the GUIDs of deleted tasks, and its server sync state and priority. Tasks reach their
 * iteration and project through their story's owner. A story must therefore be placed before its
 * tasks can answer day or XP questions. Task editing, day-record upkeep, assignee queries and
 * per-day totals are members. Saving and the three-way merge with a base and another version are
 * static or const helpers that take each version as an argument.
 */
#pragma once
// One user story of an iteration and its ordered tasks.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Dates.h"
#include "model/GuidPresenceMap.h"
#include "model/ModelObject.h"
#include "model/SyncStatus.h"
#include "model/Task.h"
#include "platform/Guid.h"

namespace km {

class BinaryArchive;
class Iteration;
class Project;

using TaskPtr = std::shared_ptr<Task>;

class Story : public ModelObject {
public:
    Story();
    explicit Story(WithoutGuid);
    void Reset();

    Project* GetProject() const;
    bool IsXP() const;

    std::string GetName() const { return name; }
    std::string GetStoryId() const { return shortName; }
    Guid GetGuid() const { return id; }

    void MarkModified(bool withTasks = false);
    void MarkNew();
    void MarkSynchronized();

    TaskPtr AddTask();
    TaskPtr AddTaskWithGuid(const Guid& guid);
    TaskPtr InsertTaskCopy(const Task& source, int32_t position, bool moving, bool keepIdentity);
    bool RemoveTaskAt(int index);
    // By identity: numbers can have gaps and repeat.
    bool RemoveTask(const Task* task);
    TaskPtr FindTaskByNumber(int32_t no) const;
    TaskPtr FindTaskByGuid(const Guid& guid) const;
    // status: 0 all, 1 to do, 2 done; any other admits nothing.
    int CollectTasks(std::vector<TaskPtr>& out, int32_t workType, int status) const;
    void MoveTaskNumber(int32_t from, int32_t to);
    void SortTasksByNumber();
    void RemoveDayRecord(int day);
    void MakeTasksInitialScope();
    void CopyFrom(const Story& source, bool moving, bool keepIdentity);
    // Gives this copy of `source` and its tasks their GUIDs, position by
    // position.
    void TakeIdentityOf(const Story& source);
    // Task::SetStory reads this for each slot when a task is moved here; on false, that slot of
    // the moved task is left empty.
    bool GetCommonAssignee(std::string& out, int slot, int32_t workType) const;
    bool SetAssigneeForAll(int slot, int32_t workType, const std::string& assignee);

    float GetInitialEstimate(int32_t workType) const;
    float GetToDoAt(int day) const;
    float GetRemainingAt(int32_t workType, int day) const;
    float GetDoneOnDay(int day, int32_t workType) const;
    float GetScopeChangeBetween(int32_t workType, Date from, Date to) const;
    Date GetFirstChangeDate() const;
    bool HasReportOnDay(int day) const;

    static bool Serialize(Story& story, bool snapshotMode, BinaryArchive& ar, int version, bool changedOnly);

    static void MarkTaskPresence(const Story& story, GuidPresenceMap& map, int version);
    static void BuildTaskPresence(GuidPresenceMap& map, const Story& local, const Story& base,
                                  const Story& other);
    static bool ApplyTaskPresence(const GuidPresenceMap& map, const Story& local, const Story& other,
                                  Story& result);
    // Called on the local version (StoryMerge.cpp).
    bool Merge(int32_t number, const Story& base, const Story& other, Story& result) const;

    // Null until the story is placed. Task::GetIteration and a moved task's day count go through
    // it, so a task of an unplaced story reports no iteration, no XP and zero passed days.
    Iteration* owner = nullptr;
    Guid id;
    std::string shortName;
    std::string name;
    std::string description;
    std::vector<uint8_t> rtf;
    std::vector<TaskPtr> tasks;
    std::vector<Guid> deletedTask;
    bool isNew = true;
    // New stories start as SyncNew; RaiseToModified keeps them new when they are later marked
    // modified.
    SyncStatus syncStatus = SyncNew;
    bool rtfSynchronized = true;
    int32_t no = 0;
    int32_t priority = 1;

private:
    // Reset without drawing a GUID.
    void ResetValues();
    bool IsOnServer() const;
};

}  // namespace km
