#include "shell/document/StructureChange.h"

#include "model/Iteration.h"
#include "model/Project.h"
#include "model/ShownDayRecords.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/UndoHistory.h"
#include "shell/document/KestrelmondeDoc.h"

namespace km {

StructureChange::StructureChange(KestrelmondeDoc& document, Project& container)
    : document_(document), step_(*document.GetProject().undoHistory, container) {}

StructureChange::StructureChange(KestrelmondeDoc& document, Iteration& container)
    : document_(document), step_(*document.GetProject().undoHistory, container) {}

StructureChange::StructureChange(KestrelmondeDoc& document, Story& container)
    : document_(document), step_(*document.GetProject().undoHistory, container) {}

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
}

void StructureChange::Removed(const Guid& child, bool wasNew, int page) {
    if (wasNew)
        document_.GetProject().undoHistory->TakeAddition(child);
    else
        step_.Commit(page, UndoBringsChild, child);
    document_.SetModifiedFlag(true);
    emit document_.ChildRemoved(&step_.Object(), child);
}

void StructureChange::Rearranged(const Guid& childGuid) {
    NormaliseContainer();
    step_.Commit(0, UndoChanged, childGuid);
    document_.SetModifiedFlag(true);
    emit document_.ObjectChanged(&step_.Object(), 0);
}

}  // namespace km
