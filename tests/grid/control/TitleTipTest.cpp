// The title tip shows the whole text of a cell that does not fit, as plain
// text, and goes away when the pointer leaves or the user acts.
#include "grid/control/GridWindowFixture.h"

#include "grid/control/CTitleTip.h"

#include <QMouseEvent>

namespace km {
namespace {

class TitleTipTest : public test::GridWindowTest {
protected:
    void SetUp() override {
        Build(4, 4, 1, 1);
        // Column 2 is widened to 60 pixels so the short text fits there and the long ones do not.
        // One fixed row and one fixed column leave cell (2, 2) in the scrolling area.
        grid.SetColumnWidth(2, 60);
        Show(300, 200);
    }
    // Sends a synthetic move directly to the viewport with the given buttons held. The real
    // pointer does not move, and the grid's hover handling runs before sendEvent returns.
    void Hover(QPoint p, Qt::MouseButtons buttons = Qt::NoButton) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), grid.viewport()->mapToGlobal(QPointF(p)),
                         Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &move);
    }
    CTitleTip* Tip() { return grid.GetTitleTip(); }
};

TEST_F(TitleTipTest, AppearsOnlyForTextThatDoesNotFit) {
    grid.SetItemTextPlain(1, 2, u"short");
    Hover(Centre(1, 2));
    EXPECT_FALSE(Tip()->isVisible());

    grid.SetItemTextPlain(2, 2, u"<b>a text far too long for its cell</b>");
    Hover(Centre(2, 2));
    ASSERT_TRUE(Tip()->isVisible());
    // The tip pads the text with a space on each side and keeps the markup as literal characters.
    EXPECT_EQ(Tip()->ShownText(), QStringLiteral(" <b>a text far too long for its cell</b> "));
    GridRect cell;
    grid.GetCellBounds(2, 2, cell);
    // The tip's top-left corner lands exactly on the cell's top-left corner in screen coordinates.
    EXPECT_EQ(Tip()->geometry().topLeft(), grid.viewport()->mapToGlobal(QPoint(cell.left, cell.top)));
    EXPECT_GT(Tip()->width(), 60);
    // Mouse events pass through the tip to the grid beneath it.
    EXPECT_TRUE(Tip()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(TitleTipTest, StaysWithinTheCellAndHidesWhenThePointerLeavesIt) {
    grid.SetItemTextPlain(2, 2, u"a text far too long for its cell");
    Hover(Centre(2, 2));
    ASSERT_TRUE(Tip()->isVisible());
    // A small move within the same cell leaves the tip shown.
    Hover(Centre(2, 2) + QPoint(5, 2));
    EXPECT_TRUE(Tip()->isVisible());
    GridRect cell;
    grid.GetCellBounds(2, 2, cell);
    Hover(QPoint(cell.right + 2, Centre(2, 2).y()));
    EXPECT_FALSE(Tip()->isVisible());
}

TEST_F(TitleTipTest, KeysClicksAndEditorsHideIt) {
    grid.SetItemTextPlain(2, 2, u"a text far too long for its cell");
    grid.SetFocusCell(2, 2);
    Hover(Centre(2, 2));
    ASSERT_TRUE(Tip()->isVisible());
    Key(Qt::Key_Right);  // the key reaches the grid
    EXPECT_FALSE(Tip()->isVisible());
    EXPECT_EQ(Focus(), CCellID(2, 3));

    // Hovering another cell first makes the next hover over (2, 2) a fresh entry into that cell.
    Hover(Centre(1, 1));
    Hover(Centre(2, 2));
    ASSERT_TRUE(Tip()->isVisible());
    Click(2, 2);
    EXPECT_FALSE(Tip()->isVisible());
    EXPECT_EQ(Focus(), CCellID(2, 2));

    // F2 opens the editor on the focus cell, which the click just set to (2, 2).
    Key(Qt::Key_F2);
    ASSERT_TRUE(grid.GetCell(2, 2)->IsEditing());
    Hover(Centre(1, 1));
    Hover(Centre(2, 2));
    EXPECT_FALSE(Tip()->isVisible());  // never over an open editor
}

TEST_F(TitleTipTest, NotWhileTheRightButtonIsHeld) {
    grid.SetItemTextPlain(2, 2, u"a text far too long for its cell");
    // The move reports the right button as held, and that alone keeps the tip hidden.
    Hover(Centre(2, 2), Qt::RightButton);
    EXPECT_FALSE(Tip()->isVisible());
}

}  // namespace
}  // namespace km
