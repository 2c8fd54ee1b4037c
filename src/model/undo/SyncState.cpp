#include "model/SyncState.h"

#include <algorithm>
#include <functional>
#include <set>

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
    SyncStatus* status = nullptr;
    bool* rtf = nullptr;
    std::vector<Guid>* deleted = nullptr;
};

void Walk(SnapshotKind kind, ModelObject& object, const Guid& parent,
          const std::function<void(const StateRef&)>& visit) {
    switch (kind) {
        case SnapshotKind::Task: {
            auto& task = static_cast<Task&>(object);
            visit({kind, task.id, parent, &task.syncStatus, nullptr, nullptr});
            break;
        }
        case SnapshotKind::Story: {
            auto& story = static_cast<Story&>(object);
            visit({kind, story.id, parent, &story.syncStatus, &story.rtfSynchronized, &story.deletedTask});
            for (auto& task : story.tasks)
                Walk(SnapshotKind::Task, *task, story.id, visit);
            break;
        }
        case SnapshotKind::Iteration: {
            auto& iteration = static_cast<Iteration&>(object);
            visit({kind, iteration.id, parent, &iteration.syncStatus, nullptr, &iteration.deletedStory});
            for (auto& story : iteration.stories)
                Walk(SnapshotKind::Story, *story, iteration.id, visit);
            break;
        }
        case SnapshotKind::Project: {
            auto& project = static_cast<Project&>(object);
            visit({kind, project.id, parent, nullptr, nullptr, &project.deletedIteration});
            for (auto& iteration : project.iterations)
                Walk(SnapshotKind::Iteration, *iteration, project.id, visit);
            break;
        }
    }
}

void Walk(SnapshotKind kind, ModelObject& object, const std::function<void(const StateRef&)>& visit) {
    Walk(kind, object, Guid(), visit);
}

const SyncStateEntry* Find(const SyncState& state, const StateRef& ref) {
    for (const SyncStateEntry& entry : state) {
        if (entry.level == static_cast<int32_t>(ref.level) && entry.guid == ref.guid)
            return &entry;
    }
    return nullptr;
}

}  // namespace

SyncState CaptureSyncState(SnapshotKind kind, ModelObject& object) {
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
        state.push_back(std::move(entry));
    });
    return state;
}

void RestoreSyncState(SnapshotKind kind, ModelObject& object, const SyncState& state) {
    Walk(kind, object, [&](const StateRef& ref) {
        const SyncStateEntry* entry = Find(state, ref);
        if (!entry)
            return;
        if (ref.status)
            *ref.status = entry->status;
        if (ref.rtf)
            *ref.rtf = entry->rtfSynchronized;
        if (ref.deleted)
            *ref.deleted = entry->deleted;
    });
}

void ReconcileSyncState(SnapshotKind kind, ModelObject& object, const SyncState& saved) {
    std::set<std::pair<int32_t, Guid>> present;
    Walk(kind, object, [&](const StateRef& ref) {
        present.insert({static_cast<int32_t>(ref.level), ref.guid});
    });
    Walk(kind, object, [&](const StateRef& ref) {
        const SyncStateEntry* entry = Find(saved, ref);
        if (ref.status) {
            if (entry) {
                *ref.status = entry->status;
                RaiseToModified(*ref.status);
            } else {
                *ref.status = SyncNew;
            }
        }
        // The text differs from the saved one unless both say it does not.
        if (ref.rtf && entry)
            *ref.rtf = *ref.rtf && entry->rtfSynchronized;
        if (ref.deleted) {
            std::vector<Guid> merged = entry ? entry->deleted : std::vector<Guid>{};
            for (const Guid& guid : *ref.deleted) {
                if (std::find(merged.begin(), merged.end(), guid) == merged.end())
                    merged.push_back(guid);
            }
            const int32_t childLevel = static_cast<int32_t>(ref.level) - 1;
            for (const SyncStateEntry& gone : saved) {
                if (gone.level == childLevel && gone.parent == ref.guid &&
                    !present.count({childLevel, gone.guid}) &&
                    std::find(merged.begin(), merged.end(), gone.guid) == merged.end())
                    merged.push_back(gone.guid);
            }
            std::erase_if(merged, [&](const Guid& guid) { return present.count({childLevel, guid}) > 0; });
            *ref.deleted = std::move(merged);
        }
    });
}

}  // namespace km
