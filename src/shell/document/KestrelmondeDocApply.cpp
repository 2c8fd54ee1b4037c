// The apply transaction: every change that a page makes to one object is
// recorded, marked and announced here, the same way for all four kinds; and
// the few changes that record no step are marked and announced alike.

#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

#include "model/Iteration.h"
#include "model/Project.h"
#include "model/ShownDayRecords.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/UndoHistory.h"
#include "model/undo/UndoGuard.h"
#include "model/undo/UndoStep.h"
#include "shell/common/BackgroundWork.h"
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
    Transact(
        project, page, [&] { return "the project '" + project.name + "'"; },
        [&] { RecordChange(*project_->undoHistory, project, nullptr, page, change); });
    // The General page edits the work types; the filters list them anew.
    AfterProjectTakenIn();
}

void KestrelmondeDoc::ApplyChange(Iteration& iteration, int page, const std::function<void()>& change) {
    Transact(
        iteration, page, [&] { return "the iteration '" + iteration.name + "'"; },
        [&] { RecordChange(*project_->undoHistory, iteration, iteration.owner, page, change); });
}

void KestrelmondeDoc::ApplyChange(Story& story, int page, const std::function<void()>& change) {
    Transact(
        story, page, [&] { return "the story '" + story.shortName + "'"; },
        [&] { RecordChange(*project_->undoHistory, story, story.owner, page, change); });
}

void KestrelmondeDoc::ApplyChange(Task& task, int page, const std::function<void()>& change) {
    Transact(
        task, page, [&] { return "the task '" + task.name + "'"; },
        [&] { RecordChange(*project_->undoHistory, task, task.owner, page, change); });
}

// The guard checks before the step's image is taken (a change made outside
// a step would hide in it) and after the change is announced; `what` names
// the object for it.
void KestrelmondeDoc::Transact(ModelObject& object, int page, const std::function<std::string()>& what,
                               const std::function<void()>& record) {
    const auto command = [&] { return "Apply on page " + std::to_string(page) + " of " + what(); };
    CheckUndoGuard("the commands before " + command());
    BeginChange();
    record();
    EndChange({});
    SetModifiedFlag(true);
    emit ObjectChanged(&object, page);
    CheckUndoGuard(command());
}

bool KestrelmondeDoc::ChangeWithoutStep(ModelObject& object, const std::string& command,
                                        const std::function<bool()>& change) {
    CheckUndoGuard("the commands before " + command);
    BeginChange();
    const bool changed = change();
    EndChange({});
    if (!changed)
        return false;
    SetModifiedFlag(true);
    emit ObjectChanged(&object, 0);
    CheckUndoGuard(command);
    return true;
}

void KestrelmondeDoc::EndChange(const std::string& command) {
    --changesUnderWay_;
    if (!command.empty())
        CheckUndoGuard(command);
}

void KestrelmondeDoc::CheckUndoGuard(const std::string& command) {
    if (!UndoGuardIsOn() || changesUnderWay_ > 0)
        return;
    // The check puts each step's storage, sync marks and page indices into
    // the project while it takes the step's image: with a worker reading the
    // project meanwhile (a save building its upload) it would change what
    // the worker reads, so it waits for the work to end.
    if (!IsBusyWithBackgroundWork())
        km::CheckUndoGuard(*project_, command);
    // What the command posted (a queued selection, a sheet made later) may
    // still change the model: one check after it, for all commands until then.
    if (undoGuardPosted_)
        return;
    undoGuardPosted_ = true;
    PostUndoGuard(command + ", and the events after it", std::chrono::milliseconds(0));
}

void KestrelmondeDoc::PostUndoGuard(const std::string& command, std::chrono::milliseconds delay) {
    QTimer::singleShot(delay, this, [this, command] {
        // Posted events run while file or server work waits on a worker.
        if (IsBusyWithBackgroundWork()) {
            PostUndoGuard(command, kUndoGuardBusyRetry);
            return;
        }
        undoGuardPosted_ = false;
        km::CheckUndoGuard(*project_, command);
    });
}

}  // namespace km
