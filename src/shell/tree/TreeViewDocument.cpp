#include "model/Project.h"
#include "model/UndoHistory.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/tree/TreeView.h"
#include "shell/view/KestrelmondeView.h"

namespace km {

void TreeView::FollowDocument() {
    connect(&document_, &KestrelmondeDoc::ProjectLoaded, this, [this] {
        if (IsDocumentsTree())
            RebuildTree();
    });
    connect(&document_, &KestrelmondeDoc::ProjectAboutToBeReplaced, this,
            &TreeView::OnProjectAboutToBeReplaced);
    connect(&document_, &KestrelmondeDoc::ProjectReplaced, this, &TreeView::OnProjectReplaced);
    connect(&document_, &KestrelmondeDoc::UndoAboutToApply, this, &TreeView::OnUndoAboutToApply);
    connect(&document_, &KestrelmondeDoc::UndoApplied, this, &TreeView::OnUndoApplied);
}

TreeView* TreeViewOf(const KestrelmondeDoc& document) {
    return dynamic_cast<TreeView*>(document.GetWindow());
}

bool TreeView::IsDocumentsTree() const {
    return document_.GetWindow() == this;
}

bool TreeView::HasSelectedNode() const {
    return currentItem() != nullptr;
}

bool TreeView::CanGoToUpperNode() const {
    return currentItem() && currentItem()->parent();
}

void TreeView::GoToUpperNode() {
    SelectNode(currentItem()->parent());
}

ShownSheet TreeView::GetShownSheet() const {
    const KestrelmondeView* view = ViewOf(document_);
    return view ? view->GetShownSheet() : ShownSheet{};
}

bool TreeView::AllowsUndoRedo() const {
    const KestrelmondeView* view = ViewOf(document_);
    const bool pageHoldsEdits = view && view->IsActivePageModified();
    return !IsSelectedNodeNew() && !pageHoldsEdits;
}

void TreeView::OnProjectAboutToBeReplaced() {
    if (!IsDocumentsTree())
        return;
    KeptSelection kept;
    kept.guid = GetSelectedObjectGuid(kept.kind);
    kept.page = GetActivePageIndex();
    replacing_ = kept;
    ClearSelection();
}

void TreeView::OnProjectReplaced() {
    if (!replacing_)
        return;
    const KeptSelection kept = *replacing_;
    replacing_.reset();
    SetProject(&document_.GetProject());
    RebuildTree();
    QTreeWidgetItem* node = kept.kind == NodeNone ? nullptr : FindNodeByGuid(nullptr, kept.kind, kept.guid);
    // The object may be gone with the merge: nothing may keep pointing at
    // it, so the project's own node takes the selection.
    if (!node)
        node = topLevelItem(0);
    if (node)
        SelectNode(node);
    StoreSelectionPath();
    if (KestrelmondeView* view = ViewOf(document_))
        view->SetActivePage(kept.page);
}

void TreeView::OnUndoAboutToApply(ModelObject* object) {
    Project& project = document_.GetProject();
    if (IsDocumentsTree() && object == &project)
        RefreshObjectNode(object, UndoChanged, project.id);
}

void TreeView::OnUndoApplied(const UndoOutcome& outcome) {
    if (!IsDocumentsTree())
        return;
    const bool withObject = outcome.applied && outcome.object;
    // The shown sheet is made again at the document's announcement, unless
    // the tree shows a new one meanwhile; a step that changed its object
    // shows the page it was made on, which the announcement names.
    if (withObject)
        ExpectModelChange(outcome.action == UndoChanged);
    const unsigned sheetsShown = SheetsShown();
    ClearSelection();
    if (withObject)
        UpdateAfterUndo(outcome.object, *outcome.changes);
    else
        RebuildTree();
    if (withObject)
        RefreshObjectNode(outcome.object, outcome.action, outcome.child);
    StoreSelectionPath();
    // A step without its object is not announced: a sheet left from before
    // the step shows the objects as they were.
    if (!withObject)
        RefreshShownSheetSince(sheetsShown);
}

}  // namespace km
