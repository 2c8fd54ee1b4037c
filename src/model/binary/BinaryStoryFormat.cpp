// Stories and tasks in the binary project format.

#include <algorithm>
#include <cmath>

#include "model/Iteration.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/WorkTypeList.h"
#include "model/binary/BinaryFields.h"
#include "model/binary/BinaryRecords.h"
#include "platform/Guid.h"

namespace km {

namespace {

constexpr size_t kMinTaskBytes = 26;

// File mode keeps only whether a task is testing work: one "coding" byte.
bool SerializeWorkType(BinaryContext& ctx, Task& task) {
    // Snapshots keep the full work-type number; only files reduce it to one byte.
    if (ctx.snapshotMode)
        return SerializeValue(ctx.ar, task.workType);
    // Any type other than testing is written as coding, so a project-defined type reads back as
    // Coding.
    bool coding = task.workType != WorkTypeList::kTestingId;
    if (!SerializeByte(ctx.ar, coding))
        return false;
    if (ctx.Loading())
        task.workType = coding ? WorkTypeList::kCodingId : WorkTypeList::kTestingId;
    return true;
}

// Before 14.00 a task kept only its running total per day.
bool ReadRunningTotals(BinaryContext& ctx, Task& task) {
    // Each total becomes a day record with only done set; for example, totals {2, 5} become
    // {2,0,0} and {5,0,0}.
    std::vector<float> totals;
    if (!SerializeIntVector(ctx.ar, totals))
        return false;
    task.days.clear();
    task.days.reserve(totals.size());
    for (float done : totals)
        task.days.push_back({done, 0.0f, 0.0f});
    return true;
}

// The estimation and all three hour fields of every day must be finite; a single NaN or infinity
// fails the record.
bool HasFiniteHours(const Task& task) {
    return std::isfinite(task.estimation) &&
           std::all_of(task.days.begin(), task.days.end(), [](const TaskDayRecord& day) {
               return std::isfinite(day.done) && std::isfinite(day.doneDuringDay) && std::isfinite(day.todo);
           });
}

}  // namespace

bool SerializeTaskList(BinaryContext& ctx, Story& story) {
    if (!ctx.Loading()) {
        // With changedOnly the count covers only unsynchronized tasks, and the loop below skips
        // synchronized ones, so the count matches the records written.
        int32_t count = static_cast<int32_t>(
            ctx.changedOnly
                ? std::count_if(story.tasks.begin(), story.tasks.end(),
                                [](const TaskPtr& t) { return t->syncStatus != SyncSynchronized; })
                : story.tasks.size());
        if (!SerializeCount(ctx.ar, count, kMinTaskBytes))
            return false;
        for (auto& task : story.tasks) {
            if (ctx.changedOnly && task->syncStatus == SyncSynchronized)
                continue;
            if (!SerializeTaskRecord(ctx, *task))
                return false;
        }
        return true;
    }
    int32_t count = 0;
    if (!SerializeCount(ctx.ar, count, kMinTaskBytes))
        return false;
    story.tasks.clear();
    for (int32_t k = 0; k < count; ++k) {
        // The id is not generated here: the record reads it from files of 9.00 and later, and
        // assigns a new one for older files.
        auto task = std::make_shared<Task>(WithoutGuid{});
        // The task joins the list before its record is read, so a failed read leaves it there
        // partly filled.
        story.tasks.push_back(task);
        if (!SerializeTaskRecord(ctx, *task))
            return false;
        // An undo image puts back the state it was taken with; a file's
        // objects count as changed until the caller marks them synchronized.
        if (ctx.snapshotMode)
            task->owner = &story;
        else
            task->SetStory(&story, false);
    }
    return true;
}

bool SerializeTaskRecord(BinaryContext& ctx, Task& task) {
    BinaryArchive& ar = ctx.ar;
    if (ctx.Loading()) {
        task.isNew = false;
        if (ctx.version < 900)
            task.id = NewGuid();  // older files hold none
    }
    if (!SerializeValue(ar, task.no) || !SerializeByte(ar, task.change) || !SerializeWorkType(ctx, task) ||
        !SerializeDate(ar, task.changeDate, ctx.snapshotMode) || !SerializeValue(ar, task.startDay) ||
        !SerializeString(ar, task.name, ctx.snapshotMode) || !SerializeValue(ar, task.estimation))
        return false;
    // Before 14.00 only running totals exist. Reading converts them; writing at such a version
    // puts out no day data at all.
    if (ctx.version < 1400) {
        if (ctx.Loading() && !ReadRunningTotals(ctx, task))
            return false;
    } else {
        if (!SerializeDayRecords(ar, task.days) ||
            !SerializeStringVector(ar, task.assignedTo, ctx.snapshotMode) ||
            !SerializeString(ar, task.description, ctx.snapshotMode))
            return false;
    }
    // The dropped value follows the day data and precedes the id and sync status.
    if (!SkipDroppedValue(ctx))
        return false;
    if (ctx.version >= 900) {
        if (!SerializeGuid(ar, task.id) || !SerializeValue(ar, task.syncStatus))
            return false;
    }
    // Keeps at least two assignee entries, even for files before 14.00, which hold no assignee
    // list.
    if (ctx.Loading() && task.assignedTo.size() < 2)
        task.assignedTo.resize(2);
    // Hours that are no number (a crafted or damaged file) are refused like
    // records that do not fit; the model never holds them, so images need
    // no look.
    if (ctx.Loading() && !ctx.snapshotMode && !HasFiniteHours(task))
        return false;
    return true;
}

bool SerializeStoryRecord(BinaryContext& ctx, Story& story) {
    BinaryArchive& ar = ctx.ar;
    if (ctx.Loading()) {
        story.isNew = false;
        if (ctx.version < 900)
            story.id = NewGuid();
    }
    if (!SerializeString(ar, story.shortName, ctx.snapshotMode) ||
        !SerializeString(ar, story.name, ctx.snapshotMode))
        return false;
    if (ctx.version >= 600 && !SerializeString(ar, story.description, ctx.snapshotMode))
        return false;
    if (ctx.version >= 800 && !SerializeByteVector(ar, story.rtf))
        return false;
    // The story's tasks lie inside its record, ahead of the dropped value and the story's own id.
    if (!SerializeTaskList(ctx, story) || !SkipDroppedValue(ctx))
        return false;
    if (ctx.version >= 900) {
        if (!SerializeGuid(ar, story.id) || !SerializeValue(ar, story.syncStatus) ||
            !SerializeByte(ar, story.rtfSynchronized) || !SerializeGuidList(ar, story.deletedTask))
            return false;
    }
    // The story number is stored from 11.00 and the priority from 12.00; older files keep the
    // values Reset left.
    if (ctx.version >= 1100 && !SerializeValue(ar, story.no))
        return false;
    if (ctx.version >= 1200 && !SerializeValue(ar, story.priority))
        return false;
    return true;
}

bool Story::Serialize(Story& story, bool snapshotMode, BinaryArchive& ar, int version, bool changedOnly) {
    BinaryContext ctx(ar, snapshotMode, version, changedOnly);
    if (ctx.Loading())
        story.Reset();
    if (!SerializeStoryRecord(ctx, story))
        return false;
    // Each task's days are then conformed to the context's allowance; running past it fails the
    // whole story load.
    if (ctx.Loading()) {
        for (auto& task : story.tasks) {
            if (!ConformTaskDays(ctx, *task))
                return false;
        }
    }
    return true;
}

bool Task::Serialize(Task& task, BinaryArchive& ar, bool snapshotMode, int version) {
    BinaryContext ctx(ar, snapshotMode, version, false);
    if (ctx.Loading())
        task.Reset();
    // Days are conformed only after a load; a write returns the record's result alone.
    return SerializeTaskRecord(ctx, task) && (!ctx.Loading() || ConformTaskDays(ctx, task));
}

}  // namespace km
