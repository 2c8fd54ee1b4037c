#pragma once
// The project tree: the project, its iterations, their stories and their
// tasks as four levels of nodes. Selecting a node shows that object in the
// view; the selection is kept in the project as a path of labels. The
// structural commands (add, delete, copy, paste, drag and drop) change the
// model, mirror it in the nodes and record each change for undo.

#include <QLabel>
#include <QPointer>
#include <QTreeWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Guid.h"
#include "shell/document/SavePromptResult.h"
#include "shell/frame/CommandTarget.h"
#include "shell/tree/NodeKind.h"

namespace km {

class Iteration;
struct ImageChanges;
class KestrelmondeDoc;
class KestrelmondeView;
class ModelObject;
class Project;
class Story;
class Task;

namespace treecmd {
constexpr int AddProjectNode = 32773;
constexpr int AddIteration = 32775;
constexpr int AddSprint = 32794;
constexpr int AddStory = 32777;
constexpr int AddTask = 32780;
constexpr int Delete = 32779;
constexpr int Copy = 32804;
constexpr int Paste = 32806;
}  // namespace treecmd

class TreeView : public QTreeWidget, public CommandTarget {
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
    void DeleteChildNodes(const ModelObject* object);
    // The nodes below an object after an undo or redo loaded its image:
    // nodes of kept objects stay, the others come and go, and the changed
    // objects' labels are renewed.
    void UpdateAfterUndo(ModelObject* object, const ImageChanges& changes);

    NodeKind GetNodeKind(const QTreeWidgetItem* node) const;
    std::u16string GetNodeKindName(const QTreeWidgetItem* node) const;
    SavePromptResult PromptSaveChanges();
    void StoreSelectionPath();
    void RestoreSelectionPath();
    QTreeWidgetItem* FindNodeByGuid(QTreeWidgetItem* start, NodeKind kind, const Guid& guid) const;
    Guid GetSelectedObjectGuid(NodeKind& kind) const;
    void RefreshObjectNode(ModelObject* object, int action, const Guid& guid);
    void SetNodeText(const ModelObject* object, const std::u16string& text);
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
    void ReselectNode();

    // A change that is not made through the shown sheet (a tree command, an
    // undo or redo) calls this once the model is changed and before the
    // document announces it: at the announcement the selected node's sheet
    // is made again on the same page, unless one was made since, which
    // already shows the model as it is. A page's apply does not call it, so
    // the sheet that applies stays.
    void ExpectModelChange() { refreshSince_ = sheetsShown_; }
    // The selected node's sheet made again on the same page (with no node
    // selected none is shown); the Since form leaves a sheet made after
    // `SheetsShown()` read `shown`.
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
    bool HasCopySource() const { return source_.kind != NodeNone; }

    // Dragging: the node grabbed, the node hovered (true when it can take
    // the drop) and the release.
    void BeginDrag(QTreeWidgetItem* node, bool copy);
    bool DragOver(QTreeWidgetItem* node);
    void EndDrag();
    // Ends a drag without a drop (Escape, focus or window lost).
    void CancelDrag();
    bool IsDragging() const { return dragging_; }
    bool CopyFlag() const { return copy_; }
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
    void OnObjectChanged(ModelObject* object);
    void OnModelChangeAnnounced();
    // Held by identity, so that a rebuild that frees the nodes cannot leave
    // a dangling handle behind.
    struct NodeRef {
        NodeKind kind = NodeNone;
        Guid guid;
    };
    NodeRef RefOf(const QTreeWidgetItem* node) const;
    QTreeWidgetItem* Resolve(const NodeRef& ref) const;

    // A node known by its object but not yet in the tree.
    QTreeWidgetItem* MakeNode(ModelObject* object, const QString& label, int image);
    QTreeWidgetItem* InsertNode(QTreeWidgetItem* parent, ModelObject* object, const QString& label,
                                int image);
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
    QPixmap MakeDragPixmap(const QTreeWidgetItem* node) const;
    void Drop(QTreeWidgetItem* source, QTreeWidgetItem* target, bool copy);
    int SelectedNodeKind() const;

    KestrelmondeDoc& document_;
    KestrelmondeView* view_;
    Project* project_ = nullptr;
    std::map<const ModelObject*, QTreeWidgetItem*> nodes_;
    const ModelObject* boldObject_ = nullptr;
    bool reverting_ = false;
    unsigned sheetsShown_ = 0;
    std::optional<unsigned> refreshSince_;  // set by ExpectModelChange until announced

    NodeRef source_;
    NodeRef target_;
    bool dragging_ = false;
    bool copy_ = false;
    QPointer<QLabel> dragImage_;
    QTreeWidgetItem* pressed_ = nullptr;
    QPoint pressPos_;
};

}  // namespace km
