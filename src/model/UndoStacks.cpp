#include "model/UndoHistory.h"

// The stacks are part of the project and copied with it; taking, recording
// and applying steps lives with the undo code (model/undo).

namespace km {

UndoHistory::UndoHistory() {
    snapshot.reserve(kBufferReserve);
    work.reserve(kBufferReserve);
    // The last image is the room of the next step (UndoHistory.cpp tells
    // when a spare is wanted beside it).
    buffers_.WantSpare(false);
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
    // The image buffers are room for the next step's work, not steps: a
    // copy (the merger's base, a project taken in) gets none of them.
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
