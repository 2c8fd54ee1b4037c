/*
 * Records and restores each model object's state against the server copy by walking its subtree
 * and reaching the sync status, story text flag and deleted-children list through the pointers of
 * a StateRef. Capture turns the walk into a list of entries; Restore and Reconcile index such a
 * list by level and GUID and write back through the same walk, so an entry finds its object
 * wherever it now lies in the tree. Reconcile walks twice: first to learn which objects exist,
 * then to merge the saved state with the present one. Storage and MarkChangedModified work on
 * single objects without a walk.
 */
#include "model/undo/SyncState.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/Task.h"

namespace km {

namespace {

// The fields of one object, whatever its kind.
struct StateRef {
    SnapshotKind level;
    Guid guid;
    Guid parent;
    // A null pointer means the kind has no such field: a task has no text flag or deleted list, a
    // project no sync status, and every user checks before writing through it.
    ModelObject* object = nullptr;
    SyncStatus* status = nullptr;
    bool* rtf = nullptr;
    std::vector<Guid>* deleted = nullptr;
};

// Visits the object before its children, depth first, so entries come out in tree order; each
// child gets its parent's GUID, which Reconcile later uses to file removed objects under their
// parent.
void Walk(SnapshotKind kind, ModelObject& object, const Guid& parent,
          const std::function<void(const StateRef&)>& visit) {
    switch (kind) {
        case SnapshotKind::Task: {
            auto& task = static_cast<Task&>(object);
            visit({kind, task.id, parent, &task, &task.syncStatus, nullptr, nullptr});
            break;
        }
        case SnapshotKind::Story: {
            auto& story = static_cast<Story&>(object);
            visit({kind, story.id, parent, &story, &story.syncStatus, &story.rtfSynchronized,
                   &story.deletedTask});
            for (auto& task : story.tasks)
                Walk(SnapshotKind::Task, *task, story.id, visit);
            break;
        }
        case SnapshotKind::Iteration: {
            auto& iteration = static_cast<Iteration&>(object);
            visit({kind, iteration.id, parent, &iteration, &iteration.syncStatus, nullptr,
                   &iteration.deletedStory});
            for (auto& story : iteration.stories)
                Walk(SnapshotKind::Story, *story, iteration.id, visit);
            break;
        }
        case SnapshotKind::Project: {
            auto& project = static_cast<Project&>(object);
            visit({kind, project.id, parent, &project, nullptr, nullptr, &project.deletedIteration});
            for (auto& iteration : project.iterations)
                Walk(SnapshotKind::Iteration, *iteration, project.id, visit);
            break;
        }
    }
}

// The top object's parent is an empty Guid, whatever its real parent is.
void Walk(SnapshotKind kind, ModelObject& object, const std::function<void(const StateRef&)>& visit) {
    Walk(kind, object, Guid(), visit);
}

// A partial capture leaves out entries that pass this test, and Restore gives every object it does
// not find a default-constructed entry instead.
bool IsDefault(const SyncStateEntry& entry) {
    return entry.status == SyncSynchronized && entry.rtfSynchronized && entry.deleted.empty();
}

// An object by its level and GUID.
struct Key {
    int32_t level;
    Guid guid;
    bool operator==(const Key&) const = default;
};

struct KeyHash {
    size_t operator()(const Key& key) const noexcept {
        return GuidHash()(key.guid) ^ static_cast<size_t>(key.level);
    }
};

Key KeyOf(const StateRef& ref) {
    return {static_cast<int32_t>(ref.level), ref.guid};
}

// With duplicate keys, emplace keeps the first entry; the map holds pointers into state, which
// must outlive it.
std::unordered_map<Key, const SyncStateEntry*, KeyHash> Index(const SyncState& state) {
    std::unordered_map<Key, const SyncStateEntry*, KeyHash> index;
    index.reserve(state.size());
    for (const SyncStateEntry& entry : state)
        index.emplace(Key{entry.level, entry.guid}, &entry);
    return index;
}

// A linear search that keeps the list's order and drops duplicates, so merging n names costs up to
// n squared comparisons.
void AddMissing(std::vector<Guid>& list, const Guid& guid) {
    if (std::find(list.begin(), list.end(), guid) == list.end())
        list.push_back(guid);
}

}  // namespace

SyncState CaptureSyncState(SnapshotKind kind, ModelObject& object, bool full) {
    SyncState state;
    Walk(kind, object, [&](const StateRef& ref) {
        SyncStateEntry entry;
        entry.level = static_cast<int32_t>(ref.level);
        entry.guid = ref.guid;
        entry.parent = ref.parent;
        if (ref.status)
            entry.status = *ref.status;
        if (ref.rtf)
            entry.rtfSynchronized = *ref.rtf;
        if (ref.deleted)
            entry.deleted = *ref.deleted;
        if (full || !IsDefault(entry))
            state.push_back(std::move(entry));
    });
    return state;
}

void RestoreSyncState(SnapshotKind kind, ModelObject& object, const SyncState& state) {
    const auto index = Index(state);
    const SyncStateEntry defaults;
    Walk(kind, object, [&](const StateRef& ref) {
        const auto found = index.find(KeyOf(ref));
        // An object the state does not name takes the values of a default-constructed entry,
        // including its deleted list.
        const SyncStateEntry& entry = found == index.end() ? defaults : *found->second;
        if (ref.status)
            *ref.status = entry.status;
        if (ref.rtf)
            *ref.rtf = entry.rtfSynchronized;
        if (ref.deleted)
            *ref.deleted = entry.deleted;
    });
}

void ReconcileSyncState(SnapshotKind kind, ModelObject& object, const SyncState& saved,
                        const std::vector<ModelObject*>& changed) {
    const auto savedIndex = Index(saved);
    std::unordered_set<Key, KeyHash> present;
    Walk(kind, object, [&](const StateRef& ref) { present.insert(KeyOf(ref)); });
    // The saved objects that the step removed, under their parent.
    std::unordered_map<Key, std::vector<Guid>, KeyHash> goneByParent;
    // A saved entry whose object is no longer in the tree was removed by the step; it is filed
    // under its parent's key, whose level is taken as one above its own. Example: a story gone
    // from iteration X lands under the key {Iteration level, X}.
    for (const SyncStateEntry& entry : saved) {
        if (!present.count({entry.level, entry.guid}))
            goneByParent[{entry.level + 1, entry.parent}].push_back(entry.guid);
    }
    const std::unordered_set<const ModelObject*> changedSet(changed.begin(), changed.end());
    Walk(kind, object, [&](const StateRef& ref) {
        const auto found = savedIndex.find(KeyOf(ref));
        const SyncStateEntry* entry = found == savedIndex.end() ? nullptr : found->second;
        bool modified = changedSet.count(ref.object) > 0;
        if (ref.deleted) {
            // The merged list starts from the saved deleted names, then adds the present ones and
            // then the gone children, each name only once, in that order.
            std::vector<Guid> merged = entry ? entry->deleted : std::vector<Guid>{};
            for (const Guid& guid : *ref.deleted)
                AddMissing(merged, guid);
            const auto gone = goneByParent.find(KeyOf(ref));
            if (gone != goneByParent.end()) {
                for (const Guid& guid : gone->second)
                    AddMissing(merged, guid);
                modified = true;
            }
            const int32_t childLevel = static_cast<int32_t>(ref.level) - 1;
            // A name drops out if an object at the child level with that GUID exists anywhere in
            // the walked tree, so a child brought back never stays listed as deleted.
            std::erase_if(merged, [&](const Guid& guid) { return present.count({childLevel, guid}) > 0; });
            *ref.deleted = std::move(merged);
        }
        if (ref.status) {
            // The status comes from the saved entry, not from the object's present one; a project
            // has no status pointer, so its modified flag goes unused.
            if (entry) {
                *ref.status = entry->status;
                if (modified)
                    RaiseToModified(*ref.status);
            } else {
                *ref.status = SyncNew;
            }
        }
        // The text differs from the saved one unless both say it does not.
        if (ref.rtf && entry)
            *ref.rtf = *ref.rtf && entry->rtfSynchronized;
    });
}

ProjectStorage CaptureStorage(SnapshotKind kind, ModelObject& object) {
    if (kind != SnapshotKind::Project)
        return {};
    const auto& project = static_cast<Project&>(object);
    return {project.serverTimestamp, project.serverDocumentName};
}

void RestoreStorage(SnapshotKind kind, ModelObject& object, const ProjectStorage& storage) {
    if (kind != SnapshotKind::Project)
        return;
    auto& project = static_cast<Project&>(object);
    project.serverTimestamp = storage.serverTimestamp;
    project.serverDocumentName = storage.serverDocumentName;
}

bool MarkChangedModified(const std::vector<ModelObject*>& changed) {
    bool raised = false;
    const auto raise = [&](SyncStatus& status) {
        // Tested before raising: true only if some status was below SyncModified in the enum's
        // order. Objects that are none of task, story or iteration are skipped.
        raised = raised || status < SyncModified;
        RaiseToModified(status);
    };
    for (ModelObject* object : changed) {
        if (auto* task = dynamic_cast<Task*>(object))
            raise(task->syncStatus);
        else if (auto* story = dynamic_cast<Story*>(object))
            raise(story->syncStatus);
        else if (auto* iteration = dynamic_cast<Iteration*>(object))
            raise(iteration->syncStatus);
    }
    return raised;
}

}  // namespace km
