// The tree after an undo or redo: the step's image kept every object that
// is in both versions at its address, so the nodes of those objects stay
// and only the nodes of objects that came, went or changed are touched.
// Making the nodes anew would cost most of an undo on a large project, and
// the renumbering that building them does would mark every story modified.

#include <unordered_set>

#include "model/Project.h"
#include "model/UndoHistory.h"
#include "shell/tree/TreeView.h"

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

void TreeView::UpdateAfterUndo(ModelObject* object, const ImageChanges& changes) {
    const bool wasReverting = reverting_;
    reverting_ = true;  // removing nodes asks nothing
    const std::unordered_set<const ModelObject*> changed(changes.changed.begin(), changes.changed.end());
    const auto relabel = [&](ModelObject* at, const std::string& name) {
        if (QTreeWidgetItem* node = NodeOf(at); node && changed.contains(at))
            node->setText(0, QString::fromStdString(name));
    };
    const auto updateStory = [&](Story& story) {
        relabel(&story, story.GetName());
        std::vector<Task*> tasks;
        MatchChildNodes(
            NodeOf(&story), story.tasks, [&](Task& task) { return AddTaskNode(task, story); }, tasks);
        for (Task* task : tasks) {
            if (changed.contains(task))
                RefreshTaskNode(*task);
        }
    };
    const auto updateIteration = [&](Iteration& iteration) {
        relabel(&iteration, iteration.GetName());
        std::vector<Story*> stories;
        MatchChildNodes(
            NodeOf(&iteration), iteration.stories,
            [&](Story& story) { return AddStoryNode(story, iteration); }, stories);
        for (Story* story : stories)
            updateStory(*story);
    };
    if (!NodeOf(object)) {
        reverting_ = wasReverting;
        return;
    }
    if (object == project_) {
        std::vector<Iteration*> iterations;
        MatchChildNodes(
            NodeOf(project_), project_->iterations,
            [&](Iteration& iteration) { return AddIterationNode(iteration, *project_); }, iterations);
        for (Iteration* iteration : iterations)
            updateIteration(*iteration);
    } else if (auto* iteration = dynamic_cast<Iteration*>(object)) {
        updateIteration(*iteration);
    } else if (auto* story = dynamic_cast<Story*>(object)) {
        updateStory(*story);
    } else if (auto* task = dynamic_cast<Task*>(object)) {
        RefreshTaskNode(*task);
    }
    reverting_ = wasReverting;
}

}  // namespace km
