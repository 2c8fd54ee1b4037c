#include "model/UndoHistory.h"

#include "model/UndoStep.h"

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

void UndoHistory::HoldAddition(const Guid& child, std::unique_ptr<UndoStep> step) {
    TakeAddition(child);
    additions_.emplace_back(child, std::move(step));
}

std::unique_ptr<UndoStep> UndoHistory::TakeAddition(const Guid& child) {
    for (auto it = additions_.begin(); it != additions_.end(); ++it) {
        if (it->first == child) {
            std::unique_ptr<UndoStep> step = std::move(it->second);
            additions_.erase(it);
            return step;
        }
    }
    return nullptr;
}

void UndoHistory::DropAdditions() {
    additions_.clear();
}

}  // namespace km
