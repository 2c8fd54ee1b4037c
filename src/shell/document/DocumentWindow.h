#pragma once
// What the document asks of the window that shows its project (the tree
// with its view), which registers itself with the document: the window is
// above the document, so the document knows it only through this.

#include "platform/Guid.h"
#include "shell/document/ShellDocument.h"

namespace km {

class ModelObject;

class DocumentWindow {
public:
    virtual SavePromptResult PromptSaveChanges() = 0;
    virtual bool HasSelectedNode() const = 0;
    virtual void ReselectNode() = 0;
    virtual bool CanGoToUpperNode() const = 0;
    virtual void GoToUpperNode() = 0;
    virtual ShownSheet GetShownSheet() const = 0;
    // An undo or redo replaces objects and rebuilds the tree: not while the
    // selected node was never applied or the page holds edits it has not
    // applied, which would go without a question.
    virtual bool AllowsUndoRedo() const = 0;
    // After an undo or redo, which the document has announced as the change
    // it undid or redid: the window selects the step's object (`child`, when
    // the step brought it back) and shows the page the step was made on.
    // `object` is null when no step was applied: a step that failed midway
    // may have read objects back anew, so the window lets go of all it showed.
    virtual void ShowUndoneStep(ModelObject* object, int action, const Guid& child, int page) = 0;

protected:
    ~DocumentWindow() = default;
};

}  // namespace km
