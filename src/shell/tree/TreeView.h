#pragma once
// The project tree: the project, its iterations, their stories and their
// tasks as four levels of nodes. Selecting a node shows that object in the
// view; the selection is kept in the project as a path of labels. The
// structural commands (add, delete, copy, paste, drag and drop) change the
// model, mirror it in the nodes and record each change for undo.

#include <QLabel>
#include <QPointer>
#include <QTreeWidget>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/DragUnderWay.h"
#include "platform/Guid.h"
#include "shell/common/CommandIds.h"
#include "shell/common/CommandTarget.h"
#include "shell/document/DocumentWindow.h"
#include "shell/document/SavePromptResult.h"
#include "shell/tree/NodeKind.h"

namespace km {

class Iteration;
class KestrelmondeDoc;
class KestrelmondeView;
class ModelObject;
class Project;
class Story;
class Task;

// The project's tree; it is also the window its document asks (with the
// view beside it) and follows the document's announcements.
class TreeView : public QTreeWidget, public CommandTarget, public DocumentWindow {
    Q_OBJECT
public:
    static constexpr int kObjectRole = Qt::UserRole;
    static constexpr int kImageRole = Qt::UserRole + 1;

    TreeView(KestrelmondeDoc& document, KestrelmondeView* view, QWidget* parent = nullptr);
    ~TreeView() override;

    void SetProject(Project* project) { project_ = project; }
    Project* GetProject() const { return project_; }

    void RebuildTree();
    QTreeWidgetItem* AddIterationNode(Iteration& iteration, Project& project);
    QTreeWidgetItem* AddStoryNode(Story& story, Iteration& iteration);
    QTreeWidgetItem* AddTaskNode(Task& task, Story& story);
    // The nodes below an object made to show its children as they are now:
    // nodes of objects still there stay, nodes of objects gone go (only
    // their addresses are compared), and new objects get theirs. Nothing is
    // touched while they match, as after the tree's own commands.
    void MatchNodesBelow(ModelObject* object);

    NodeKind GetNodeKind(const QTreeWidgetItem* node) const;
    std::u16string GetNodeKindName(const QTreeWidgetItem* node) const;
    SavePromptResult PromptSaveChanges() override;
    void StoreSelectionPath();
    void RestoreSelectionPath();
    QTreeWidgetItem* FindNodeByGuid(QTreeWidgetItem* start, NodeKind kind, const Guid& guid) const;
    Guid GetSelectedObjectGuid(NodeKind& kind) const;
    void RefreshObjectNode(ModelObject* object, int action, const Guid& guid);
    void RefreshTaskNode(Task& task);
    int GetActivePageIndex() const;
    bool IsSelectedNodeNew() const;
    void DeleteSelectedNode(bool confirm);

    QTreeWidgetItem* NodeOf(const ModelObject* object) const;
    static ModelObject* ObjectOf(const QTreeWidgetItem* node);
    static Guid GuidOf(const QTreeWidgetItem* node, NodeKind kind);
    static int ImageOf(const QTreeWidgetItem* node);
    static int TaskImage(const Task& task);

    // Selection through the same checks as a click.
    void SelectNode(QTreeWidgetItem* node);
    void ClearSelection();
    void ReselectNode() override;

    // DocumentWindow
    bool HasSelectedNode() const override;
    bool CanGoToUpperNode() const override;
    void GoToUpperNode() override;
    ShownSheet GetShownSheet() const override;
    bool AllowsUndoRedo() const override;
    void ShowUndoneStep(ModelObject* object, int action, const Guid& child, int page) override;

    // The selected node's sheet made again on the same page (with no node
    // selected none is shown); the Since form leaves a sheet made after
    // `SheetsShown()` read `shown`. A change not made through the shown
    // sheet (a tree command) reads `SheetsShown()` once the model is changed
    // and calls the Since form after announcing it; a page's apply does not,
    // so the sheet that applies stays.
    void RefreshShownSheet();
    void RefreshShownSheetSince(unsigned shown);
    unsigned SheetsShown() const { return sheetsShown_; }

    // Commands of the context menu and keys.
    void AddIteration();
    void AddStory();
    void AddTask();
    void CopySelected();
    void PasteOnSelected();
    bool CanPaste() const;

    // Dragging: the node grabbed, the node hovered (true when it can take
    // the drop) and the release.
    void BeginDrag(QTreeWidgetItem* node, bool copy);
    bool DragOver(QTreeWidgetItem* node);
    void EndDrag();
    // Ends a drag without a drop (Escape, focus or window lost).
    void CancelDrag();
    bool IsDragging() const { return dragging_; }
    // The picture of the dragged node (its image and label) that follows
    // the cursor over the tree while a drop is possible; null when no drag
    // runs. Its top left corner is the cursor's point.
    QWidget* DragImage() const;
    // Puts the picture at a point of the viewport.
    void MoveDragImage(QPoint at);

    bool OnUpdateCommand(int id, CommandUpdate& ui) override;
    bool OnCommand(int id) override;
    QString CommandText(int id) const;
    // What the status bar says while the menu item is highlighted.
    static QString CommandPrompt(int id);

signals:
    // The selection or the copied node changed: the tree's commands (and
    // the go-up command) may be enabled differently.
    void CommandStateChanged();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The node's label from its object, as after a change of the object.
    void Relabel(QTreeWidgetItem* node);
    // The document's announcement of a change of `object` or of its
    // children, whoever made it (an edit, an undo or redo).
    void OnObjectChanged(ModelObject* object);
    void OnChildrenChanged(ModelObject* parent);
    // Held by identity, so that a rebuild that frees the nodes cannot leave
    // a dangling handle behind.
    struct NodeRef {
        NodeKind kind = NodeNone;
        Guid guid;
    };
    NodeRef RefOf(const QTreeWidgetItem* node) const;
    QTreeWidgetItem* Resolve(const NodeRef& ref) const;

    class DetachedNodes;
    // The object's node with every node below it, appended to parent's.
    template <typename Object>
    QTreeWidgetItem* AddBranch(QTreeWidgetItem* parent, Object& object);
    void DeleteNode(QTreeWidgetItem* node);
    void ForgetSubtree(QTreeWidgetItem* node);
    void OnCurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void ShowSheetFor(QTreeWidgetItem* node);
    void RemakeSheet(QTreeWidgetItem* node);
    void SetBold(QTreeWidgetItem* node, bool bold);
    void RenumberTaskNodes(QTreeWidgetItem* storyNode);
    void SortChildNodes(QTreeWidgetItem* parent);
    void InsertKeyOn(QTreeWidgetItem* node);
    bool MoveTest(QTreeWidgetItem* hovered, QTreeWidgetItem* source) const;
    bool CopyTest(QTreeWidgetItem* target, QTreeWidgetItem* source) const;
    bool AsChild(QTreeWidgetItem* target, QTreeWidgetItem* source) const;
    void StopDragging();
    // The child nodes of `parent` made to show `children` in order: nodes
    // of objects still there stay (listed in `kept`), nodes of others go,
    // and new objects get theirs from `makeNode`.
    template <typename Child, typename NodeMaker>
    void MatchChildNodes(QTreeWidgetItem* parent, const std::vector<std::shared_ptr<Child>>& children,
                         const NodeMaker& makeNode, std::vector<Child*>& kept);
    // The document's announcements of whole-project changes
    // (TreeViewDocument.cpp); only the tree registered with the document
    // follows them.
    void FollowDocument();
    bool IsDocumentsTree() const;
    void OnProjectAboutToBeReplaced();
    void OnProjectReplaced();
    QPixmap MakeDragPixmap(const QTreeWidgetItem* node) const;
    void Drop(QTreeWidgetItem* source, QTreeWidgetItem* target, bool copy);
    int SelectedNodeKind() const;

    KestrelmondeDoc& document_;
    KestrelmondeView* view_;
    Project* project_ = nullptr;
    std::unordered_map<const ModelObject*, QTreeWidgetItem*> nodes_;
    // The project's structure (its objects by address, in order, with each
    // one's child count) when the nodes were last matched with it as a
    // whole; emptied when any node is made, removed or moved. While the
    // project still has this structure, a change of the project needs no
    // walk over every node, which on a large project cost most of an apply.
    std::vector<const void*> matchedStructure_;
    const ModelObject* boldObject_ = nullptr;
    bool reverting_ = false;
    unsigned sheetsShown_ = 0;
    // The selection kept across a replacement of the project.
    struct KeptSelection {
        NodeKind kind = NodeNone;
        Guid guid;
        int page = 0;
    };
    std::optional<KeptSelection> replacing_;

    NodeRef source_;
    NodeRef target_;
    bool dragging_ = false;
    // Work that would close the document waits while the drag lasts.
    std::optional<DragUnderWay> dragUnderWay_;
    bool copy_ = false;
    QPointer<QLabel> dragImage_;
    QTreeWidgetItem* pressed_ = nullptr;
    QPoint pressPos_;
};

// The tree registered with `document`; null when none shows it.
TreeView* TreeViewOf(const KestrelmondeDoc& document);

}  // namespace km
