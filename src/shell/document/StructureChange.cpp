#include "shell/document/StructureChange.h"

#include "model/Iteration.h"
#include "model/Project.h"
#include "model/ShownDayRecords.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/UndoHistory.h"
#include "shell/document/KestrelmondeDoc.h"

namespace km {

namespace {

// The container's image is about to be taken: a change made outside a step
// since the last command would hide in it. Until the change ends, the model
// is half changed and the guard waits.
KestrelmondeDoc& GuardedBefore(KestrelmondeDoc& document) {
    document.CheckUndoGuard("the commands before a change of the tree");
    return document;
}

}  // namespace

StructureChange::StructureChange(KestrelmondeDoc& document, Project& container)
    : document_(GuardedBefore(document)), step_(*document.GetProject().undoHistory, container) {
    document_.BeginChange();
}

StructureChange::StructureChange(KestrelmondeDoc& document, Iteration& container)
    : document_(GuardedBefore(document)), step_(*document.GetProject().undoHistory, container) {
    document_.BeginChange();
}

StructureChange::StructureChange(KestrelmondeDoc& document, Story& container)
    : document_(GuardedBefore(document)), step_(*document.GetProject().undoHistory, container) {
    document_.BeginChange();
}

StructureChange::~StructureChange() {
    document_.EndChange(command_);
}

// A moved or copied task starts with records its new iteration may show
// differently (rounded, or an empty day's implied work left): they are
// recorded as shown.
void StructureChange::NormaliseContainer() {
    switch (step_.Kind()) {
        case SnapshotKind::Project: NormaliseDayRecords(static_cast<Project&>(step_.Object()), true); break;
        case SnapshotKind::Iteration:
            NormaliseDayRecords(static_cast<Iteration&>(step_.Object()), true);
            break;
        case SnapshotKind::Story: NormaliseDayRecords(static_cast<Story&>(step_.Object()), true); break;
        case SnapshotKind::Task: NormaliseDayRecords(static_cast<Task&>(step_.Object()), true); break;
    }
}

void StructureChange::Added(ModelObject& child, const Guid& guid) {
    ModelObject& parent = step_.Object();
    step_.HoldUntilApplied(guid);
    document_.SetModifiedFlag(true);
    emit document_.ChildAdded(&parent, &child);
    command_ = "Add";
}

void StructureChange::Removed(const Guid& child, bool wasNew, int page) {
    if (wasNew)
        document_.GetProject().undoHistory->TakeAddition(child);
    else
        step_.Commit(page, UndoBringsChild, child);
    document_.SetModifiedFlag(true);
    emit document_.ChildRemoved(&step_.Object(), child);
    command_ = "Delete";
}

void StructureChange::Rearranged(const Guid& childGuid) {
    NormaliseContainer();
    step_.Commit(0, UndoChanged, childGuid);
    document_.SetModifiedFlag(true);
    emit document_.ObjectChanged(&step_.Object(), 0);
    command_ = "a move or paste";
}

}  // namespace km
