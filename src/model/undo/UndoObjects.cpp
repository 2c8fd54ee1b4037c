/*
 * Finds, names and restores the model object behind an undo step. When a step is taken,
 * GetUndoObjectGuid and GetUndoObjectPath record the object's GUID and its path (iteration name,
 * story ID, task number). On undo, FindUndoObject finds the object again, trying the path first
 * and falling back to a GUID search in project order. ReadImageInPlace then loads the saved image
 * into a fresh object of the same kind and moves its content into the found target. Each public
 * function dispatches on SnapshotKind and answers false or null when the object is not of that
 * kind.
 */
#include "model/undo/UndoObjects.h"

#include <memory>
#include <type_traits>

#include "model/Project.h"

namespace km {

namespace {

template <typename Object>
Object* As(ModelObject& object) {
    // dynamic_cast yields null for an object of another kind, and every caller here uses that null
    // as its kind check.
    return dynamic_cast<Object*>(&object);
}

// The image is read into a fresh object placed like the target (same
// owner, so the day data follows the same calendar), and its content goes
// into the target only when the whole image read.
template <typename Object>
bool ReadInPlace(Object& target, std::span<const uint8_t> image, ImageChanges& changes,
                 StoryReuse* storyReuse) {
    auto fresh = std::make_unique<Object>();
    // A Project is never given the target's owner; tasks, stories and iterations take it.
    if constexpr (!std::is_same_v<Object, Project>)
        fresh->owner = target.owner;
    SnapshotOptions options = kUndoImageOptions;
    options.storyReuse = storyReuse;
    // On a failed load the target is left untouched, and the unique_ptr frees the half-read
    // object.
    if (!LoadSnapshotImage(*fresh, image, options))
        return false;
    TakeImageContent(target, *fresh, changes);
    return true;
}

// Walks every story of every iteration in order and returns the first match, so when a GUID
// repeats, the earliest task in project order wins.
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
        // The project itself is the only candidate of its kind.
        case SnapshotKind::Project: return project.id == guid ? &project : nullptr;
    }
    // Reached only for a kind value outside the enumeration.
    return nullptr;
}

}  // namespace

// On a false return, guid is left as it was.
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
    // The outputs are reset first so that levels above the object's kind stay empty; for example,
    // a story step yields an iteration name and story ID with taskNumber -1.
    iterationName.clear();
    storyId.clear();
    taskNumber = -1;
    project = nullptr;
    Story* story = nullptr;
    Iteration* iteration = nullptr;
    switch (kind) {
        case SnapshotKind::Task: {
            auto* task = As<Task>(object);
            // A task with no owning story has no path.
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
        // A project is the root: its path strings stay empty and project points at the object
        // itself.
        case SnapshotKind::Project: project = As<Project>(object); return project != nullptr;
    }
    // Task and story steps reach their iteration through the story's owner.
    if (story) {
        storyId = story->shortName;
        iteration = story->owner;
    }
    // An unowned story or iteration is not placed in a project.
    if (!iteration || !iteration->owner)
        return false;
    iterationName = iteration->name;
    project = iteration->owner;
    return true;
}

ModelObject* FindUndoObject(Project& project, SnapshotKind kind, const Guid& guid,
                            const std::string& iterationName, const std::string& storyId,
                            int32_t taskNumber) {
    // A project step has no path, so only the GUID check applies.
    if (kind == SnapshotKind::Project)
        return FindByGuid(project, kind, guid);
    // A hit at the path counts only when its GUID matches, so a different object that now sits at
    // the same path is not taken.
    if (ModelObject* atPath = project.FindObject(iterationName, storyId, taskNumber)) {
        Guid found;
        if (GetUndoObjectGuid(kind, *atPath, found) && found == guid)
            return atPath;
    }
    // Falls back to a GUID search when the path is gone or holds another object.
    return FindByGuid(project, kind, guid);
}

bool ReadImageInPlace(SnapshotKind kind, ModelObject& object, std::span<const uint8_t> image,
                      ImageChanges& changes, StoryReuse* storyReuse) {
    switch (kind) {
        case SnapshotKind::Task:
            // The cast is checked for null before the dereference, and && stops the call when it
            // is null.
            return As<Task>(object) && ReadInPlace(*As<Task>(object), image, changes, storyReuse);
        case SnapshotKind::Story:
            return As<Story>(object) && ReadInPlace(*As<Story>(object), image, changes, storyReuse);
        case SnapshotKind::Iteration:
            return As<Iteration>(object) && ReadInPlace(*As<Iteration>(object), image, changes, storyReuse);
        case SnapshotKind::Project:
            return As<Project>(object) && ReadInPlace(*As<Project>(object), image, changes, storyReuse);
    }
    return false;
}

}  // namespace km
