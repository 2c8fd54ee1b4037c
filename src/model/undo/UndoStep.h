#pragma once
// One change of the model as one undo step. The image before the change is
// taken when the step is made and kept by the step itself, so steps never
// close each other's images; Commit records the step, and a step that is
// never committed (the change was abandoned) is dropped with it.
//
//     UndoStep step(history, task);
//     ...change the task...
//     step.Commit(pageIndex);
//
// A child that the tree adds is recorded as a change of its parent at the
// child's first apply: the tree hands its step to the history with
// HoldUntilApplied, and the child's page takes it back with
// UndoHistory::TakeAddition.

#include <cstdint>
#include <vector>

#include "model/SnapshotKind.h"
#include "platform/Guid.h"

namespace km {

class Iteration;
class ModelObject;
class Project;
class Story;
class Task;
class UndoHistory;

class UndoStep {
public:
    UndoStep(UndoHistory& history, Task& task);
    UndoStep(UndoHistory& history, Story& story);
    UndoStep(UndoHistory& history, Iteration& iteration);
    UndoStep(UndoHistory& history, Project& project);
    UndoStep(UndoStep&&) noexcept = default;
    UndoStep(const UndoStep&) = delete;
    UndoStep& operator=(const UndoStep&) = delete;
    UndoStep& operator=(UndoStep&&) = delete;
    ~UndoStep() = default;

    ModelObject& Object() const { return *object_; }
    SnapshotKind Kind() const { return kind_; }

    // Records the change of the object onto the undo stack and empties the
    // redo stack. Once only.
    bool Commit(int32_t pageIndex, int32_t action = 0, const Guid& childGuid = Guid());
    // The same, for a held step, after checking that `object` is still the
    // object the step was made for.
    bool CommitOn(ModelObject& object, int32_t pageIndex, int32_t action, const Guid& childGuid);

    // Hands the step to the history until the added child's first apply.
    void HoldUntilApplied(const Guid& child);

private:
    UndoStep(UndoHistory& history, SnapshotKind kind, ModelObject& object);

    UndoHistory* history_;
    SnapshotKind kind_;
    ModelObject* object_;
    Guid guid_;
    std::vector<uint8_t> before_;
    bool taken_ = false;
    bool done_ = false;
};

}  // namespace km
