/*
 * Hands Qt drag-and-drop events to one grid. Register binds the target to a CGridCtrl and turns on
 * drops for its viewport. Each event handler checks that the event's window is that grid before
 * passing it on.
 */
#include "grid/control/CGridDropTarget.h"

#include "grid/control/CGridCtrl.h"

namespace km {
namespace {
// True only while a Register call is inside its binding steps, so a Register reached from within
// setAcceptDrops, on any target, is refused.
bool registering = false;  // shared by all grids
}  // namespace

CGridDropTarget::~CGridDropTarget() = default;

bool CGridDropTarget::Register(QWidget* window) {
    if (registered_ || registering)
        return false;
    // Any other widget is refused without changing the target.
    auto* grid = dynamic_cast<CGridCtrl*>(window);
    if (!grid)
        return false;
    registering = true;
    grid_ = grid;
    grid_->viewport()->setAcceptDrops(true);
    registered_ = true;
    registering = false;
    // Only successful registration reaches this point, so the result is always true here.
    return registered_;
}

int CGridDropTarget::OnDragEnter(QWidget* window, const QMimeData* data, unsigned keyState, QPoint point) {
    // Before Register, or for another window, the result is 0, which means no drop.
    if (!grid_ || window != grid_)
        return 0;
    return grid_->HandleDragEnter(data, keyState, point);
}

int CGridDropTarget::OnDragOver(QWidget* window, const QMimeData* data, unsigned keyState, QPoint point) {
    if (!grid_ || window != grid_)
        return 0;
    return grid_->HandleDragOver(data, keyState, point);
}

bool CGridDropTarget::OnDrop(QWidget* window, const QMimeData* data, int effect, QPoint point) {
    if (!grid_ || window != grid_)
        return false;
    return grid_->HandleDrop(data, effect, point);
}

void CGridDropTarget::OnDragLeave(QWidget* window) {
    if (grid_ && window == grid_)
        grid_->HandleDragLeave();
}

}  // namespace km
