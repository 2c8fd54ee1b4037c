#pragma once
// What saving a project changes in its objects: their state against the
// server copy (sync status, the story text's flag, the lists of deleted
// children). An undo step must survive a save, so the history compares
// images with the state the step was made with, and afterwards marks what
// the step changed as changed against the saved copy.

#include <cstdint>
#include <vector>

#include "model/SnapshotKind.h"
#include "model/SyncStatus.h"
#include "platform/Guid.h"

namespace km {

class ModelObject;

struct SyncStateEntry {
    int32_t level = 0;  // SnapshotKind of the object
    Guid guid;
    Guid parent;  // none for the object the state was taken of
    SyncStatus status = SyncSynchronized;
    bool rtfSynchronized = true;
    std::vector<Guid> deleted;

    bool operator==(const SyncStateEntry&) const = default;
};

using SyncState = std::vector<SyncStateEntry>;

// The state of the object and everything below it, in tree order.
SyncState CaptureSyncState(SnapshotKind kind, ModelObject& object);
// Puts the state back on the objects that it names; others are left alone.
void RestoreSyncState(SnapshotKind kind, ModelObject& object, const SyncState& state);
// After a step was applied over a saved project: objects that were there
// get their saved state marked modified, objects the step brought back are
// new to the saved copy, objects the step removed are listed as deleted,
// and no deleted list names an object that exists.
void ReconcileSyncState(SnapshotKind kind, ModelObject& object, const SyncState& saved);

}  // namespace km
