// The apply transaction: every change that a page makes to one object is
// recorded, marked and announced here, the same way for all four kinds.

#include <memory>
#include <optional>

#include "model/Iteration.h"
#include "model/Project.h"
#include "model/ShownDayRecords.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/UndoHistory.h"
#include "model/undo/UndoStep.h"
#include "shell/document/KestrelmondeDoc.h"

namespace km {

namespace {

// A never-applied object takes back the step that the tree held for its
// addition and records it on the parent, so that undoing removes the child
// again; any other object records its own image before the change.
template <class Object>
void RecordChange(UndoHistory& history, Object& object, ModelObject* parent, int page,
                  const std::function<void()>& change) {
    const Guid guid = object.id;
    std::unique_ptr<UndoStep> held;
    std::optional<UndoStep> own;
    if (object.isNew)
        held = history.TakeAddition(guid);
    else
        own.emplace(history, object);
    change();
    // Recorded as the time grids will show it: a later display must find
    // nothing to write, or the step's image would no longer match.
    NormaliseDayRecords(object, true);
    if (held && parent)
        held->CommitOn(*parent, 0, UndoRemovesChild, guid);
    else if (own)
        own->Commit(page, UndoChanged, guid);
    object.isNew = false;
}

}  // namespace

void KestrelmondeDoc::ApplyChange(Project& project, int page, const std::function<void()>& change) {
    RecordChange(*project_->undoHistory, project, nullptr, page, change);
    Announce(project, page);
    // The General page edits the work types; the filters list them anew.
    AfterProjectTakenIn();
}

void KestrelmondeDoc::ApplyChange(Iteration& iteration, int page, const std::function<void()>& change) {
    RecordChange(*project_->undoHistory, iteration, iteration.owner, page, change);
    Announce(iteration, page);
}

void KestrelmondeDoc::ApplyChange(Story& story, int page, const std::function<void()>& change) {
    RecordChange(*project_->undoHistory, story, story.owner, page, change);
    Announce(story, page);
}

void KestrelmondeDoc::ApplyChange(Task& task, int page, const std::function<void()>& change) {
    RecordChange(*project_->undoHistory, task, task.owner, page, change);
    Announce(task, page);
}

void KestrelmondeDoc::Announce(ModelObject& object, int page) {
    SetModifiedFlag(true);
    emit ObjectChanged(&object, page);
}

}  // namespace km
