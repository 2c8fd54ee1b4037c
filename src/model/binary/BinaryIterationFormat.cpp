// Iterations, their story lists and their per-day counts in the binary
// project format.

#include <algorithm>

#include "model/Project.h"
#include "model/binary/BinaryFields.h"
#include "model/binary/BinaryProjectFormat.h"
#include "model/binary/BinaryRecords.h"
#include "platform/Guid.h"

namespace km {

namespace {

// The smallest record of each kind, whatever the version: a count of them
// that the rest of the data cannot hold is refused before allocation.
constexpr size_t kMinIterationBytes = 52;
constexpr size_t kMinStoryBytes = 12;

bool IsStorySynchronized(const Story& story) {
    return story.syncStatus == SyncSynchronized &&
           std::all_of(story.tasks.begin(), story.tasks.end(),
                       [](const TaskPtr& task) { return task->syncStatus == SyncSynchronized; });
}

uint64_t Shortfall(size_t have, size_t want) {
    return want > have ? want - have : 0;
}

// A story whose image reads back as the story is: reading clears the flag
// of a story never applied and gives every task two assignees.
bool ReadsBackAsItIs(const Story& story) {
    return !story.isNew && std::all_of(story.tasks.begin(), story.tasks.end(), [](const TaskPtr& task) {
        return !task->isNew && task->assignedTo.size() >= 2;
    });
}

bool WriteStoryRecord(BinaryContext& ctx, const StoryPtr& story) {
    const uint64_t begin = ctx.ar.BytesWritten();
    if (!SerializeStoryRecord(ctx, *story))
        return false;
    if (ctx.storySpans && ReadsBackAsItIs(*story))
        ctx.storySpans->push_back(
            {story, static_cast<size_t>(begin), static_cast<size_t>(ctx.ar.BytesWritten())});
    return true;
}

// A present story taken back stands for its record only where it stays
// under the same iteration (the one that the read iteration's GUID finds
// first, as putting the image in place pairs them) and its days already
// follow that iteration's calendar (so that bringing the days in line
// leaves it as it is); elsewhere its record is read into a new story.
bool KeepsTakenStory(const Iteration& iteration, const Story& story, size_t passedDays) {
    const Iteration* present = story.owner;
    return present && present->id == iteration.id && present->owner &&
           present->owner->FindIterationByGuid(iteration.id).get() == present &&
           std::all_of(story.tasks.begin(), story.tasks.end(),
                       [&](const TaskPtr& task) { return task->days.size() == passedDays; });
}

bool SettleTakenStories(BinaryContext& ctx, Iteration& iteration) {
    const size_t passed = static_cast<size_t>(std::max(iteration.GetPassedDayCount(), 0));
    for (StoryPtr& story : iteration.stories) {
        if (story->owner == &iteration || KeepsTakenStory(iteration, *story, passed))
            continue;
        BinaryArchive ar(ctx.storyReuse->RecordOf(*story));
        BinaryContext again(ar, ctx.snapshotMode, ctx.version, false);
        again.keepEncryptedRates = ctx.keepEncryptedRates;
        auto fresh = std::make_shared<Story>(WithoutGuid{});
        fresh->owner = &iteration;
        if (!SerializeStoryRecord(again, *fresh) || ar.Remaining() != 0)
            return false;
        story = std::move(fresh);
    }
    return true;
}

}  // namespace

bool SerializeIterationList(BinaryContext& ctx, Project& project) {
    if (!ctx.Loading()) {
        int32_t count = project.GetIterationCount(ctx.changedOnly);
        if (!SerializeCount(ctx.ar, count, kMinIterationBytes))
            return false;
        for (auto& iteration : project.iterations) {
            if (ctx.changedOnly && iteration->IsSynchronized())
                continue;
            if (!SerializeIterationRecord(ctx, *iteration))
                return false;
        }
        return true;
    }
    int32_t count = 0;
    if (!SerializeCount(ctx.ar, count, kMinIterationBytes))
        return false;
    project.iterations.clear();
    for (int32_t k = 0; k < count; ++k) {
        auto iteration = std::make_shared<Iteration>(WithoutGuid{});
        // The owner first: the day data follows the project's type.
        iteration->owner = &project;
        project.iterations.push_back(iteration);
        if (!SerializeIterationRecord(ctx, *iteration))
            return false;
    }
    if (ctx.version < 1100)
        project.RenumberIterations();
    // An undo image keeps the state it was taken with (see the task list).
    if (!ctx.snapshotMode)
        project.SetIterationOwners();
    return true;
}

bool SerializeStoryList(BinaryContext& ctx, Iteration& iteration) {
    if (!ctx.Loading()) {
        int32_t count = CountStories(iteration.stories, ctx.changedOnly);
        if (!SerializeCount(ctx.ar, count, kMinStoryBytes))
            return false;
        for (auto& story : iteration.stories) {
            if (ctx.changedOnly && IsStorySynchronized(*story))
                continue;
            if (!WriteStoryRecord(ctx, story))
                return false;
        }
        return true;
    }
    int32_t count = 0;
    if (!SerializeCount(ctx.ar, count, kMinStoryBytes))
        return false;
    iteration.stories.clear();
    for (int32_t k = 0; k < count; ++k) {
        size_t length = 0;
        if (StoryPtr kept = ctx.storyReuse ? ctx.storyReuse->Take(ctx.ar.Unread(), length) : nullptr) {
            // Its owner stays the present iteration until the image is put
            // in place; SettleTakenStories decides once the iteration is read.
            if (!ctx.ar.Skip(length))
                return false;
            iteration.stories.push_back(std::move(kept));
            continue;
        }
        auto story = std::make_shared<Story>(WithoutGuid{});
        story->owner = &iteration;
        iteration.stories.push_back(story);
        if (!SerializeStoryRecord(ctx, *story))
            return false;
    }
    if (ctx.version < 1100)
        iteration.RenumberStories();
    if (!ctx.snapshotMode)
        iteration.SetStoryOwners();
    return true;
}

bool SerializeIterationRecord(BinaryContext& ctx, Iteration& iteration) {
    BinaryArchive& ar = ctx.ar;
    if (ctx.Loading()) {
        iteration.isNew = false;
        if (ctx.version < 900)
            iteration.id = NewGuid();
    }
    if (!SerializeString(ar, iteration.name, ctx.snapshotMode) || !SerializeStoryList(ctx, iteration) ||
        !SerializeIntVector(ar, iteration.workDay, ctx.snapshotMode) ||
        !SerializeIntVector(ar, iteration.noWorkDay, ctx.snapshotMode) ||
        !SerializeIntVector(ar, iteration.notTrackedDay, ctx.snapshotMode) ||
        !SerializeValue(ar, iteration.length) || !SerializeDate(ar, iteration.startDate, ctx.snapshotMode) ||
        !SerializeDate(ar, iteration.trackDate, ctx.snapshotMode) || !iteration.passedDays->Serialize(ar) ||
        !SerializeResourceListBody(ctx, *iteration.resources) || !SkipDroppedValue(ctx))
        return false;
    if (ctx.version >= 900) {
        if (!SerializeGuid(ar, iteration.id) || !SerializeValue(ar, iteration.syncStatus) ||
            !SerializeGuidList(ar, iteration.deletedStory))
            return false;
    }
    if (ctx.version >= 1100 && !SerializeValue(ar, iteration.no))
        return false;
    if (ctx.Loading() && ctx.storyReuse && !SettleTakenStories(ctx, iteration))
        return false;
    return !ctx.Loading() || ConformIterationDays(ctx, iteration);
}

bool ConformIterationDays(BinaryContext& ctx, Iteration& iteration) {
    // Count what bringing the data in line would add before adding it.
    const size_t passed = static_cast<size_t>(iteration.GetPassedDayCount());
    const PassedDayList& counts = *iteration.passedDays;
    uint64_t added = 0;
    for (const auto* list :
         {&counts.openedBugs, &counts.openedChanges, &counts.closedBugs, &counts.closedChanges})
        added += sizeof(int32_t) * Shortfall(list->size(), passed);
    for (const auto& story : iteration.stories) {
        for (const auto& task : story->tasks)
            added += sizeof(TaskDayRecord) * Shortfall(task->days.size(), passed);
    }
    for (const auto& resource : iteration.resources->resources) {
        added += sizeof(float) * Shortfall(resource->workDayManDays.size(), iteration.workDay.size());
        added +=
            sizeof(float) * Shortfall(resource->notTrackedManDays.size(), iteration.notTrackedDay.size());
    }
    if (!ctx.Spend(added))
        return false;
    iteration.ConformDayData();
    return true;
}

bool ConformTaskDays(BinaryContext& ctx, Task& task) {
    if (!task.GetIteration())
        return true;
    const size_t passed = static_cast<size_t>(task.GetPassedDayCount());
    if (!ctx.Spend(sizeof(TaskDayRecord) * Shortfall(task.days.size(), passed)))
        return false;
    task.ResizeDaysKeepingDone(static_cast<int>(passed));
    return true;
}

bool Iteration::Serialize(BinaryArchive& ar, Iteration& iteration, bool snapshotMode, int version,
                          bool changedOnly) {
    BinaryContext ctx(ar, snapshotMode, version, changedOnly);
    if (ctx.Loading())
        iteration.Reset();
    return SerializeIterationRecord(ctx, iteration);
}

bool PassedDayList::Serialize(BinaryArchive& ar) {
    return SerializeIntVector(ar, openedBugs) && SerializeIntVector(ar, openedChanges) &&
           SerializeIntVector(ar, closedBugs) && SerializeIntVector(ar, closedChanges);
}

}  // namespace km
