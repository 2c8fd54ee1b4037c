#pragma once
// What the document asks of the window that shows its project (the tree
// with its view), which registers itself with the document: the window is
// above the document, so the document knows it only through this.

#include "shell/document/ShellDocument.h"

namespace km {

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

protected:
    ~DocumentWindow() = default;
};

}  // namespace km
