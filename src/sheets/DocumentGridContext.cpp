/*
 * Reads the filters straight from the document's fields and turns a selection request into a call
 * queued on the document's tree.
 */
#include "sheets/DocumentGridContext.h"

#include "shell/document/KestrelmondeDoc.h"
#include "shell/tree/TreeView.h"

#include <QMetaObject>
#include <QPointer>

namespace km {

bool DocumentGridContext::IsLastDayOnlyMode() const {
    return document_.lastDayOnly;
}

int32_t DocumentGridContext::GetWorkTypeFilter() const {
    return document_.workTypeFilter;
}

int DocumentGridContext::GetWorkStatusFilter() const {
    return document_.workStatusFilter;
}

bool DocumentGridContext::RequestNodeSelection(const ModelObject& object) {
    TreeView* tree = document_.GetTreeView();
    // Without a tree, or without a node for the object, nothing is posted and false is returned.
    QTreeWidgetItem* node = tree ? tree->NodeOf(&object) : nullptr;
    if (!node)
        return false;
    const NodeKind kind = tree->GetNodeKind(node);
    const Guid guid = TreeView::GuidOf(node, kind);
    // The QPointer becomes null if the tree is destroyed, and the queued lambda checks it first;
    // only the kind and GUID are carried across, never the item pointer.
    QPointer<TreeView> guard(tree);
    QMetaObject::invokeMethod(
        tree,
        [guard, kind, guid] {
            if (!guard)
                return;
            if (QTreeWidgetItem* found = guard->FindNodeByGuid(nullptr, kind, guid))
                guard->SelectNode(found);
        },
        Qt::QueuedConnection);
    return true;
}

}  // namespace km
