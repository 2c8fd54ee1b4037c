#pragma once
// An object's state against the server copy, as an undo record keeps it
// (the captures and their use are in model/undo/SyncState.h).

#include <cstdint>
#include <string>
#include <vector>

#include "model/SyncStatus.h"
#include "platform/Guid.h"

namespace km {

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

// Where a project is stored: a Save As elsewhere or a newer server revision
// of its own upload changes it, and an undo or redo keeps it as it is.
// Objects below the project have none (both fields stay empty).
struct ProjectStorage {
    int64_t serverTimestamp = 0;
    std::string serverDocumentName;

    bool operator==(const ProjectStorage&) const = default;
};

}  // namespace km
