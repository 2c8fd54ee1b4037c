#pragma once
// The grid's drop target: while registered, drag events over the grid's
// window reach the grid's HandleDrag*/HandleDrop operations.

#include <QPoint>

class QMimeData;
class QWidget;

namespace km {

class CGridCtrl;

class CGridDropTarget {
public:
    CGridDropTarget() = default;
    ~CGridDropTarget();

    // False when already registered, while another registration runs, or
    // for a window that is not a grid.
    bool Register(QWidget* window);
    bool IsRegistered() const { return registered_; }

    // The events, passed on only for the grid's own window; results are Qt
    // drop actions (0 for none).
    int OnDragEnter(QWidget* window, const QMimeData* data, unsigned keyState, QPoint point);
    int OnDragOver(QWidget* window, const QMimeData* data, unsigned keyState, QPoint point);
    bool OnDrop(QWidget* window, const QMimeData* data, int effect, QPoint point);
    void OnDragLeave(QWidget* window);

private:
    CGridCtrl* grid_ = nullptr;
    bool registered_ = false;
};

}  // namespace km
