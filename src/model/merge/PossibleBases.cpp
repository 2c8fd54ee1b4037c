#include "model/merge/PossibleBases.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Resource.h"
#include "model/ResourceList.h"
#include "model/ShownDayRecords.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/binary/BinarySnapshot.h"

namespace km {

namespace {

// Holds a field at its empty value while an object's own values are
// written, and puts it back however the writing ends.
template <typename V>
class Aside {
public:
    explicit Aside(V& slot) : slot_(slot), kept_(std::exchange(slot, V{})) {}
    ~Aside() { slot_ = std::move(kept_); }
    Aside(const Aside&) = delete;
    Aside& operator=(const Aside&) = delete;

private:
    V& slot_;
    V kept_;
};

using OwnImage = std::vector<uint8_t>;
constexpr SnapshotOptions kEveryValue{.keepEncryptedRates = true};

// An object's own values: not its children, nor where it stands among its
// siblings, nor its state against the server, which the merges of one
// document always give alike or which the upload decides.
OwnImage OwnValues(Task& task) {
    Aside no(task.no);
    Aside isNew(task.isNew);
    Aside sync(task.syncStatus);
    OwnImage image;
    SaveSnapshotImage(task, image, kEveryValue);
    return image;
}

// A story's short name made unique where a merge inserted it: a leading
// underscore for each other story that had it. Which ones are there depends
// on what else that merge kept, so the names compare without them.
std::string_view ShortNameAsGiven(const std::string& name) {
    const size_t given = name.find_first_not_of('_');
    return given == std::string::npos ? std::string_view() : std::string_view(name).substr(given);
}

OwnImage OwnValues(Story& story) {
    Aside shortName(story.shortName);
    Aside tasks(story.tasks);
    Aside deleted(story.deletedTask);
    Aside no(story.no);
    Aside isNew(story.isNew);
    Aside sync(story.syncStatus);
    Aside rtfSync(story.rtfSynchronized);
    OwnImage image;
    SaveSnapshotImage(story, image, kEveryValue);
    return image;
}

// A rate the budget password enciphers is in the clear only where this run
// gave the password, which one side's copy from the server never has: the
// enciphered rate is the value.
class EncipheredRatesAside {
public:
    explicit EncipheredRatesAside(ResourceList& list) : list_(list) {
        for (const auto& resource : list_.resources)
            kept_.push_back(resource->encryptedRate.empty() ? resource->rate
                                                            : std::exchange(resource->rate, 0.0f));
    }
    ~EncipheredRatesAside() {
        for (size_t i = 0; i < kept_.size() && i < list_.resources.size(); ++i)
            list_.resources[i]->rate = kept_[i];
    }
    EncipheredRatesAside(const EncipheredRatesAside&) = delete;
    EncipheredRatesAside& operator=(const EncipheredRatesAside&) = delete;

private:
    ResourceList& list_;
    std::vector<float> kept_;
};

OwnImage OwnValues(Iteration& iteration) {
    EncipheredRatesAside rates(*iteration.resources);
    // Nobody sets it: the server form holds the first day, or for an
    // iteration without days (the PRODUCT BACKLOG) the day it was written,
    // so an upload read back disagrees with the revision read days before.
    Aside startDate(iteration.startDate);
    Aside stories(iteration.stories);
    Aside deleted(iteration.deletedStory);
    Aside no(iteration.no);
    Aside isNew(iteration.isNew);
    Aside sync(iteration.syncStatus);
    OwnImage image;
    SaveSnapshotImage(iteration, image, kEveryValue);
    return image;
}

OwnImage OwnValues(Project& project) {
    // The password given in this run (see EncipheredRatesAside).
    Aside password(project.password);
    // The name the server lists the document under is the server's: a
    // rename there makes no revision, so copies read before and after it
    // disagree on a name nobody edited in the project.
    Aside serverName(project.serverDocumentName);
    Aside iterations(project.iterations);
    Aside deleted(project.deletedIteration);
    Aside isNew(project.isNew);
    OwnImage image;
    SaveSnapshotImage(project, image, kEveryValue);
    return image;
}

// Where each story and task of the combined result stands.
struct Places {
    std::map<Guid, Iteration*> iterations;
    std::map<Guid, Iteration*> storyParents;
    std::map<Guid, Story*> taskParents;

    explicit Places(Project& project) {
        for (const auto& iteration : project.iterations) {
            iterations[iteration->id] = iteration.get();
            for (const auto& story : iteration->stories) {
                storyParents[story->id] = iteration.get();
                for (const auto& task : story->tasks)
                    taskParents[task->id] = story.get();
            }
        }
    }

    // An object kept by only one merge must not stand elsewhere in the
    // other: the two disagree on where it is.
    bool NoneOf(const Story& story) const {
        return !storyParents.contains(story.id) &&
               std::none_of(story.tasks.begin(), story.tasks.end(),
                            [&](const TaskPtr& task) { return taskParents.contains(task->id); });
    }
    bool NoneOf(const Iteration& iteration) const {
        return std::all_of(iteration.stories.begin(), iteration.stories.end(),
                           [&](const StoryPtr& story) { return NoneOf(*story); });
    }
};

// What either merge deleted, less what the combined result keeps.
template <typename T>
void CombineDeleted(std::vector<Guid>& deleted, const std::vector<std::shared_ptr<T>>& present,
                    const std::vector<Guid>& more) {
    std::set<Guid> skip;
    for (const auto& object : present)
        skip.insert(object->id);
    std::vector<Guid> combined;
    const auto take = [&](const std::vector<Guid>& list) {
        for (const Guid& guid : list) {
            if (skip.insert(guid).second)
                combined.push_back(guid);
        }
    };
    take(deleted);
    take(more);
    deleted = std::move(combined);
}

bool CombineTasks(Story& result, Story& merged, const Places& places) {
    for (const auto& task : merged.tasks) {
        const auto found = places.taskParents.find(task->id);
        if (found == places.taskParents.end()) {
            TaskPtr copy =
                result.InsertTaskCopy(*task, static_cast<int32_t>(result.tasks.size()) + 1, false, true);
            RaiseToModified(copy->syncStatus);
            continue;
        }
        if (found->second != &result)
            return false;
        Task& kept = *result.FindTaskByGuid(task->id);
        if (OwnValues(kept) != OwnValues(*task))
            return false;
    }
    CombineDeleted(result.deletedTask, result.tasks, merged.deletedTask);
    return true;
}

bool CombineStories(Iteration& result, Iteration& merged, const Places& places) {
    for (const auto& story : merged.stories) {
        const auto found = places.storyParents.find(story->id);
        if (found == places.storyParents.end()) {
            if (!places.NoneOf(*story))
                return false;
            StoryPtr copy =
                result.InsertStoryCopy(*story, static_cast<int32_t>(result.stories.size()), false);
            copy->TakeIdentityOf(*story);
            copy->MarkModified(true);
            continue;
        }
        if (found->second != &result)
            return false;
        Story& kept = *result.FindStoryByGuid(story->id);
        if (ShortNameAsGiven(kept.shortName) != ShortNameAsGiven(story->shortName) ||
            OwnValues(kept) != OwnValues(*story) || !CombineTasks(kept, *story, places))
            return false;
    }
    CombineDeleted(result.deletedStory, result.stories, merged.deletedStory);
    return true;
}

}  // namespace

bool CombinePossibleMerges(Project& result, Project& merged) {
    if (OwnValues(result) != OwnValues(merged))
        return false;
    const Places places(result);
    for (const auto& iteration : merged.iterations) {
        const auto found = places.iterations.find(iteration->id);
        if (found == places.iterations.end()) {
            if (!places.NoneOf(*iteration))
                return false;
            IterationPtr copy =
                result.InsertIterationCopy(*iteration, static_cast<int32_t>(result.iterations.size()), false);
            copy->TakeIdentityOf(*iteration);
            copy->MarkModified(true);
            continue;
        }
        Iteration& kept = *found->second;
        if (OwnValues(kept) != OwnValues(*iteration) || !CombineStories(kept, *iteration, places))
            return false;
    }
    CombineDeleted(result.deletedIteration, result.iterations, merged.deletedIteration);
    return true;
}

namespace {

template <typename T>
void NameDeleted(std::vector<Guid>& deleted, const T& object) {
    if (std::find(deleted.begin(), deleted.end(), object.id) == deleted.end())
        deleted.push_back(object.id);
}

void MarkTasksAgainst(Story& story, Story& stored) {
    std::map<Guid, Task*> storedTasks;
    for (const auto& task : stored.tasks)
        storedTasks[task->id] = task.get();
    std::set<Guid> held;
    for (const auto& task : story.tasks) {
        held.insert(task->id);
        const auto found = storedTasks.find(task->id);
        if (found == storedTasks.end())
            task->syncStatus = SyncNew;
        else if (OwnValues(*task) != OwnValues(*found->second))
            task->MarkModified();
    }
    for (const auto& task : stored.tasks) {
        if (!held.contains(task->id)) {
            NameDeleted(story.deletedTask, *task);
            story.MarkModified();
        }
    }
}

void MarkStoriesAgainst(Iteration& iteration, Iteration& stored) {
    std::map<Guid, Story*> storedStories;
    for (const auto& story : stored.stories)
        storedStories[story->id] = story.get();
    std::set<Guid> held;
    for (const auto& story : iteration.stories) {
        held.insert(story->id);
        const auto found = storedStories.find(story->id);
        if (found == storedStories.end()) {
            story->MarkNew();
            continue;
        }
        if (ShortNameAsGiven(story->shortName) != ShortNameAsGiven(found->second->shortName) ||
            OwnValues(*story) != OwnValues(*found->second)) {
            story->MarkModified();
            story->rtfSynchronized = false;
        }
        MarkTasksAgainst(*story, *found->second);
    }
    for (const auto& story : stored.stories) {
        if (!held.contains(story->id)) {
            NameDeleted(iteration.deletedStory, *story);
            iteration.MarkModified();
        }
    }
}

}  // namespace

void MarkChangedAgainst(Project& project, Project& stored) {
    std::map<Guid, Iteration*> storedIterations;
    for (const auto& iteration : stored.iterations)
        storedIterations[iteration->id] = iteration.get();
    std::set<Guid> held;
    for (const auto& iteration : project.iterations) {
        held.insert(iteration->id);
        const auto found = storedIterations.find(iteration->id);
        if (found == storedIterations.end()) {
            iteration->syncStatus = SyncNew;
            for (const auto& story : iteration->stories)
                story->MarkNew();
            continue;
        }
        if (OwnValues(*iteration) != OwnValues(*found->second))
            iteration->MarkModified();
        MarkStoriesAgainst(*iteration, *found->second);
    }
    for (const auto& iteration : stored.iterations) {
        if (!held.contains(iteration->id))
            NameDeleted(project.deletedIteration, *iteration);
    }
}

bool MergeAgainstPossibleBases(const Project& other, const Project& local, const Project& base,
                               const PossibleBases& possible, Project& result) {
    bool first = true;
    const auto mergeAgainst = [&](const Project& candidate) {
        if (first) {
            first = false;
            result.Reset();
            if (!result.MergeProjects(other, local, candidate))
                return false;
            NormaliseDayRecords(result, true);
            return true;
        }
        Project merged;
        if (!merged.MergeProjects(other, local, candidate))
            return false;
        NormaliseDayRecords(merged, true);
        return CombinePossibleMerges(result, merged);
    };
    if (possible.ownBase && !mergeAgainst(base))
        return false;
    for (size_t k = 0; k < possible.count; ++k) {
        const std::unique_ptr<Project> candidate = possible.read ? possible.read(k) : nullptr;
        if (!candidate)
            throw std::bad_alloc();
        // Taken as the merger takes its own base and the other version, a
        // copy of it: the state against the server compares alike.
        auto copy = std::make_unique<Project>();
        copy->CopyFrom(*candidate, ProjectCopyOptions{.withHistory = false, .taken = {}});
        if (!mergeAgainst(*copy))
            return false;
    }
    return !first;
}

}  // namespace km
