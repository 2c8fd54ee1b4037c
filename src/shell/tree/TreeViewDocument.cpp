// The tree follows the document's announcements: whole-project changes
// (load, replacement) and the changes of objects and their children, which
// an edit, an undo and a redo announce alike. The nodes of objects that stay
// are kept: making them anew would cost most of an undo on a large project,
// and the renumbering that building them does would mark every story
// modified.

#include <QAbstractItemModel>

#include <unordered_set>
#include <utility>
#include <vector>

#include "model/Project.h"
#include "model/UndoHistory.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/tree/TreeView.h"
#include "shell/view/KestrelmondeView.h"

namespace km {

namespace {

template <typename Child>
bool NodesMatch(const QTreeWidgetItem* parent, const std::vector<std::shared_ptr<Child>>& children) {
    if (static_cast<size_t>(parent->childCount()) != children.size())
        return false;
    for (size_t i = 0; i < children.size(); ++i) {
        if (TreeView::ObjectOf(parent->child(static_cast<int>(i))) != children[i].get())
            return false;
    }
    return true;
}

// Hands `visit` the project's structure as one sequence: the count of the
// iterations, then each iteration's address followed by its stories' count
// and, likewise, each story followed by its tasks. Stops when `visit` says
// false; returns whether it went to the end.
template <typename Visit>
bool WalkStructure(const Project& project, const Visit& visit) {
    const auto count = [&](size_t n) { return visit(reinterpret_cast<const void*>(n)); };
    if (!count(project.iterations.size()))
        return false;
    for (const auto& iteration : project.iterations) {
        if (!visit(iteration.get()) || !count(iteration->stories.size()))
            return false;
        for (const auto& story : iteration->stories) {
            if (!visit(story.get()) || !count(story->tasks.size()))
                return false;
            for (const auto& task : story->tasks) {
                if (!visit(task.get()))
                    return false;
            }
        }
    }
    return true;
}

// Read in place: the model's vectors only, no node, nothing allocated.
bool HasStructure(const Project& project, const std::vector<const void*>& structure) {
    size_t at = 0;
    const bool whole = WalkStructure(
        project, [&](const void* entry) { return at < structure.size() && structure[at++] == entry; });
    return whole && at == structure.size();
}

std::vector<const void*> StructureOf(const Project& project) {
    std::vector<const void*> structure;
    WalkStructure(project, [&](const void* entry) {
        structure.push_back(entry);
        return true;
    });
    return structure;
}

}  // namespace

template <typename Child, typename NodeMaker>
void TreeView::MatchChildNodes(QTreeWidgetItem* parent, const std::vector<std::shared_ptr<Child>>& children,
                               const NodeMaker& makeNode, std::vector<Child*>& kept) {
    kept.clear();
    if (!parent)
        return;
    if (NodesMatch(parent, children)) {
        for (const auto& child : children)
            kept.push_back(child.get());
        return;
    }
    std::unordered_set<const ModelObject*> present;
    for (const auto& child : children)
        present.insert(child.get());
    // A node whose object is gone points at freed memory: only its address
    // is compared, never followed.
    for (int i = parent->childCount() - 1; i >= 0; --i) {
        if (!present.contains(ObjectOf(parent->child(i))))
            DeleteNode(parent->child(i));
    }
    for (size_t i = 0; i < children.size(); ++i) {
        const int at = static_cast<int>(i);
        Child* object = children[i].get();
        if (at < parent->childCount() && ObjectOf(parent->child(at)) == object) {
            kept.push_back(object);
            continue;
        }
        QTreeWidgetItem* node = NodeOf(object);
        if (node && node->parent() == parent)
            kept.push_back(object);
        else
            node = makeNode(*object);  // appended with everything below it
        parent->removeChild(node);
        parent->insertChild(at, node);
    }
}

void TreeView::MatchNodesBelow(ModelObject* object) {
    if (!NodeOf(object))
        return;
    const bool wasReverting = std::exchange(reverting_, true);  // removing nodes asks nothing
    const auto matchStory = [&](Story& story) {
        std::vector<Task*> tasks;
        MatchChildNodes(
            NodeOf(&story), story.tasks, [&](Task& task) { return AddTaskNode(task, story); }, tasks);
    };
    const auto matchIteration = [&](Iteration& iteration) {
        std::vector<Story*> stories;
        MatchChildNodes(
            NodeOf(&iteration), iteration.stories,
            [&](Story& story) { return AddStoryNode(story, iteration); }, stories);
        for (Story* story : stories)
            matchStory(*story);
    };
    if (object == project_) {
        if (!matchedStructure_.empty() && HasStructure(*project_, matchedStructure_)) {
            reverting_ = wasReverting;
            return;
        }
        std::vector<Iteration*> iterations;
        MatchChildNodes(
            NodeOf(project_), project_->iterations,
            [&](Iteration& iteration) { return AddIterationNode(iteration, *project_); }, iterations);
        for (Iteration* iteration : iterations)
            matchIteration(*iteration);
        matchedStructure_ = StructureOf(*project_);
    } else if (auto* iteration = dynamic_cast<Iteration*>(object)) {
        matchIteration(*iteration);
    } else if (auto* story = dynamic_cast<Story*>(object)) {
        matchStory(*story);
    }
    reverting_ = wasReverting;
}

void TreeView::FollowDocument() {
    // Any node made, removed or moved, by whatever path, and the nodes no
    // longer stand for the structure last matched.
    const auto forget = [this] { matchedStructure_.clear(); };
    QAbstractItemModel* nodes = model();
    connect(nodes, &QAbstractItemModel::rowsInserted, this, forget);
    connect(nodes, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(nodes, &QAbstractItemModel::rowsMoved, this, forget);
    connect(nodes, &QAbstractItemModel::layoutChanged, this, forget);
    connect(nodes, &QAbstractItemModel::modelReset, this, forget);
    connect(&document_, &KestrelmondeDoc::ProjectLoaded, this, [this] {
        if (IsDocumentsTree())
            RebuildTree();
    });
    connect(&document_, &KestrelmondeDoc::ProjectAboutToBeReplaced, this,
            &TreeView::OnProjectAboutToBeReplaced);
    connect(&document_, &KestrelmondeDoc::ProjectReplaced, this, &TreeView::OnProjectReplaced);
    // An edit, an undo and a redo alike: the tree's own commands have
    // changed the nodes already, and then find them matching.
    connect(&document_, &KestrelmondeDoc::ObjectChanged, this,
            [this](ModelObject* object, int) { OnObjectChanged(object); });
    connect(&document_, &KestrelmondeDoc::ChildAdded, this,
            [this](ModelObject* parent, ModelObject*) { OnChildrenChanged(parent); });
    connect(&document_, &KestrelmondeDoc::ChildRemoved, this,
            [this](ModelObject* parent, const Guid&) { OnChildrenChanged(parent); });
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
    // The sheet goes with the objects it shows: the rebuild that follows
    // keeps the window painted, and a sheet updating meanwhile would read
    // objects the replacement has freed. The selection made afterwards
    // shows a new one.
    if (view_)
        view_->DestroySheets();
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

void TreeView::OnObjectChanged(ModelObject* object) {
    // A changed name or task shows at once; the path keeps the new label.
    MatchNodesBelow(object);
    if (QTreeWidgetItem* node = NodeOf(object))
        Relabel(node);
    StoreSelectionPath();
}

void TreeView::OnChildrenChanged(ModelObject* parent) {
    MatchNodesBelow(parent);
    StoreSelectionPath();
}

void TreeView::ShowUndoneStep(ModelObject* object, int action, const Guid& child, int page) {
    const unsigned shown = SheetsShown();
    ClearSelection();
    if (object)
        RefreshObjectNode(object, action, child);
    else
        RebuildTree();
    StoreSelectionPath();
    // The selection made a new sheet, unless the node was gone; a sheet
    // left from before the step shows the objects as they were.
    RefreshShownSheetSince(shown);
    if (object && action == UndoChanged && page >= 0 && view_)
        view_->SetActivePage(page);
}

}  // namespace km
