#pragma once
// The window of one document: the project tree on the left and the view on
// the right, split so that the view keeps its width and the tree gives way
// when the window narrows.

#include <QMdiSubWindow>

#include "shell/common/CommandTarget.h"

class QSplitter;

namespace km {

class KestrelmondeDoc;
class KestrelmondeView;
class TreeView;

class ChildFrame : public QMdiSubWindow, public CommandTarget {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 800;
    static constexpr int kMinHeight = 480;
    static constexpr int kTreeIdealWidth = 200;
    static constexpr int kTreeMinWidth = 70;
    static constexpr int kViewMinWidth = 700;

    explicit ChildFrame(KestrelmondeDoc& document, QWidget* parent = nullptr);

    TreeView* Tree() const { return tree_; }
    KestrelmondeView* View() const { return view_; }
    QSplitter* Splitter() const { return splitter_; }

    // Split: the keyboard moves the divider (arrows, Home, End) until
    // Enter keeps or Escape restores its place.
    void StartSplitTracking();
    bool IsSplitTracking() const { return tracking_; }

    bool OnUpdateCommand(int id, CommandUpdate& ui) override;
    bool OnCommand(int id) override;

    // The smallest size the user can give the window: 800 x 480.
    QSize minimumSizeHint() const override;

    // Placed as a tile narrower than the tree's ideal width and the view's
    // minimum: the view gives way, so that the tree still shows its names.
    // Maximised again, or given room, the view keeps its minimum again.
    void FitToTile();

signals:
    // Split may be chosen again: the divider's tracking ended.
    void CommandStateChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void GiveUpCloseKeys();
    int SplitterRoom() const;
    void EndTileFit();

    QSplitter* splitter_;
    KestrelmondeView* view_;
    TreeView* tree_;
    bool tracking_ = false;
    bool fitted_ = false;
    QList<int> sizesBefore_;
};

}  // namespace km
