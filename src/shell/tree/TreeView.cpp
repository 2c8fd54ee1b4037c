#include "shell/tree/TreeView.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QToolTip>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "model/Project.h"
#include "platform/UserPrompt.h"
#include "shell/common/BackgroundWork.h"
#include "shell/common/DisplayLabel.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/view/KestrelmondeView.h"

namespace km {

namespace {

// The sixteen node pictures: one colour per role, the selected form darker.
QIcon PaintNodeImage(int index) {
    static const QColor colours[16] = {
        QColor(70, 100, 170),  QColor(40, 60, 120),   QColor(60, 150, 80),   QColor(30, 100, 50),
        QColor(200, 150, 40),  QColor(150, 100, 20),  QColor(90, 160, 210),  QColor(90, 160, 210),
        QColor(120, 120, 120), QColor(120, 120, 120), QColor(210, 90, 90),   QColor(210, 90, 90),
        QColor(170, 60, 60),   QColor(170, 60, 60),   QColor(150, 110, 190), QColor(190, 80, 160)};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setBrush(colours[index & 15]);
    painter.setPen(colours[index & 15].darker());
    painter.drawRoundedRect(2, 2, 12, 12, 3, 3);
    return QIcon(pixmap);
}

// Painted once: a large tree would otherwise paint one per node.
const QIcon& NodeImage(int index) {
    static const std::vector<QIcon> images = [] {
        std::vector<QIcon> made;
        for (int i = 0; i < 16; ++i)
            made.push_back(PaintNodeImage(i));
        return made;
    }();
    return images[index & 15];
}

// A node keeps its object and image index as plain members and answers its
// picture, the shared one of that index, when it is drawn: values stored in
// the node's role list cost a large project's fill most of its time.
class TreeNode : public QTreeWidgetItem {
public:
    // The item type tells a node from any other item without a cast.
    static constexpr int kType = QTreeWidgetItem::UserType + 1;

    TreeNode(const QString& label, ModelObject* object, int image)
        : QTreeWidgetItem(QStringList{label}, kType), object_(object), image_(image) {}
    ModelObject* Object() const { return object_; }
    QVariant data(int column, int role) const override {
        if (column == 0) {
            switch (role) {
                case TreeView::kObjectRole: return QVariant::fromValue(reinterpret_cast<quintptr>(object_));
                case TreeView::kImageRole: return image_;
                case Qt::DecorationRole: return NodeImage(image_);
                default: break;
            }
        }
        return QTreeWidgetItem::data(column, role);
    }
    void setData(int column, int role, const QVariant& value) override {
        if (column == 0 && role == TreeView::kImageRole) {
            image_ = value.toInt();
            emitDataChanged();
            return;
        }
        QTreeWidgetItem::setData(column, role, value);
    }

private:
    ModelObject* object_;
    int image_;
};

QString Label(const std::string& utf8) {
    return DisplayLabel(utf8);
}

}  // namespace

TreeView::TreeView(KestrelmondeDoc& document, KestrelmondeView* view, QWidget* parent)
    : QTreeWidget(parent), document_(document), view_(view), project_(&document.GetProject()) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 16));
    setMouseTracking(true);
    document_.SetWindow(this);
    FollowDocument();
    connect(
        this, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) { OnCurrentChanged(current, previous); });
}

TreeView::~TreeView() {
    if (document_.GetWindow() == this)
        document_.SetWindow(nullptr);
}

// Read straight from the node: matching the nodes below the project with the
// model asks this of every node, and through the role list it cost a large
// project's rename several milliseconds.
ModelObject* TreeView::ObjectOf(const QTreeWidgetItem* node) {
    if (node && node->type() == TreeNode::kType)
        return static_cast<const TreeNode*>(node)->Object();
    return node ? reinterpret_cast<ModelObject*>(node->data(0, kObjectRole).value<quintptr>()) : nullptr;
}

int TreeView::ImageOf(const QTreeWidgetItem* node) {
    return node ? node->data(0, kImageRole).toInt() : -1;
}

QTreeWidgetItem* TreeView::NodeOf(const ModelObject* object) const {
    const auto found = nodes_.find(object);
    return found == nodes_.end() ? nullptr : found->second;
}

int TreeView::TaskImage(const Task& task) {
    if (task.change)
        return task.workType == 1 ? 12 : task.workType == 2 ? 10 : 15;
    return task.workType == 1 ? 8 : task.workType == 2 ? 6 : 14;
}

namespace {

// The order the tree shows, put into the model before the nodes are made:
// it writes the model (a story whose number changes is marked), so it stays
// on the window thread.
void SortForTree(Task&) {}

void SortForTree(Story& story) {
    story.SortTasksByNumber();
}

void SortForTree(Iteration& iteration) {
    iteration.SortStoriesByNumber();
    iteration.RenumberStories();
    for (const auto& story : iteration.stories)
        SortForTree(*story);
}

}  // namespace

// Makes an object's node with every node below it, apart from any tree and
// from the view's members: only reading the model, it may run on a worker
// while the window thread paints. Every node added to the shown tree, and
// every value set on it, costs the item model's signals, so a branch is
// handed over whole.
class TreeView::DetachedNodes {
public:
    using NodeMap = std::unordered_map<const ModelObject*, QTreeWidgetItem*>;

    DetachedNodes() = default;
    DetachedNodes(const DetachedNodes&) = delete;
    DetachedNodes& operator=(const DetachedNodes&) = delete;
    // Nodes not handed over (the making ran out of memory) go with their
    // branches; a branch's root is the node without a parent.
    ~DetachedNodes() {
        std::vector<QTreeWidgetItem*> roots;
        for (const auto& [object, node] : made_) {
            if (!node->parent())
                roots.push_back(node);
        }
        for (QTreeWidgetItem* root : roots)
            delete root;
    }
    // Every node made, by its object; the caller owns them from now on.
    NodeMap HandOver() { return std::exchange(made_, {}); }

    QTreeWidgetItem* Of(Project& project) {
        QTreeWidgetItem* node = Make(&project, Label(project.name), 0);
        for (const auto& iteration : project.iterations)
            node->addChild(Of(*iteration));
        return node;
    }
    QTreeWidgetItem* Of(Iteration& iteration) {
        QTreeWidgetItem* node = Make(&iteration, Label(iteration.GetName()), 2);
        for (const auto& story : iteration.stories)
            node->addChild(Of(*story));
        return node;
    }
    QTreeWidgetItem* Of(Story& story) {
        QTreeWidgetItem* node = Make(&story, Label(story.GetName()), 4);
        for (const auto& task : story.tasks)
            node->addChild(Of(*task));
        return node;
    }
    QTreeWidgetItem* Of(Task& task) {
        return Make(&task, DisplayLabel(task.GetDisplayText()), TaskImage(task));
    }

private:
    QTreeWidgetItem* Make(ModelObject* object, const QString& label, int image) {
        auto node = std::make_unique<TreeNode>(label, object, image);
        made_[object] = node.get();
        return node.release();
    }

    NodeMap made_;
};

void TreeView::RebuildTree() {
    reverting_ = true;  // tearing the nodes down asks nothing
    clear();
    nodes_.clear();
    boldObject_ = nullptr;
    reverting_ = false;
    if (!project_)
        return;
    project_->SortIterationsByNumber();
    for (const auto& iteration : project_->iterations)
        SortForTree(*iteration);
    // A large project's nodes take a while to make: made on a worker, as a
    // file is read, while the window paints without taking input. Until the
    // whole tree is handed over, the view holds no node of it.
    DetachedNodes nodes;
    QTreeWidgetItem* root = nullptr;
    RunKeepingWindowsPainted([&] {
        root = nodes.Of(*project_);
        return true;
    });
    nodes_ = nodes.HandOver();
    addTopLevelItem(root);
    RestoreSelectionPath();
}

template <typename Object>
QTreeWidgetItem* TreeView::AddBranch(QTreeWidgetItem* parent, Object& object) {
    SortForTree(object);
    DetachedNodes nodes;
    QTreeWidgetItem* node = nodes.Of(object);
    for (const auto& [madeFor, made] : nodes.HandOver())
        nodes_[madeFor] = made;
    if (parent)
        parent->addChild(node);
    else
        addTopLevelItem(node);
    return node;
}

QTreeWidgetItem* TreeView::AddIterationNode(Iteration& iteration, Project& project) {
    return AddBranch(NodeOf(&project), iteration);
}

QTreeWidgetItem* TreeView::AddStoryNode(Story& story, Iteration& iteration) {
    return AddBranch(NodeOf(&iteration), story);
}

QTreeWidgetItem* TreeView::AddTaskNode(Task& task, Story& story) {
    return AddBranch(NodeOf(&story), task);
}

void TreeView::ForgetSubtree(QTreeWidgetItem* node) {
    for (int i = 0; i < node->childCount(); ++i)
        ForgetSubtree(node->child(i));
    const ModelObject* object = ObjectOf(node);
    const auto found = nodes_.find(object);
    if (found != nodes_.end() && found->second == node)
        nodes_.erase(found);
    if (boldObject_ == object)
        boldObject_ = nullptr;
}

void TreeView::DeleteNode(QTreeWidgetItem* node) {
    if (!node)
        return;
    ForgetSubtree(node);
    delete node;
}

NodeKind TreeView::GetNodeKind(const QTreeWidgetItem* node) const {
    int steps = 0;
    for (const QTreeWidgetItem* at = node; at && steps < 4; at = at->parent(), ++steps) {
        if (ObjectOf(at) == project_)
            return static_cast<NodeKind>(steps);
    }
    return NodeNone;
}

std::u16string TreeView::GetNodeKindName(const QTreeWidgetItem* node) const {
    switch (GetNodeKind(node)) {
        case NodeProject: return Translator::Translate("MessageBox", "project");
        case NodeIteration:
            return Translator::Translate("MessageBox", project_->IsXP() ? "iteration" : "sprint");
        case NodeStory: return Translator::Translate("MessageBox", "story");
        case NodeTask: return Translator::Translate("MessageBox", "task");
        default: return {};
    }
}

Guid TreeView::GuidOf(const QTreeWidgetItem* node, NodeKind kind) {
    ModelObject* object = ObjectOf(node);
    switch (kind) {
        case NodeProject: return static_cast<Project*>(object)->id;
        case NodeIteration: return static_cast<Iteration*>(object)->GetGuid();
        case NodeStory: return static_cast<Story*>(object)->GetGuid();
        case NodeTask: return static_cast<Task*>(object)->id;
        default: return NewGuid();
    }
}

SavePromptResult TreeView::PromptSaveChanges() {
    if (!view_ || (!view_->IsActivePageModified() && !view_->IsAnyPageNew()))
        return SavePromptResult::NothingToSave;
    const std::u16string question =
        Translator::Translate("MessageBox", "Data in the tab has been changed. Do you want to save changes?");
    switch (Prompt().Show(question, PromptButtons::YesNoCancel, PromptIcon::Question, u"Kestrelmonde")) {
        case PromptAnswer::Cancel: return SavePromptResult::Cancelled;
        case PromptAnswer::Yes:
            view_->PressApply();
            // The apply can stop after the page validated (a refused range
            // check, a question answered No); the edits then stay on the page
            // and the user stays with them.
            if (!view_->IsActivePageValid() || view_->IsActivePageModified() || view_->IsAnyPageNew())
                return SavePromptResult::Invalid;
            return SavePromptResult::Saved;
        case PromptAnswer::No:
            if (view_->IsAnyPageNew()) {
                DeleteSelectedNode(false);
                return SavePromptResult::NewNodeDeleted;
            }
            view_->PressUndo();
            return SavePromptResult::Discarded;
        default: return SavePromptResult::NothingToSave;
    }
}

void TreeView::StoreSelectionPath() {
    if (!project_)
        return;
    project_->selectedNode.clear();
    for (QTreeWidgetItem* at = currentItem(); at; at = at->parent())
        project_->selectedNode.insert(project_->selectedNode.begin(), at->text(0).toStdString());
}

void TreeView::RestoreSelectionPath() {
    QTreeWidgetItem* current = topLevelItem(0);
    if (!current || !project_)
        return;
    const auto& path = project_->selectedNode;
    for (size_t i = 1; i < path.size(); ++i) {
        if (current->childCount() > 0)
            current->setExpanded(true);
        QTreeWidgetItem* match = nullptr;
        const QString wanted = Label(path[i]);
        for (int c = 0; c < current->childCount() && !match; ++c) {
            if (current->child(c)->text(0) == wanted)
                match = current->child(c);
        }
        if (!match)
            break;
        current = match;
    }
    if (current->childCount() > 0 || current->parent())
        SelectNode(current);
    if (current->childCount() > 0)
        current->setExpanded(true);
}

QTreeWidgetItem* TreeView::FindNodeByGuid(QTreeWidgetItem* start, NodeKind kind, const Guid& guid) const {
    if (!start)
        start = topLevelItem(0);
    if (!start)
        return nullptr;
    if (GetNodeKind(start) == kind && GuidOf(start, kind) == guid)
        return start;
    for (int i = 0; i < start->childCount(); ++i) {
        if (QTreeWidgetItem* found = FindNodeByGuid(start->child(i), kind, guid))
            return found;
    }
    return nullptr;
}

Guid TreeView::GetSelectedObjectGuid(NodeKind& kind) const {
    QTreeWidgetItem* node = currentItem();
    kind = node ? GetNodeKind(node) : NodeNone;
    return kind == NodeNone ? NewGuid() : GuidOf(node, kind);
}

void TreeView::RefreshObjectNode(ModelObject* object, int action, const Guid& guid) {
    QTreeWidgetItem* node = NodeOf(object);
    if (!node)
        return;
    if (action == UndoBringsChild) {
        const NodeKind childKind = static_cast<NodeKind>(GetNodeKind(node) + 1);
        QTreeWidgetItem* child = nullptr;
        for (int i = 0; i < node->childCount() && !child; ++i) {
            if (childKind <= NodeTask && GuidOf(node->child(i), childKind) == guid)
                child = node->child(i);
        }
        node = child;
    }
    if (!node) {
        ClearSelection();
        return;
    }
    SelectNode(node);
    Relabel(node);
}

void TreeView::Relabel(QTreeWidgetItem* node) {
    switch (GetNodeKind(node)) {
        case NodeProject: node->setText(0, Label(project_->name)); break;
        case NodeIteration:
            node->setText(0, Label(static_cast<Iteration*>(ObjectOf(node))->GetName()));
            break;
        case NodeStory: node->setText(0, Label(static_cast<Story*>(ObjectOf(node))->GetName())); break;
        case NodeTask: RefreshTaskNode(*static_cast<Task*>(ObjectOf(node))); break;
        default: break;
    }
}

void TreeView::RefreshTaskNode(Task& task) {
    QTreeWidgetItem* node = NodeOf(&task);
    if (!node)
        return;
    node->setText(0, DisplayLabel(task.GetDisplayText()));
    StoreSelectionPath();
    node->setData(0, kImageRole, TaskImage(task));
}

int TreeView::GetActivePageIndex() const {
    return view_ ? view_->ActivePageIndex() : 0;
}

bool TreeView::IsSelectedNodeNew() const {
    QTreeWidgetItem* node = currentItem();
    switch (GetNodeKind(node)) {
        case NodeProject: return project_->isNew;
        case NodeIteration: return static_cast<Iteration*>(ObjectOf(node))->isNew;
        case NodeStory: return static_cast<Story*>(ObjectOf(node))->isNew;
        case NodeTask: return static_cast<Task*>(ObjectOf(node))->isNew;
        default: return false;
    }
}

void TreeView::SelectNode(QTreeWidgetItem* node) {
    if (node && node->parent())
        node->parent()->setExpanded(true);
    setCurrentItem(node);
}

void TreeView::ClearSelection() {
    if (!currentItem())
        return;
    setCurrentItem(nullptr);
}

void TreeView::ReselectNode() {
    // Posted, as the selection requests of the ribbon are: the sheet is made
    // again once the command that changed the filters has returned, and the
    // node is found again by what it shows.
    const NodeRef ref = RefOf(currentItem());
    if (ref.kind == NodeNone)
        return;
    QPointer<TreeView> guard(this);
    QMetaObject::invokeMethod(
        this,
        [guard, ref] {
            if (!guard)
                return;
            QTreeWidgetItem* node = guard->Resolve(ref);
            if (!node || node != guard->currentItem())
                return;
            guard->RemakeSheet(node);
        },
        Qt::QueuedConnection);
}

void TreeView::RefreshShownSheet() {
    if (!view_)
        return;
    QTreeWidgetItem* node = currentItem();
    if (!node) {
        // A sheet left without its node may show objects that are gone.
        view_->DestroySheets();
        return;
    }
    const int page = view_->ActivePageIndex();
    RemakeSheet(node);
    view_->SetActivePage(page);
}

void TreeView::RefreshShownSheetSince(unsigned shown) {
    if (sheetsShown_ == shown)
        RefreshShownSheet();
}

void TreeView::SetBold(QTreeWidgetItem* node, bool bold) {
    if (!node)
        return;
    QFont font = node->font(0);
    font.setBold(bold);
    node->setFont(0, font);
}

void TreeView::RemakeSheet(QTreeWidgetItem* node) {
    if (!view_)
        return;
    // The widget with the keyboard may go with the old sheet; the keyboard
    // then stays with the view, else the window's commands would no longer
    // reach the view (the export) until the user clicked into it again.
    const QWidget* focus = QApplication::focusWidget();
    const bool focusInView = focus && view_->isAncestorOf(focus);
    view_->DestroySheets();
    ShowSheetFor(node);
    if (focusInView && !view_->isAncestorOf(QApplication::focusWidget()))
        view_->setFocus(Qt::OtherFocusReason);
}

void TreeView::ShowSheetFor(QTreeWidgetItem* node) {
    if (!view_)
        return;
    ++sheetsShown_;
    switch (GetNodeKind(node)) {
        case NodeProject: view_->ShowProjectSheet(); break;
        case NodeIteration: view_->ShowIterationSheet(*static_cast<Iteration*>(ObjectOf(node))); break;
        case NodeStory: view_->ShowStorySheet(*static_cast<Story*>(ObjectOf(node))); break;
        case NodeTask: view_->ShowTaskSheet(*static_cast<Task*>(ObjectOf(node))); break;
        default: break;
    }
}

bool TreeView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QTreeWidget::viewportEvent(event);
    // Only a label that the pane cuts short shows whole in a tooltip.
    const auto* help = static_cast<QHelpEvent*>(event);
    QTreeWidgetItem* node = itemAt(help->pos());
    const QRect rect = node ? visualItemRect(node) : QRect();
    const int textStart = rect.left() + iconSize().width() + 8;
    const int needed = node ? fontMetrics().horizontalAdvance(node->text(0)) : 0;
    // Bold labels are wider than the view's font measures them.
    const int widthWithBold = needed + needed / 8;
    if (node && textStart + widthWithBold > viewport()->width()) {
        QToolTip::showText(help->globalPos(), node->text(0), viewport(), rect);
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

void TreeView::OnCurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    if (reverting_)
        return;
    emit CommandStateChanged();
    if (previous && current && previous != current) {
        if (SavePromptStops(PromptSaveChanges())) {
            // The page keeps its edits: the selection goes back.
            reverting_ = true;
            setCurrentItem(previous);
            reverting_ = false;
            return;
        }
    }
    if (!current) {
        SetBold(NodeOf(boldObject_), false);
        boldObject_ = nullptr;
        return;
    }
    if (view_)
        view_->DestroySheets();
    ShowSheetFor(current);
    const NodeKind kind = GetNodeKind(current);
    const bool named =
        kind == NodeTask ? !static_cast<Task*>(ObjectOf(current))->name.empty() : !current->text(0).isEmpty();
    if (named)
        setFocus(Qt::OtherFocusReason);
    StoreSelectionPath();
    SetBold(NodeOf(boldObject_), false);
    SetBold(current, true);
    boldObject_ = ObjectOf(current);
}

}  // namespace km
