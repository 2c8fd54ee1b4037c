#include "shell/frame/ChildFrame.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QSplitter>
#include <algorithm>

#include "shell/common/CommandIds.h"

#include "shell/document/KestrelmondeDoc.h"
#include "shell/tree/TreeView.h"
#include "shell/view/KestrelmondeView.h"

namespace km {

ChildFrame::ChildFrame(KestrelmondeDoc& document, QWidget* parent)
    : QMdiSubWindow(parent), splitter_(new QSplitter(Qt::Horizontal, this)) {
    view_ = new KestrelmondeView(document);
    tree_ = new TreeView(document, view_);
    tree_->setMinimumWidth(kTreeMinWidth);
    view_->setMinimumWidth(kViewMinWidth);
    splitter_->addWidget(tree_);
    splitter_->addWidget(view_);
    // The view keeps its width; the tree takes what is left and folds away
    // last of all.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setCollapsible(0, true);
    splitter_->setCollapsible(1, false);
    splitter_->setSizes({kTreeIdealWidth, kViewMinWidth});
    setWidget(splitter_);
    setWindowState(Qt::WindowMaximized);
    GiveUpCloseKeys();
}

QSize ChildFrame::minimumSizeHint() const {
    // What the user's resizing stops at (the window keeps it as its
    // tracking size). Tile may make a window smaller, so that every open
    // document gets its own tile.
    return QMdiSubWindow::minimumSizeHint().expandedTo(QSize(kMinWidth, kMinHeight));
}

int ChildFrame::SplitterRoom() const {
    return splitter_->width() - splitter_->handleWidth();
}

void ChildFrame::FitToTile() {
    // The splitter takes the window's new size when the window's layout
    // has run.
    QApplication::sendPostedEvents(this, QEvent::LayoutRequest);
    const int room = SplitterRoom();
    if (room >= kTreeIdealWidth + kViewMinWidth) {
        EndTileFit();
        return;
    }
    // The tree keeps its ideal width while the view keeps at least twice
    // that; in smaller tiles the two share the room one to two.
    const int tree = std::max(kTreeMinWidth, std::min(kTreeIdealWidth, room / 3));
    fitted_ = true;
    view_->setMinimumWidth(0);
    splitter_->setSizes({tree, room - tree});
}

void ChildFrame::EndTileFit() {
    if (!fitted_)
        return;
    fitted_ = false;
    view_->setMinimumWidth(kViewMinWidth);
}

void ChildFrame::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    if (fitted_ && (isMaximized() || SplitterRoom() >= kTreeIdealWidth + kViewMinWidth))
        EndTileFit();
}

void ChildFrame::GiveUpCloseKeys() {
    // The application's Close command owns the platform's close keys
    // (Ctrl+W, Ctrl+F4) and asks the document's question; the window's own
    // Close item sharing them would make both keys do nothing.
    QMenu* menu = systemMenu();
    if (!menu)
        return;
    const QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
    for (QAction* action : menu->actions()) {
        QList<QKeySequence> keys = action->shortcuts();
        if (keys.removeIf([&](const QKeySequence& key) { return closeKeys.contains(key); }) > 0)
            action->setShortcuts(keys);
    }
}

bool ChildFrame::OnUpdateCommand(int id, CommandUpdate& ui) {
    if (id != cmd::WindowSplit)
        return false;
    ui.enabled = !tracking_;
    return true;
}

bool ChildFrame::OnCommand(int id) {
    if (id != cmd::WindowSplit)
        return false;
    StartSplitTracking();
    return true;
}

void ChildFrame::StartSplitTracking() {
    if (tracking_)
        return;
    tracking_ = true;
    sizesBefore_ = splitter_->sizes();
    qApp->installEventFilter(this);
    splitter_->setCursor(Qt::SplitHCursor);
}

bool ChildFrame::eventFilter(QObject* watched, QEvent* event) {
    if (!tracking_ || event->type() != QEvent::KeyPress)
        return QMdiSubWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    QList<int> sizes = splitter_->sizes();
    const int total = sizes[0] + sizes[1];
    const int step = key->modifiers() & Qt::ControlModifier ? 1 : 10;
    int left = sizes[0];
    switch (key->key()) {
        case Qt::Key_Left: left -= step; break;
        case Qt::Key_Right: left += step; break;
        case Qt::Key_Home: left = 0; break;
        case Qt::Key_End: left = total; break;
        case Qt::Key_Escape: splitter_->setSizes(sizesBefore_); [[fallthrough]];
        case Qt::Key_Return:
        case Qt::Key_Enter:
            tracking_ = false;
            qApp->removeEventFilter(this);
            splitter_->unsetCursor();
            emit CommandStateChanged();
            return true;
        default: return true;  // the keys belong to the divider meanwhile
    }
    left = std::clamp(left, 0, total);
    splitter_->setSizes({left, total - left});
    return true;
}

}  // namespace km
