#include "model/UndoHistory.h"

// The stacks are part of the project and copied with it; taking, recording
// and applying steps lives with the undo code (model/undo).

namespace km {

UndoHistory::UndoHistory() {
    snapshot.reserve(kBufferReserve);
    work.reserve(kBufferReserve);
}

UndoHistory::~UndoHistory() {
    ClearUndo();
    ClearRedo();
}

void UndoHistory::ClearUndo() {
    undoStack.clear();
}

void UndoHistory::ClearRedo() {
    redoStack.clear();
}

void UndoHistory::CopyFrom(const UndoHistory& source) {
    ClearUndo();
    ClearRedo();
    snapshot = source.snapshot;
    work = source.work;
    undoStack = source.undoStack;
    redoStack = source.redoStack;
    // Held steps point at the objects they were made for, which the copy
    // replaces.
    DropAdditions();
}

void UndoHistory::DropAdditions() {
    additions_.clear();
}

}  // namespace km
