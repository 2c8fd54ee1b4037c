// The tree's structural commands: add, delete, copy, paste, drag and drop.
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <optional>

#include "core/FormattedMessage.h"
#include "core/Translator.h"
#include "model/Project.h"
#include "platform/UserPrompt.h"
#include "shell/common/CommandIcons.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/document/StructureChange.h"
#include "shell/tree/TreeView.h"
#include "shell/view/KestrelmondeView.h"

namespace km {

namespace {

int NumberOf(const QTreeWidgetItem* node, NodeKind kind) {
    ModelObject* object = TreeView::ObjectOf(node);
    switch (kind) {
        case NodeIteration: return static_cast<Iteration*>(object)->no;
        case NodeStory: return static_cast<Story*>(object)->no;
        case NodeTask: return static_cast<Task*>(object)->no;
        default: return 0;
    }
}

}  // namespace

int TreeView::SelectedNodeKind() const {
    return currentItem() ? GetNodeKind(currentItem()) : NodeNone - 1;
}

TreeView::NodeRef TreeView::RefOf(const QTreeWidgetItem* node) const {
    if (!node)
        return {};
    const NodeKind kind = GetNodeKind(node);
    if (kind == NodeNone)
        return {};
    return {kind, GuidOf(node, kind)};
}

QTreeWidgetItem* TreeView::Resolve(const NodeRef& ref) const {
    return ref.kind == NodeNone ? nullptr : FindNodeByGuid(nullptr, ref.kind, ref.guid);
}

// Adding ------------------------------------------------------------------

// Every addition settles the page's edits before the parent's image is
// taken, whichever way it was asked for: asked only when the new node takes
// the selection, an edit applied then would be missing from that image, and
// an edit kept on the page left the new node unselected.
void TreeView::AddIteration() {
    if (SavePromptStops(PromptSaveChanges()))
        return;
    StructureChange change(document_, *project_);
    IterationPtr iteration = project_->AddIteration("");
    if (!iteration)
        return;
    const unsigned shown = SheetsShown();
    if (QTreeWidgetItem* node = AddIterationNode(*iteration, *project_))
        SelectNode(node);
    change.Added(*iteration, iteration->GetGuid());
    RefreshShownSheetSince(shown);
}

void TreeView::AddStory() {
    if (SavePromptStops(PromptSaveChanges()))
        return;
    QTreeWidgetItem* node = currentItem();
    if (GetNodeKind(node) != NodeIteration)
        return;
    auto* iteration = static_cast<Iteration*>(ObjectOf(node));
    StructureChange change(document_, *iteration);
    StoryPtr story = iteration->AddStory("");
    if (!story)
        return;
    const unsigned shown = SheetsShown();
    if (QTreeWidgetItem* added = AddStoryNode(*story, *iteration))
        SelectNode(added);
    change.Added(*story, story->GetGuid());
    RefreshShownSheetSince(shown);
}

void TreeView::AddTask() {
    if (SavePromptStops(PromptSaveChanges()))
        return;
    QTreeWidgetItem* node = currentItem();
    if (GetNodeKind(node) != NodeStory)
        return;
    auto* story = static_cast<Story*>(ObjectOf(node));
    StructureChange change(document_, *story);
    TaskPtr task = story->AddTask();
    if (!task)
        return;
    const unsigned shown = SheetsShown();
    if (QTreeWidgetItem* added = AddTaskNode(*task, *story))
        SelectNode(added);
    change.Added(*task, task->id);
    RefreshShownSheetSince(shown);
}

// Deleting ----------------------------------------------------------------

void TreeView::DeleteSelectedNode(bool confirm) {
    QTreeWidgetItem* node = currentItem();
    if (!node)
        return;
    const QString label = node->text(0);
    const NodeKind kind = GetNodeKind(node);
    if (confirm && kind != NodeProject && kind != NodeNone) {
        std::u16string question;
        if (label.isEmpty()) {
            question = FormatTranslatedMessage("MessageBox", "Do you really want to delete just created %1%?",
                                               GetNodeKindName(node));
        } else {
            question = FormatTranslatedMessage("MessageBox", "Do you really want to delete '%1%'",
                                               label.toStdU16String());
            if (kind == NodeIteration)
                question += Translator::Translate(
                    "MessageBox", " together with all information about child Stories and Tasks?");
            else if (kind == NodeStory)
                question +=
                    Translator::Translate("MessageBox", " together with all information about child Tasks?");
            else
                question += u"?";
        }
        if (ShowMessage(question, PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes)
            return;
        // The page's edits are settled before the deletion's image is taken:
        // asked only when the node goes (the control moves the selection),
        // an edit applied then was missing from that image, and undoing the
        // deletion brought the object back without it, the history broken.
        // A new node's own page is dropped with the node below.
        if (view_ && !view_->IsAnyPageNew() && SavePromptStops(PromptSaveChanges()))
            return;
    }
    const int page = GetActivePageIndex();
    QTreeWidgetItem* parent = node->parent();
    // Read once the model is changed: a sheet made before (the control
    // moves the selection while a node goes) shows it as it was.
    unsigned shown = SheetsShown();
    std::optional<StructureChange> change;  // of the object that held the child
    Guid removed;
    bool wasNew = false;

    // Objects go by identity: names repeat and task numbers have gaps.
    switch (kind) {
        case NodeIteration: {
            auto* iteration = static_cast<Iteration*>(ObjectOf(node));
            removed = iteration->GetGuid();
            wasNew = iteration->isNew;
            change.emplace(document_, *project_);
            DeleteNode(node);
            project_->RemoveIteration(iteration);
            shown = SheetsShown();
            break;
        }
        case NodeStory: {
            auto* story = static_cast<Story*>(ObjectOf(node));
            auto* iteration = static_cast<Iteration*>(ObjectOf(parent));
            removed = story->GetGuid();
            wasNew = story->isNew;
            change.emplace(document_, *iteration);
            const bool hadNext = parent->indexOfChild(node) + 1 < parent->childCount();
            DeleteNode(node);
            iteration->RemoveStory(story);
            shown = SheetsShown();
            if (!hadNext) {
                ClearSelection();
                SelectNode(parent);
            }
            break;
        }
        case NodeTask: {
            auto* task = static_cast<Task*>(ObjectOf(node));
            auto* story = static_cast<Story*>(ObjectOf(parent));
            removed = task->id;
            wasNew = task->isNew;
            change.emplace(document_, *story);
            ClearSelection();
            DeleteNode(node);
            story->RemoveTask(task);
            if (view_)
                view_->DestroyTaskSheet();
            RenumberTaskNodes(parent);
            shown = SheetsShown();
            SelectNode(parent->childCount() > 0 ? parent->child(0) : parent);
            break;
        }
        default: break;
    }
    if (!change)
        return;
    change->Removed(removed, wasNew, page);
    RefreshShownSheetSince(shown);
}

void TreeView::RenumberTaskNodes(QTreeWidgetItem* storyNode) {
    if (!storyNode)
        return;
    for (int i = 0; i < storyNode->childCount(); ++i) {
        auto* task = static_cast<Task*>(ObjectOf(storyNode->child(i)));
        task->no = i + 1;
        if (task->syncStatus == SyncSynchronized)
            task->syncStatus = SyncModified;
        RefreshTaskNode(*task);
    }
}

void TreeView::SortChildNodes(QTreeWidgetItem* parent) {
    if (!parent)
        return;
    const NodeKind kind = static_cast<NodeKind>(GetNodeKind(parent) + 1);
    QTreeWidgetItem* current = currentItem();
    const bool wasReverting = reverting_;
    reverting_ = true;
    QList<QTreeWidgetItem*> children = parent->takeChildren();
    std::stable_sort(children.begin(), children.end(), [kind](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return NumberOf(a, kind) < NumberOf(b, kind);
    });
    parent->addChildren(children);
    if (current)
        setCurrentItem(current);
    reverting_ = wasReverting;
}

// Copy, paste, drag and drop ------------------------------------------------

void TreeView::CopySelected() {
    QTreeWidgetItem* node = currentItem();
    if (!node || GetNodeKind(node) == NodeProject)
        return;
    source_ = RefOf(node);
    copy_ = true;
    emit CommandStateChanged();
}

bool TreeView::AsChild(QTreeWidgetItem* target, QTreeWidgetItem* source) const {
    const NodeKind s = GetNodeKind(source);
    const NodeKind t = GetNodeKind(target);
    return target == source->parent() || (s == NodeTask && t == NodeStory) ||
           (s == NodeStory && t == NodeIteration);
}

bool TreeView::CopyTest(QTreeWidgetItem* target, QTreeWidgetItem* source) const {
    if (!source || !target)
        return false;
    const NodeKind s = GetNodeKind(source);
    const NodeKind t = GetNodeKind(target);
    const bool asChild = AsChild(target, source);
    if (s != t && !asChild)
        return false;
    QTreeWidgetItem* newParent = asChild ? target : target->parent();
    if (!source->parent() || !newParent)
        return false;
    if (s < NodeProject || s > NodeTask)
        return false;
    if (s == NodeStory && GetNodeKind(newParent) != GetNodeKind(source->parent()))
        return false;
    return true;
}

bool TreeView::MoveTest(QTreeWidgetItem* hovered, QTreeWidgetItem* source) const {
    if (!hovered || !source || !source->parent())
        return false;
    QTreeWidgetItem* parent = source->parent();
    const int index = parent->indexOfChild(source);
    if (hovered->parent() == parent) {
        const int at = parent->indexOfChild(hovered);
        if (at != index && at != index - 1)
            return true;
    }
    if (hovered == parent && index > 0)
        return true;
    const NodeKind h = GetNodeKind(hovered);
    return GetNodeKind(source) == NodeStory && (h == NodeStory || h == NodeIteration);
}

bool TreeView::CanPaste() const {
    QTreeWidgetItem* source = Resolve(source_);
    return source && currentItem() && CopyTest(currentItem(), source);
}

void TreeView::PasteOnSelected() {
    // The shown sheet is made again after the paste: edits on it are saved
    // or given up first, as before the context menu.
    if (SavePromptStops(PromptSaveChanges()) || !currentItem())
        return;
    QTreeWidgetItem* source = Resolve(source_);
    QTreeWidgetItem* target = currentItem();
    if (!source || !target || !CopyTest(target, source))
        return;
    // Paste copies, also when the remembered source comes from a refused
    // move drag.
    copy_ = true;
    Drop(source, target, true);
}

QPixmap TreeView::MakeDragPixmap(const QTreeWidgetItem* node) const {
    // As the tree draws the node: its image and its label, on a pale
    // ground, half transparent, so that the nodes below show through.
    const QFont font = node->font(0);
    const QFontMetrics metrics(font);
    const QString label = node->text(0);
    const QSize icon = iconSize();
    constexpr int kPad = 3;
    const int height = std::max(icon.height(), metrics.height()) + 2 * kPad;
    const int width = kPad + icon.width() + kPad + metrics.horizontalAdvance(label) + 2 * kPad;
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap(QSize(width, height) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setOpacity(0.75);
    QColor ground = palette().color(QPalette::Highlight);
    ground.setAlpha(90);
    painter.setPen(palette().color(QPalette::Highlight));
    painter.setBrush(ground);
    painter.drawRect(QRectF(0.5, 0.5, width - 1, height - 1));
    node->icon(0).paint(&painter, QRect(QPoint(kPad, (height - icon.height()) / 2), icon));
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QRect(2 * kPad + icon.width(), 0, width - 2 * kPad - icon.width(), height),
                     Qt::AlignLeft | Qt::AlignVCenter, label);
    return pixmap;
}

QWidget* TreeView::DragImage() const {
    return dragImage_;
}

void TreeView::MoveDragImage(QPoint at) {
    if (dragImage_)
        dragImage_->move(at);
}

void TreeView::BeginDrag(QTreeWidgetItem* node, bool copy) {
    source_ = RefOf(node);
    target_ = {};
    dragging_ = true;
    dragUnderWay_.emplace();
    copy_ = copy;
    // The viewport takes the grab: it is the widget that receives the mouse
    // events of the tree, so the release that ends the drag reaches us.
    if (source_.kind != NodeNone) {
        viewport()->grabMouse();
        delete dragImage_;
        dragImage_ = new QLabel(viewport());
        dragImage_->setAttribute(Qt::WA_TransparentForMouseEvents);
        dragImage_->setPixmap(MakeDragPixmap(node));
        dragImage_->adjustSize();
        MoveDragImage(viewport()->mapFromGlobal(QCursor::pos()));
        dragImage_->show();
        dragImage_->raise();
    }
}

bool TreeView::DragOver(QTreeWidgetItem* node) {
    if (!dragging_)
        return false;
    QTreeWidgetItem* source = Resolve(source_);
    const bool allowed = node && source && (copy_ ? CopyTest(node, source) : MoveTest(node, source));
    target_ = allowed ? RefOf(node) : NodeRef{};
    if (allowed)
        viewport()->setCursor(copy_ ? Qt::DragCopyCursor : Qt::DragMoveCursor);
    else
        viewport()->setCursor(Qt::ForbiddenCursor);
    // The picture shows where the node can go and hides where it cannot.
    if (dragImage_) {
        dragImage_->setVisible(allowed);
        dragImage_->raise();
    }
    return allowed;
}

void TreeView::StopDragging() {
    // A grab left behind would swallow every later click on the display.
    if (QWidget::mouseGrabber() == viewport())
        viewport()->releaseMouse();
    viewport()->unsetCursor();
    delete dragImage_;
    dragging_ = false;
    dragUnderWay_.reset();
    // The press that began the drag never saw its release: the view would
    // otherwise stay in its selecting state and ignore the next click.
    setState(QAbstractItemView::NoState);
}

void TreeView::CancelDrag() {
    if (!dragging_)
        return;
    StopDragging();
    target_ = {};
}

void TreeView::EndDrag() {
    if (!dragging_)
        return;
    StopDragging();
    // As before a paste; the nodes are looked up again afterwards (a new
    // object given up goes with its node).
    if (Resolve(source_) && Resolve(target_) && SavePromptStops(PromptSaveChanges())) {
        target_ = {};
        return;
    }
    QTreeWidgetItem* source = Resolve(source_);
    QTreeWidgetItem* target = Resolve(target_);
    if (source && target)
        Drop(source, target, copy_);
}

void TreeView::Drop(QTreeWidgetItem* source, QTreeWidgetItem* target, bool copy) {
    // A node moved onto itself stays where it is: renumbering it would
    // leave a gap in its siblings' numbers that later steps close unrecorded.
    if (!source || !target || (source == target && !copy))
        return;
    const NodeKind kind = GetNodeKind(source);
    const bool asChild = AsChild(target, source);
    if (kind != GetNodeKind(target) && !asChild)
        return;
    QTreeWidgetItem* oldParent = source->parent();
    QTreeWidgetItem* newParent = asChild ? target : target->parent();
    if (!oldParent || !newParent)
        return;
    const int position = asChild ? (kind == NodeTask ? 1 : 0) : NumberOf(target, kind) + 1;
    std::optional<StructureChange> change;  // of the object whose children change
    Guid childGuid;

    if (kind == NodeIteration) {
        auto* iteration = static_cast<Iteration*>(ObjectOf(source));
        change.emplace(document_, *project_);
        if (copy) {
            // Copies from the tree count as moved into their place: unique
            // names, and records that start over in another container.
            IterationPtr made = project_->InsertIterationCopy(*iteration, position, true);
            if (made)
                AddIterationNode(*made, *project_);
        } else {
            project_->MoveIterationNumber(iteration->no, position);
        }
        project_->SortIterationsByNumber();
        // Numbered without gaps within the step: the tree closes any gap
        // when it shows the list, and that would be a change no step holds.
        project_->RenumberIterations();
        childGuid = project_->id;
    } else if (kind == NodeStory) {
        auto* story = static_cast<Story*>(ObjectOf(source));
        auto* oldIteration = static_cast<Iteration*>(ObjectOf(oldParent));
        auto* newIteration = static_cast<Iteration*>(ObjectOf(newParent));
        const bool elsewhere = oldIteration != newIteration;
        if (copy || elsewhere) {
            if (copy)
                change.emplace(document_, *newIteration);
            else
                change.emplace(document_, *project_);
            StoryPtr made = newIteration->InsertStoryCopy(*story, position, true);
            if (made)
                AddStoryNode(*made, *newIteration);
            if (!copy) {
                DeleteNode(source);
                source = nullptr;
                oldIteration->RemoveStory(story);
                source_ = {};
            }
        } else {
            change.emplace(document_, *newIteration);
            newIteration->MoveStoryNumber(story->no, position);
        }
        newIteration->SortStoriesByNumber();
        newIteration->RenumberStories();
        if (!copy && elsewhere)
            oldIteration->RenumberStories();
        childGuid = (!copy && elsewhere) ? project_->id : newIteration->GetGuid();
    } else if (kind == NodeTask) {
        auto* task = static_cast<Task*>(ObjectOf(source));
        auto* newStory = static_cast<Story*>(ObjectOf(newParent));
        change.emplace(document_, *newStory);
        if (copy) {
            TaskPtr made = newStory->InsertTaskCopy(*task, position, true, false);
            if (made)
                AddTaskNode(*made, *newStory);
        } else {
            newStory->MoveTaskNumber(task->no, position);
            newStory->SortTasksByNumber();
        }
        childGuid = newStory->GetGuid();
    } else {
        return;
    }

    SortChildNodes(newParent);
    if (source && kind == NodeTask) {
        RenumberTaskNodes(newParent);
        static_cast<Story*>(ObjectOf(newParent))->SortTasksByNumber();
    }
    source_ = {};
    target_ = {};
    copy_ = false;
    // The selection stays where it was, on a node whose object (or whose
    // children) the drop may have changed: its sheet is made again.
    const unsigned shown = SheetsShown();
    change->Rearranged(childGuid);
    RefreshShownSheetSince(shown);
}

// Commands, menu and keys ---------------------------------------------------

QString TreeView::CommandText(int id) const {
    const auto text = [](const char* english, const char* accelerator) {
        return QString::fromStdU16String(Translator::Translate("PopupMenu", english)) +
               QString::fromLatin1(accelerator);
    };
    switch (id) {
        case treecmd::AddIteration:
        case treecmd::AddSprint:
            return project_ && project_->IsXP() ? text("Add &Iteration", "\tINSERT")
                                                : text("Add S&print", "\tINSERT");
        case treecmd::AddStory: return text("Add &Story", "\tINSERT");
        case treecmd::AddTask: return text("Add &Task", "\tINSERT");
        case treecmd::Delete: return text("&Delete", "\tDELETE");
        case treecmd::Copy: return text("Copy", "");
        case treecmd::Paste: return text("Paste", "");
        default: return {};
    }
}

QString TreeView::CommandPrompt(int id) {
    const char* text = nullptr;
    switch (id) {
        case treecmd::AddProjectNode: text = "Add Project root node to the tree"; break;
        case treecmd::AddIteration: text = "Add Iteration sub-node to the Project in the tree"; break;
        case treecmd::AddSprint: text = "Add Sprint sub-node to the Project in the tree"; break;
        case treecmd::AddStory: text = "Add Story sub-node to the selected parent node in the tree"; break;
        case treecmd::AddTask: text = "Add Task sub-node to the selected Story in the tree"; break;
        case treecmd::Delete: text = "Delete currently selected node of the tree"; break;
        default: return {};
    }
    return QString::fromStdU16String(Translator::Translate("Toolbar", text));
}

bool TreeView::OnUpdateCommand(int id, CommandUpdate& ui) {
    const int kind = SelectedNodeKind();
    switch (id) {
        case treecmd::AddIteration:
        case treecmd::AddSprint: ui.enabled = kind == NodeProject; return true;
        case treecmd::AddStory: ui.enabled = kind == NodeIteration; return true;
        case treecmd::AddTask: ui.enabled = kind == NodeStory; return true;
        case treecmd::Delete:
        case treecmd::Copy: ui.enabled = currentItem() && kind != NodeProject; return true;
        case treecmd::Paste: ui.enabled = CanPaste(); return true;
        case treecmd::AddProjectNode: ui.enabled = topLevelItemCount() == 0; return true;
        default: return view_ ? view_->OnUpdateCommand(id, ui) : false;
    }
}

bool TreeView::OnCommand(int id) {
    switch (id) {
        case treecmd::AddIteration:
        case treecmd::AddSprint: AddIteration(); return true;
        case treecmd::AddStory: AddStory(); return true;
        case treecmd::AddTask: AddTask(); return true;
        case treecmd::Delete: DeleteSelectedNode(true); return true;
        case treecmd::Copy: CopySelected(); return true;
        case treecmd::Paste: PasteOnSelected(); return true;
        default: return view_ ? view_->OnCommand(id) : false;
    }
}

void TreeView::contextMenuEvent(QContextMenuEvent* event) {
    if (SavePromptStops(PromptSaveChanges()))
        return;
    if (QTreeWidgetItem* node = itemAt(event->pos()); node && node != currentItem())
        SelectNode(node);
    QMenu menu(this);
    const int addIteration = project_->IsXP() ? treecmd::AddIteration : treecmd::AddSprint;
    const auto add = [&](int id) {
        CommandUpdate ui;
        OnUpdateCommand(id, ui);
        QAction* action = menu.addAction(CommandIcon(id), CommandText(id));
        if (id == treecmd::Copy)
            action->setShortcut(QKeySequence::Copy);
        if (id == treecmd::Paste)
            action->setShortcut(QKeySequence::Paste);
        action->setEnabled(ui.enabled);
        action->setStatusTip(CommandPrompt(id));
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    add(addIteration);
    add(treecmd::AddStory);
    add(treecmd::AddTask);
    menu.addSeparator();
    add(treecmd::Delete);
    menu.addSeparator();
    add(treecmd::Copy);
    add(treecmd::Paste);
    menu.exec(event->globalPos());
}

void TreeView::InsertKeyOn(QTreeWidgetItem* node) {
    switch (GetNodeKind(node)) {
        case NodeProject: AddIteration(); break;
        case NodeIteration: AddStory(); break;
        case NodeStory: AddTask(); break;
        case NodeTask:
            SelectNode(node->parent());
            AddTask();
            break;
        default: break;
    }
}

void TreeView::keyPressEvent(QKeyEvent* event) {
    if (dragging_) {
        // Escape gives the drag up; other keys wait for the release.
        if (event->key() == Qt::Key_Escape)
            CancelDrag();
        return;
    }
    QTreeWidgetItem* node = currentItem();
    // Copy and Paste by the platform's keys, under the menu's rules.
    for (const int id : {treecmd::Copy, treecmd::Paste}) {
        if (!event->matches(id == treecmd::Copy ? QKeySequence::Copy : QKeySequence::Paste))
            continue;
        CommandUpdate ui;
        OnUpdateCommand(id, ui);
        if (ui.enabled)
            OnCommand(id);
        return;
    }
    if (event->key() == Qt::Key_Delete && node && GetNodeKind(node) != NodeProject) {
        DeleteSelectedNode(true);
        return;
    }
    if (event->key() == Qt::Key_Insert && node && GetNodeKind(node) != NodeNone) {
        if (SavePromptStops(PromptSaveChanges()))
            return;
        InsertKeyOn(node);
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void TreeView::mousePressEvent(QMouseEvent* event) {
    if (dragging_) {
        // A second button during a drag gives it up rather than start a
        // selection under the grab.
        CancelDrag();
        return;
    }
    pressed_ = event->button() == Qt::LeftButton ? itemAt(event->position().toPoint()) : nullptr;
    pressPos_ = event->position().toPoint();
    QTreeWidget::mousePressEvent(event);
    // When the save question keeps the page, the current node went back
    // before the press selected the clicked one; the highlight must stay on
    // the node whose sheet is shown, which the commands act on.
    if (QTreeWidgetItem* current = currentItem(); current && !current->isSelected())
        setCurrentItem(current);
}

void TreeView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (dragging_) {
        MoveDragImage(pos);
        DragOver(itemAt(pos));
        return;
    }
    if (pressed_ && (event->buttons() & Qt::LeftButton) &&
        (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        BeginDrag(pressed_, event->modifiers() & Qt::ControlModifier);
        MoveDragImage(pos);
        pressed_ = nullptr;
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void TreeView::mouseReleaseEvent(QMouseEvent* event) {
    pressed_ = nullptr;
    if (dragging_) {
        // The drop lands where the button comes up, moved there or not.
        DragOver(itemAt(event->position().toPoint()));
        EndDrag();
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}

// Whatever takes the user away from the tree ends a drag without a drop.
void TreeView::focusOutEvent(QFocusEvent* event) {
    CancelDrag();
    QTreeWidget::focusOutEvent(event);
}

void TreeView::hideEvent(QHideEvent* event) {
    CancelDrag();
    QTreeWidget::hideEvent(event);
}

void TreeView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        CancelDrag();
    QTreeWidget::changeEvent(event);
}

}  // namespace km
