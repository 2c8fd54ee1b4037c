#pragma once
// What saving a project changes in its objects: their state against the
// server copy (sync status, the story text's flag, the lists of deleted
// children). An undo step must survive a save, so the history compares
// images with the state the step was made with, and afterwards marks what
// the step changed as changed against the saved copy.

#include <vector>

#include "model/SnapshotKind.h"
#include "model/SyncStateEntry.h"

namespace km {

class ModelObject;

// The state of the object and everything below it, in tree order. A full
// capture names every object; otherwise only the objects whose state is not
// the default one (synchronized, story text synchronized, nothing deleted)
// are named, so that what a step keeps follows what is unsaved rather than
// the size of the project.
SyncState CaptureSyncState(SnapshotKind kind, ModelObject& object, bool full = false);
// Puts the state back: the objects it names take their entry, the others
// the default state.
void RestoreSyncState(SnapshotKind kind, ModelObject& object, const SyncState& state);
// After a step was applied over a saved project (`saved` is the full
// capture from before): objects that were there keep their saved state,
// marked modified where the step changed their content (`changed`) or
// removed one of their children, objects the step brought back are new to
// the saved copy, objects the step removed are listed as deleted, and no
// deleted list names an object that exists.
void ReconcileSyncState(SnapshotKind kind, ModelObject& object, const SyncState& saved,
                        const std::vector<ModelObject*>& changed);
// Where the project is stored, for a project; empty for the other kinds.
ProjectStorage CaptureStorage(SnapshotKind kind, ModelObject& object);
// Puts it back on a project; nothing for the other kinds.
void RestoreStorage(SnapshotKind kind, ModelObject& object, const ProjectStorage& storage);
// Marks the objects modified whose content a step changed (those with a
// state of their own).
// True when it raised a status, so that the objects no longer hold the
// flags of the image they were loaded from.
bool MarkChangedModified(const std::vector<ModelObject*>& changed);

}  // namespace km
