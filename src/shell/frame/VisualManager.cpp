/*
 * Changes how the wrapped style draws three things and passes everything else on unchanged.
 * Toolbar separators and menu separators become a single line in the palette's Mid colour.
 * Read-only line edits are filled with the window colour. PlainLine is the shared helper that
 * draws both separator lines.
 */
#include "shell/frame/VisualManager.h"

#include <QLineEdit>
#include <QPainter>
#include <QStyleOption>

namespace km {

namespace {
// Draws across the centre of r, inset 2 pixels at each end: for a horizontal line in a rect with x
// from 0 to 20, the line runs from 2 to 18. The save and restore calls keep the caller's pen.
void PlainLine(const QRect& r, bool horizontalLine, QPainter* painter, const QPalette& palette) {
    painter->save();
    painter->setPen(palette.color(QPalette::Mid));
    if (horizontalLine) {
        const int y = r.center().y();
        painter->drawLine(r.left() + 2, y, r.right() - 2, y);
    } else {
        const int x = r.center().x();
        painter->drawLine(x, r.top() + 2, x, r.bottom() - 2);
    }
    painter->restore();
}
}  // namespace

VisualManager::VisualManager() = default;

void VisualManager::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const {
    if (element == PE_IndicatorToolBarSeparator) {
        // A horizontal bar has a vertical separator.
        PlainLine(option->rect, !(option->state & State_Horizontal), painter, option->palette);
        return;
    }
    const auto* field = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (element == PE_PanelLineEdit && field && (field->state & State_ReadOnly) &&
        qobject_cast<const QLineEdit*>(widget)) {
        // A read-only field lies on the window's face, as the platform's own
        // read-only edit does; some styles draw it as every editable one.
        QStyleOptionFrame readOnly(*field);
        // Only the copy's palette changes, so the option the caller passed stays as it was.
        readOnly.palette.setBrush(QPalette::Base, readOnly.palette.window());
        QProxyStyle::drawPrimitive(element, &readOnly, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void VisualManager::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
    if (element == CE_MenuItem) {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (item && item->menuItemType == QStyleOptionMenuItem::Separator) {
            // The row is filled with the window brush first, because the base style's separator
            // drawing is skipped entirely.
            painter->fillRect(option->rect, option->palette.window());
            PlainLine(option->rect, true, painter, option->palette);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

}  // namespace km
