#include "model/undo/UndoObjects.h"

#include <memory>
#include <utility>

#include "model/Project.h"

namespace km {

namespace {

template <typename Object>
Object* As(ModelObject& object) {
    return dynamic_cast<Object*>(&object);
}

// A task or story read into a fresh object under the target's owner (so
// its day data follows the same calendar), moved into place only when the
// whole image read.
template <typename Object>
bool ReadMovable(Object& target, std::span<const uint8_t> image) {
    Object fresh;
    fresh.owner = target.owner;
    if (!LoadSnapshotImage(fresh, image, kUndoImageOptions))
        return false;
    auto* owner = target.owner;
    target = std::move(fresh);
    target.owner = owner;
    return true;
}

bool ReadTask(Task& target, std::span<const uint8_t> image) {
    return ReadMovable(target, image);
}

bool ReadStory(Story& target, std::span<const uint8_t> image) {
    if (!ReadMovable(target, image))
        return false;
    for (auto& task : target.tasks)
        task->owner = &target;
    return true;
}

bool ReadIteration(Iteration& target, std::span<const uint8_t> image) {
    auto fresh = std::make_unique<Iteration>();
    fresh->owner = target.owner;
    if (!LoadSnapshotImage(*fresh, image, kUndoImageOptions))
        return false;
    target.id = fresh->id;
    target.name = std::move(fresh->name);
    target.stories = std::move(fresh->stories);
    for (auto& story : target.stories)
        story->owner = &target;
    std::swap(target.passedDays, fresh->passedDays);
    target.passedDays->owner = &target;
    std::swap(target.resources, fresh->resources);
    target.resources->owner = &target;
    target.workDay = std::move(fresh->workDay);
    target.noWorkDay = std::move(fresh->noWorkDay);
    target.notTrackedDay = std::move(fresh->notTrackedDay);
    target.deletedStory = std::move(fresh->deletedStory);
    target.length = fresh->length;
    target.startDate = fresh->startDate;
    target.trackDate = fresh->trackDate;
    target.isNew = fresh->isNew;
    target.syncStatus = fresh->syncStatus;
    target.no = fresh->no;
    return true;
}

// The project's undo history stays (it is the caller), and so do the
// e-mail addresses, which images do not hold: losing them here would drop
// them from the next save.
bool ReadProject(Project& target, std::span<const uint8_t> image) {
    auto fresh = std::make_unique<Project>();
    if (!LoadSnapshotImage(*fresh, image, kUndoImageOptions))
        return false;
    target.name = std::move(fresh->name);
    target.serverDocumentName = std::move(fresh->serverDocumentName);
    target.iterations = std::move(fresh->iterations);
    for (auto& iteration : target.iterations)
        iteration->owner = &target;
    target.isNew = fresh->isNew;
    target.selectedNode = std::move(fresh->selectedNode);
    target.deletedIteration = std::move(fresh->deletedIteration);
    target.passwordHash = fresh->passwordHash;
    target.binaryHeader = std::move(fresh->binaryHeader);
    target.password = std::move(fresh->password);
    target.id = fresh->id;
    target.serverTimestamp = fresh->serverTimestamp;
    target.user = std::move(fresh->user);
    target.taskLastActiveIndex = fresh->taskLastActiveIndex;
    target.storyLastActiveIndex = fresh->storyLastActiveIndex;
    target.iterationLastActiveIndex = fresh->iterationLastActiveIndex;
    target.projectLastActiveIndex = fresh->projectLastActiveIndex;
    target.type = fresh->type;
    target.units = fresh->units;
    target.estimatedPercent = fresh->estimatedPercent;
    std::swap(target.workTypes, fresh->workTypes);
    return true;
}

Task* FindTask(Project& project, const Guid& guid) {
    for (auto& iteration : project.iterations) {
        for (auto& story : iteration->stories) {
            if (TaskPtr task = story->FindTaskByGuid(guid))
                return task.get();
        }
    }
    return nullptr;
}

Story* FindStory(Project& project, const Guid& guid) {
    for (auto& iteration : project.iterations) {
        if (StoryPtr story = iteration->FindStoryByGuid(guid))
            return story.get();
    }
    return nullptr;
}

ModelObject* FindByGuid(Project& project, SnapshotKind kind, const Guid& guid) {
    switch (kind) {
        case SnapshotKind::Task: return FindTask(project, guid);
        case SnapshotKind::Story: return FindStory(project, guid);
        case SnapshotKind::Iteration: return project.FindIterationByGuid(guid).get();
        case SnapshotKind::Project: return project.id == guid ? &project : nullptr;
    }
    return nullptr;
}

}  // namespace

bool GetUndoObjectGuid(SnapshotKind kind, ModelObject& object, Guid& guid) {
    switch (kind) {
        case SnapshotKind::Task:
            if (auto* task = As<Task>(object))
                return guid = task->id, true;
            return false;
        case SnapshotKind::Story:
            if (auto* story = As<Story>(object))
                return guid = story->id, true;
            return false;
        case SnapshotKind::Iteration:
            if (auto* iteration = As<Iteration>(object))
                return guid = iteration->id, true;
            return false;
        case SnapshotKind::Project:
            if (auto* project = As<Project>(object))
                return guid = project->id, true;
            return false;
    }
    return false;
}

bool GetUndoObjectPath(SnapshotKind kind, ModelObject& object, std::string& iterationName,
                       std::string& storyId, int32_t& taskNumber, Project*& project) {
    iterationName.clear();
    storyId.clear();
    taskNumber = -1;
    project = nullptr;
    Story* story = nullptr;
    Iteration* iteration = nullptr;
    switch (kind) {
        case SnapshotKind::Task: {
            auto* task = As<Task>(object);
            if (!task || !task->owner)
                return false;
            taskNumber = task->no;
            story = task->owner;
            break;
        }
        case SnapshotKind::Story:
            story = As<Story>(object);
            if (!story)
                return false;
            break;
        case SnapshotKind::Iteration:
            iteration = As<Iteration>(object);
            if (!iteration)
                return false;
            break;
        case SnapshotKind::Project: project = As<Project>(object); return project != nullptr;
    }
    if (story) {
        storyId = story->shortName;
        iteration = story->owner;
    }
    if (!iteration || !iteration->owner)
        return false;
    iterationName = iteration->name;
    project = iteration->owner;
    return true;
}

ModelObject* FindUndoObject(Project& project, SnapshotKind kind, const Guid& guid,
                            const std::string& iterationName, const std::string& storyId,
                            int32_t taskNumber) {
    if (kind == SnapshotKind::Project)
        return FindByGuid(project, kind, guid);
    if (ModelObject* atPath = project.FindObject(iterationName, storyId, taskNumber)) {
        Guid found;
        if (GetUndoObjectGuid(kind, *atPath, found) && found == guid)
            return atPath;
    }
    return FindByGuid(project, kind, guid);
}

bool ReadImageInPlace(SnapshotKind kind, ModelObject& object, std::span<const uint8_t> image) {
    switch (kind) {
        case SnapshotKind::Task: return As<Task>(object) && ReadTask(*As<Task>(object), image);
        case SnapshotKind::Story: return As<Story>(object) && ReadStory(*As<Story>(object), image);
        case SnapshotKind::Iteration:
            return As<Iteration>(object) && ReadIteration(*As<Iteration>(object), image);
        case SnapshotKind::Project: return As<Project>(object) && ReadProject(*As<Project>(object), image);
    }
    return false;
}

}  // namespace km
