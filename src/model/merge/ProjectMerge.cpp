// Three-way merge of a project and its iterations.

#include "model/merge/ProjectMerge.h"

#include "model/Project.h"
#include "model/merge/MergeValues.h"

namespace km {

bool Iteration::Merge(int32_t number, const Iteration& base, const Iteration& other,
                      Iteration& result) const {
    if (!MergeString(base.name, other.name, name, result.name))
        return false;
    // The start date is no value anyone sets: the server form holds the
    // first day, or for an iteration without days the day it was written.
    // Copies written on three days differ without a change of anyone's; the
    // server's copy, which its next writer dates anew anyway, holds then.
    if (!MergeValue(base.startDate, other.startDate, startDate, result.startDate))
        result.startDate = other.startDate;
    if (!MergeValue(base.length, other.length, length, result.length) ||
        !MergeValue(base.trackDate, other.trackDate, trackDate, result.trackDate) ||
        !MergeValue(base.isNew, other.isNew, isNew, result.isNew) ||
        !MergeValue(base.syncStatus, other.syncStatus, syncStatus, result.syncStatus))
        return false;
    result.no = number;
    if (!MergeIntVector(base.workDay, other.workDay, workDay, result.workDay) ||
        !MergeIntVector(base.noWorkDay, other.noWorkDay, noWorkDay, result.noWorkDay) ||
        !MergeIntVector(base.notTrackedDay, other.notTrackedDay, notTrackedDay, result.notTrackedDay))
        return false;
    if (!PassedDayList::Merge(*base.passedDays, *other.passedDays, *passedDays, *result.passedDays))
        return false;
    if (!ResourceList::Merge(*base.resources, *other.resources, *resources, *result.resources))
        return false;

    GuidPresenceMap map;
    BuildStoryPresence(map, base, other, *this);
    size_t baseHint = 0, otherHint = 0;
    for (const auto& story : stories) {
        const GuidPresence& presence = map[story->id];
        if (!presence.inBase || !presence.inOther)
            continue;
        const Story* baseStory = FindByGuidFrom(base.stories, story->id, baseHint);
        const Story* otherStory = FindByGuidFrom(other.stories, story->id, otherHint);
        if (!baseStory || !otherStory)
            return false;
        StoryPtr merged = result.AddStoryWithGuid(story->id);
        const auto position = static_cast<int32_t>(result.stories.size() - 1);
        if (!story->Merge(position, *baseStory, *otherStory, *merged))
            return false;
    }
    return result.ApplyStoryPresence(*this, other, map);
}

bool Project::MergeProjects(const Project& other, const Project& local, const Project& base) {
    if (!MergeValue(base.type, other.type, local.type, type))
        return false;
    if (!MergeString(base.name, other.name, local.name, name) ||
        !MergeString(base.serverDocumentName, other.serverDocumentName, local.serverDocumentName,
                     serverDocumentName))
        return false;
    if (!MergeValue(base.units, other.units, local.units, units) ||
        !MergeValue(base.isNew, other.isNew, local.isNew, isNew))
        return false;
    if (!MergeValue(base.passwordHash, other.passwordHash, local.passwordHash, passwordHash))
        return false;
    if (!MergeWideString(base.binaryHeader, other.binaryHeader, local.binaryHeader, binaryHeader) ||
        !MergeWideString(base.password, other.password, local.password, password))
        return false;
    if (!MergeGuid(base.id, other.id, local.id, id))
        return false;

    // Where the copy stands on the server is the other side's; where the
    // user stood in the tree and the pages is this user's.
    serverTimestamp = other.serverTimestamp;
    taskLastActiveIndex = local.taskLastActiveIndex;
    storyLastActiveIndex = local.storyLastActiveIndex;
    iterationLastActiveIndex = local.iterationLastActiveIndex;
    projectLastActiveIndex = local.projectLastActiveIndex;
    selectedNode = local.selectedNode;

    if (!MergeStringList(base.user, other.user, local.user, user) ||
        !MergeStringList(base.email, other.email, local.email, email))
        return false;
    if (!WorkTypeList::Merge(*base.workTypes, *other.workTypes, *local.workTypes, *workTypes))
        return false;

    GuidPresenceMap map;
    other.MarkIterationPresence(map, PresenceOther);
    local.MarkIterationPresence(map, PresenceLocal);
    base.MarkIterationPresence(map, PresenceBase);
    size_t baseHint = 0, otherHint = 0;
    for (const auto& iteration : local.iterations) {
        const GuidPresence& presence = map[iteration->id];
        if (!presence.inBase || !presence.inOther)
            continue;
        const Iteration* baseIteration = FindByGuidFrom(base.iterations, iteration->id, baseHint);
        const Iteration* otherIteration = FindByGuidFrom(other.iterations, iteration->id, otherHint);
        if (!baseIteration || !otherIteration)
            return false;
        IterationPtr merged = AddIterationWithGuid(iteration->id);
        const auto position = static_cast<int32_t>(iterations.size() - 1);
        if (!iteration->Merge(position, *baseIteration, *otherIteration, *merged))
            return false;
    }
    if (!ApplyIterationPresence(local, other, map))
        return false;
    // A task added on one side into an iteration whose track date moved on
    // the other holds fewer records than the merged calendar asks for.
    ConformDayData();
    return true;
}

}  // namespace km
