// The tree driven by the mouse as the window system delivers it: a drag
// ends its grab on every path, and the context menu agrees with the keys.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include "ProjectDocumentFixture.h"
#include "core/DragUnderWay.h"

namespace km::test {
namespace {

using TreeMouseTest = ProjectDocumentTest;

// Both indices count positions in the model's vectors and must exist in the project.
Story& StoryAt(Project& p, int iteration, int story) {
    return *p.iterations[iteration]->stories[story];
}

// Events go through the window, so the grab decides who receives them.
struct Mouse {
    QWidget* top;
    QWindow* window;

    // Events are sent to the top-level window, so every point given to Press, Move, Release or
    // Click must be in that window's coordinates, as At produces them.
    explicit Mouse(QWidget* widget) : top(widget->window()), window(widget->window()->windowHandle()) {}
    QPoint At(QWidget* widget, QPoint pos) const { return widget->mapTo(top, pos); }
    void Press(QPoint at, Qt::KeyboardModifiers keys = {}) {
        QTest::mousePress(window, Qt::LeftButton, keys, at);
    }
    void Move(QPoint at, Qt::KeyboardModifiers keys = {}) {
        QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, keys, at);
    }
    void Release(QPoint at, Qt::KeyboardModifiers keys = {}) {
        QTest::mouseRelease(window, Qt::LeftButton, keys, at);
    }
    void Click(QPoint at) { QTest::mouseClick(window, Qt::LeftButton, {}, at); }
};

// The rectangle is in viewport coordinates, so callers pass the result through Mouse::At with the
// viewport.
QPoint CentreOf(TreeView& tree, QTreeWidgetItem* node) {
    return tree.visualItemRect(node).center();
}

// Nested nodes get rectangles only once expanded, and events reach the tree only after the window
// is exposed.
OpenDocument ShowSample(OpenDocument d) {
    d.frame->showNormal();
    d.frame->resize(1000, 600);
    d.frame->show();
    d.Tree().expandAll();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d.frame.get()));
    return d;
}

enum class DragEnd { ReleaseOnTarget, ReleaseOutsideTheTree, Escape, SecondButton, FocusLost };

// Only a release on the target copies; every other end must leave the task count at one.
TEST_F(TreeMouseTest, EveryWayADragEndsLeavesTheMouseFree) {
    const struct {
        DragEnd end;
        bool copies;
    } cases[] = {
        {DragEnd::ReleaseOnTarget, true}, {DragEnd::ReleaseOutsideTheTree, false},
        {DragEnd::Escape, false},         {DragEnd::SecondButton, false},
        {DragEnd::FocusLost, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.end));
        // A fresh sample per case keeps a copy made by an earlier case from changing this case's
        // count.
        OpenDocument d = ShowSample(MakeSample());
        TreeView& tree = d.Tree();
        QWidget* viewport = tree.viewport();
        Mouse mouse(viewport);
        tree.setFocus();
        const QPoint form = mouse.At(viewport, CentreOf(tree, Node(tree, {0, 0, 0})));
        const QPoint button = mouse.At(viewport, CentreOf(tree, Node(tree, {0, 1, 0})));

        mouse.Press(form, Qt::ControlModifier);
        // Moving twice the drag distance surely crosses the threshold; Control makes the drag a
        // copy.
        mouse.Move(form + QPoint(0, 2 * QApplication::startDragDistance()), Qt::ControlModifier);
        mouse.Move(button, Qt::ControlModifier);
        ASSERT_TRUE(tree.IsDragging());
        // The viewport holds the grab, so window events go to it even outside the tree.
        EXPECT_EQ(QWidget::mouseGrabber(), viewport);
        switch (c.end) {
            case DragEnd::ReleaseOnTarget: mouse.Release(button, Qt::ControlModifier); break;
            case DragEnd::ReleaseOutsideTheTree: {
                // A point inside the frame's view, mapped to top-level coordinates, lies outside
                // the tree.
                const QPoint outside = mouse.At(d.frame->View(), QPoint(50, 50));
                mouse.Move(outside);
                mouse.Release(outside);
                break;
            }
            case DragEnd::Escape: QTest::keyClick(&tree, Qt::Key_Escape); break;
            case DragEnd::SecondButton:
                // The left button is still down here, so this is a second button during the drag.
                QTest::mousePress(mouse.window, Qt::MiddleButton, {}, button);
                QTest::mouseRelease(mouse.window, Qt::MiddleButton, {}, button);
                break;
            case DragEnd::FocusLost: {
                // FocusOut is sent straight to the tree rather than by moving focus to another
                // widget.
                QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
                QApplication::sendEvent(&tree, &out);
                break;
            }
        }
        EXPECT_FALSE(tree.IsDragging());
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_EQ(viewport->cursor().shape(), Qt::ArrowCursor);
        // In these cases the left button is still down; releasing it after the drag has ended must
        // not copy, which the count below checks.
        if (c.end != DragEnd::ReleaseOnTarget)
            mouse.Release(button);
        // With the single task of story 1, a copy gives 2 and any other end 1.
        EXPECT_EQ(StoryAt(d.Model(), 0, 1).tasks.size(), c.copies ? 2u : 1u);

        // A later click reaches the tree again.
        const QPoint search = mouse.At(viewport, CentreOf(tree, Node(tree, {1, 0})));
        // The click reaches the tree only if no grab is left from the drag.
        mouse.Click(search);
        EXPECT_EQ(tree.currentItem(), Node(tree, {1, 0})) << tree.currentItem()->text(0).toStdString();
    }
}

// The dragged node's picture follows the cursor over the tree
// while a drop is possible, hides where none is, and goes with the drag.
// While it lasts, the drag holds back work that would close the document.
TEST_F(TreeMouseTest, ADraggedNodeShowsItsPictureAtTheCursor) {
    OpenDocument d = ShowSample(MakeSample());
    TreeView& tree = d.Tree();
    QWidget* viewport = tree.viewport();
    Mouse mouse(viewport);
    tree.setFocus();
    QTreeWidgetItem* formNode = Node(tree, {0, 0, 0});
    const QPoint formAt = CentreOf(tree, formNode);
    const QPoint form = mouse.At(viewport, formAt);
    const QPoint button = mouse.At(viewport, CentreOf(tree, Node(tree, {0, 1, 0})));
    const QPoint iteration = mouse.At(viewport, CentreOf(tree, Node(tree, {0})));
    EXPECT_EQ(tree.DragImage(), nullptr);

    mouse.Press(form, Qt::ControlModifier);
    mouse.Move(form + QPoint(0, 2 * QApplication::startDragDistance()), Qt::ControlModifier);
    ASSERT_TRUE(tree.IsDragging());
    EXPECT_TRUE(DragUnderWay::Any());
    QWidget* picture = tree.DragImage();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->parentWidget(), viewport);
    // Without this the picture under the cursor would receive the mouse events meant for the tree.
    EXPECT_TRUE(picture->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The node's image and label: as wide as both, as high as a row.
    const QPixmap image = qobject_cast<QLabel*>(picture)->pixmap();
    ASSERT_FALSE(image.isNull());
    // For a row with a 16-pixel icon and a 60-pixel label the picture must be at least 76 pixels
    // wide.
    EXPECT_GE(picture->width(),
              tree.iconSize().width() + QFontMetrics(formNode->font(0)).horizontalAdvance(formNode->text(0)));
    EXPECT_GE(picture->height(), tree.iconSize().height());

    mouse.Move(button, Qt::ControlModifier);
    EXPECT_TRUE(picture->isVisible());
    // The cursor point is mapped back from top-level to viewport coordinates, where the picture's
    // top-left corner is placed.
    EXPECT_EQ(picture->pos(), viewport->mapFrom(viewport->window(), button));
    // A copied task cannot go onto an iteration: no picture there.
    mouse.Move(iteration, Qt::ControlModifier);
    EXPECT_FALSE(picture->isVisible());
    mouse.Move(button, Qt::ControlModifier);
    EXPECT_TRUE(picture->isVisible());

    // The QPointer turns null when the picture is deleted, which shows it went with the drag.
    QPointer<QWidget> gone(picture);
    mouse.Release(button, Qt::ControlModifier);
    EXPECT_FALSE(tree.IsDragging());
    EXPECT_FALSE(DragUnderWay::Any());
    EXPECT_EQ(tree.DragImage(), nullptr);
    EXPECT_TRUE(gone.isNull());
}

// The items of the context menu opened on a node, read while it is open.
std::vector<std::pair<QString, bool>> ContextMenuOn(TreeView& tree, QTreeWidgetItem* node) {
    std::vector<std::pair<QString, bool>> items;
    // The zero timer fires inside the event loop the open menu runs, reads the menu there, and
    // closing it lets sendEvent return.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // No popup open leaves the list empty, which the size checks then report.
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                items.emplace_back(action->text(), action->isEnabled());
        menu->close();
    });
    const QPoint at = CentreOf(tree, node);
    // The event carries the node's centre in viewport coordinates and the same point on screen.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree.viewport(), &event);
    return items;
}

TEST_F(TreeMouseTest, ANewProjectsMenuOffersWhatItsInsertKeyDoes) {
    OpenDocument d = ShowSample(Make());
    d.Model().name = "Fresh";
    d.Model().type = ProjectTypeXP;
    // The tree is rebuilt so it shows the name and type set directly on the model.
    d.Tree().RebuildTree();
    ASSERT_TRUE(d.Model().isNew);
    TreeView& tree = d.Tree();
    tree.SelectNode(Node(tree, {}));
    const auto items = ContextMenuOn(tree, Node(tree, {}));
    // Six counts only actions that are not separators.
    ASSERT_EQ(items.size(), 6u);
    // The text after the tab is the shortcut the menu shows for the item.
    EXPECT_EQ(items[0].first, "Add &Iteration\tINSERT");
    EXPECT_TRUE(items[0].second);
    EXPECT_FALSE(items[1].second);  // a story needs an iteration

    // Insert must do what the first, enabled item offers: add one iteration.
    QTest::keyClick(&tree, Qt::Key_Insert);
    EXPECT_EQ(d.Model().iterations.size(), 1u);
}

}  // namespace
}  // namespace km::test
