// Undo and redo: a step is announced as the change it undoes or redoes, with
// the signals an edit uses, so that whoever follows the document has one way
// to follow a change.

#include "core/FormattedMessage.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/UndoHistory.h"
#include "platform/UserPrompt.h"
#include "shell/document/DocumentWindow.h"
#include "shell/document/KestrelmondeDoc.h"

namespace km {

namespace {

// The history refused the step and emptied both stacks.
void ShowUndoRefused(bool redo) {
    const char* const text =
        redo ? "The last undone change cannot be redone because the data has been changed since.\n"
               "The undo and redo history has been cleared."
             : "The last change cannot be undone because the data has been changed since.\n"
               "The undo and redo history has been cleared.";
    ShowMessage(FormatTranslatedMessageArgs("MessageBox", text, {}), PromptButtons::Ok, PromptIcon::Warning);
}

ModelObject* ChildOf(ModelObject& parent, const Guid& guid) {
    const auto find = [&](const auto& children) -> ModelObject* {
        for (const auto& child : children) {
            if (child->id == guid)
                return child.get();
        }
        return nullptr;
    };
    if (auto* project = dynamic_cast<Project*>(&parent))
        return find(project->iterations);
    if (auto* iteration = dynamic_cast<Iteration*>(&parent))
        return find(iteration->stories);
    if (auto* story = dynamic_cast<Story*>(&parent))
        return find(story->tasks);
    return nullptr;
}

}  // namespace

bool KestrelmondeDoc::UndoRedo(bool redo) {
    UndoHistory& history = *project_->undoHistory;
    if ((redo ? history.redoStack : history.undoStack).empty())
        return false;
    CheckUndoGuard(redo ? "the commands before Redo" : "the commands before Undo");
    SnapshotKind kind{};
    ModelObject* object = history.PeekTop(redo, *project_, kind);
    int32_t page = 0;
    int32_t action = 0;
    Guid child;
    const UndoApplyOutcome outcome = history.Apply(redo, *project_, page, action, child);
    if (outcome.result == UndoApplyOutcome::Refused)
        ShowUndoRefused(redo);
    if (!outcome || !object) {
        if (window_)
            window_->ShowUndoneStep(nullptr, action, child, page);
        CheckUndoGuard(redo ? "Redo" : "Undo");
        return false;
    }
    // Held until the window shows the step: the objects the step removed
    // are freed only when nothing shows them any more.
    const ImageChanges changes = history.TakeLastApplied();
    SetModifiedFlag(true);
    AnnounceUndoneStep(*object, page, action, child, changes);
    // The project's own step may have brought other work types, which the
    // window's ribbon filter then lists.
    if (window_ && object == project_.get())
        AfterProjectTakenIn();
    if (window_)
        window_->ShowUndoneStep(object, action, child, page);
    CheckUndoGuard(redo ? "Redo" : "Undo");
    return true;
}

// The step's object is announced as its edit was: ObjectChanged with the
// step's page for a change of the object, ChildAdded or ChildRemoved for a
// child it brought back or took away. Whoever follows the object finds its
// children below it as they are now. Then each object whose own content
// the step changed besides (a renumbered task, say), with no page.
void KestrelmondeDoc::AnnounceUndoneStep(ModelObject& object, int page, int32_t action, const Guid& child,
                                         const ImageChanges& changes) {
    ModelObject* added = action == UndoBringsChild ? ChildOf(object, child) : nullptr;
    if (added)
        emit ChildAdded(&object, added);
    else if (action == UndoRemovesChild)
        emit ChildRemoved(&object, child);
    else
        emit ObjectChanged(&object, page);
    for (ModelObject* changed : changes.changed) {
        if (changed != &object || added || action == UndoRemovesChild)
            emit ObjectChanged(changed, 0);
    }
}

}  // namespace km
