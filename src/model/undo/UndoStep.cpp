#include "model/undo/UndoStep.h"

#include <memory>

#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/UndoHistory.h"
#include "model/undo/UndoObjects.h"

namespace km {

UndoStep::UndoStep(UndoHistory& history, SnapshotKind kind, ModelObject& object)
    : history_(&history), kind_(kind), object_(&object) {
    GetUndoObjectGuid(kind, object, guid_);
    // The history's image buffer is free between its operations and comes
    // back at Commit: a large project's image is then written once into
    // room it already has, instead of measured first and then written.
    before_.swap(history.snapshot);
    taken_ = UndoHistory::SaveSnapshot(before_, kind, object);
}

UndoStep::UndoStep(UndoHistory& history, Task& task) : UndoStep(history, SnapshotKind::Task, task) {}
UndoStep::UndoStep(UndoHistory& history, Story& story) : UndoStep(history, SnapshotKind::Story, story) {}
UndoStep::UndoStep(UndoHistory& history, Iteration& iteration)
    : UndoStep(history, SnapshotKind::Iteration, iteration) {}
UndoStep::UndoStep(UndoHistory& history, Project& project)
    : UndoStep(history, SnapshotKind::Project, project) {}

bool UndoStep::Commit(int32_t pageIndex, int32_t action, const Guid& childGuid) {
    if (!taken_ || done_)
        return false;
    done_ = true;
    // The history records from its own buffer: this step's image goes there
    // just now, so no other step can have replaced it.
    history_->snapshot.swap(before_);
    switch (kind_) {
        case SnapshotKind::Task:
            return history_->RecordTaskChange(static_cast<Task&>(*object_), pageIndex, false, true, action,
                                              childGuid);
        case SnapshotKind::Story:
            return history_->RecordStoryChange(static_cast<Story&>(*object_), pageIndex, false, true, action,
                                               childGuid);
        case SnapshotKind::Iteration:
            return history_->RecordIterationChange(static_cast<Iteration&>(*object_), pageIndex, false, true,
                                                   action, childGuid);
        case SnapshotKind::Project:
            return history_->RecordProjectChange(static_cast<Project&>(*object_), pageIndex, false, true,
                                                 action, childGuid);
    }
    return false;
}

bool UndoStep::CommitOn(ModelObject& object, int32_t pageIndex, int32_t action, const Guid& childGuid) {
    Guid guid;
    if (&object != object_ || !GetUndoObjectGuid(kind_, object, guid) || guid != guid_)
        return false;
    return Commit(pageIndex, action, childGuid);
}

void UndoStep::HoldUntilApplied(const Guid& child) {
    if (!taken_ || done_)
        return;
    UndoHistory& history = *history_;
    history.HoldAddition(child, std::make_unique<UndoStep>(std::move(*this)));
    done_ = true;
}

}  // namespace km
