/*
 * A tab bar that never switches on its own. Clicks and arrow keys hand the wanted index to the
 * request callback, and the sheet decides whether to switch and performs the switch. Release and
 * wheel events are kept from QTabBar, so the base class cannot change the tab behind the sheet's
 * back.
 */
#include "sheets/SheetTabBar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace km {

SheetTabBar::SheetTabBar(std::function<void(int)> request, QWidget* parent)
    : QTabBar(parent), request_(std::move(request)) {
    setDrawBase(false);
    setExpanding(false);
    setUsesScrollButtons(true);
    setFocusPolicy(Qt::TabFocus);
}

void SheetTabBar::mousePressEvent(QMouseEvent* event) {
    // Right and middle clicks do nothing at all.
    if (event->button() != Qt::LeftButton)
        return;
    const int index = tabAt(event->position().toPoint());
    // A click on empty space (index -1) or on the current tab sends no request.
    if (index >= 0 && index != currentIndex())
        request_(index);
    event->accept();
}

void SheetTabBar::mouseReleaseEvent(QMouseEvent* event) {
    // Accepted without calling QTabBar, so the base never selects a tab on release.
    event->accept();
}

void SheetTabBar::keyPressEvent(QKeyEvent* event) {
    int step = 0;
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Up)
        step = -1;
    if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Down)
        step = 1;
    if (step == 0)
        return QTabBar::keyPressEvent(event);
    // Example: on tab 0, Left gives -1 and no request is made, but the key is still accepted and
    // goes no further.
    const int index = currentIndex() + step;
    if (index >= 0 && index < count())
        request_(index);
    event->accept();
}

void SheetTabBar::wheelEvent(QWheelEvent* event) {
    // Ignored so the wheel passes to the parent and never flips tabs.
    event->ignore();
}

}  // namespace km
