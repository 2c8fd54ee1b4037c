#include "shell/ChildFrame.h"

#include <QSplitter>

#include "shell/KestrelmondeDoc.h"
#include "shell/KestrelmondeView.h"
#include "shell/TreeView.h"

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
    setMinimumSize(kMinWidth, kMinHeight);
    setWindowState(Qt::WindowMaximized);
}

}  // namespace km
