/*
 * A single-selection list in which a right-button press selects the item under the mouse, without
 * the base class's press handling. Its context menu opens only over the selected item, and the
 * picked command is emitted as CommandChosen.
 */
#include "server/dialogs/ListBoxEx.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

namespace km {

ListBoxEx::ListBoxEx(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    execMenu = [](QMenu& menu, const QPoint& global) { return menu.exec(global); };
}

void ListBoxEx::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        if (QListWidgetItem* item = itemAt(event->position().toPoint()))
            setCurrentItem(item);
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

void ListBoxEx::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (!menu_)
        return;
    QListWidgetItem* selected = currentItem();
    if (selected && !selected->isSelected())
        selected = nullptr;
    // The event's point is in viewport coordinates, like the items'.
    QPoint point = event->pos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        if (!selected)
            return;
        // From the keyboard, the menu opens just inside the selected item's top-left corner.
        point = visualItemRect(selected).topLeft() + QPoint(5, 5);
    }
    QListWidgetItem* under = itemAt(point);
    // A right click on empty space or on another item shows nothing.
    if (!under || under != selected)
        return;
    if (QAction* chosen = execMenu(*menu_, viewport()->mapToGlobal(point)))
        emit CommandChosen(chosen);
}

}  // namespace km
