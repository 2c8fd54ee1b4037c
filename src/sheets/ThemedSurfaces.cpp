/*
 * Paints the body of a top-aligned tab widget behind property pages whenever the application style
 * is anything but the plain Windows style. BodyOption and PaintBody are shared by the two drawing
 * entry points: one paints straight into a caller's painter, the other caches the same picture in
 * a pixmap brush sized to the window. ThemedCtlColor stops non-edit children from filling their
 * background, so the painted body shows through them.
 */
#include "sheets/ThemedSurfaces.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTextEdit>
#include <QWidget>

namespace km {

namespace {

QStyleOptionTabWidgetFrame BodyOption(const QWidget& window, const QRect& rect) {
    QStyleOptionTabWidgetFrame option;
    option.initFrom(&window);
    option.rect = rect;
    option.lineWidth = 0;
    option.shape = QTabBar::RoundedNorth;
    return option;
}

void PaintBody(const QWidget& window, QPainter& painter, const QRect& rect) {
    const QStyleOptionTabWidgetFrame option = BodyOption(window, rect);
    // The palette's window colour goes under the frame, so any area the style leaves unpainted is
    // not transparent.
    painter.fillRect(rect, window.palette().window());
    window.style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, &window);
}

bool KeepsOwnBackground(const QWidget& child) {
    return qobject_cast<const QLineEdit*>(&child) || qobject_cast<const QComboBox*>(&child) ||
           qobject_cast<const QAbstractItemView*>(&child) || qobject_cast<const QTextEdit*>(&child) ||
           qobject_cast<const QPlainTextEdit*>(&child) || qobject_cast<const QAbstractSpinBox*>(&child);
}

}  // namespace

bool ThemeApplies() {
    const QStyle* style = QApplication::style();
    // With no application style this counts as not themed; the name comparison ignores case.
    return style && style->name().compare(QLatin1String("windows"), Qt::CaseInsensitive) != 0;
}

void CreateThemedTabBrush(QBrush& brush, const QWidget& window) {
    // Cleared first, so every early return leaves an empty brush; a window of zero width or height
    // gives one too.
    brush = QBrush();
    if (!ThemeApplies() || window.width() <= 0 || window.height() <= 0)
        return;
    QPixmap body(window.size());
    body.fill(Qt::transparent);
    QPainter painter(&body);
    PaintBody(window, painter, QRect(QPoint(0, 0), window.size()));
    painter.end();
    brush = QBrush(body);
}

bool DrawThemedTabBackground(const QWidget& window, QPainter& painter) {
    if (!ThemeApplies())
        return false;
    PaintBody(window, painter, window.rect());
    return true;
}

bool ThemedCtlColor([[maybe_unused]] const QWidget& page, QWidget& child,
                    [[maybe_unused]] const QBrush& brush) {
    // Edits, combo boxes, item views and spin boxes keep their own fill; the page and brush
    // arguments are not used.
    if (!ThemeApplies() || KeepsOwnBackground(child))
        return false;
    child.setAutoFillBackground(false);
    child.setAttribute(Qt::WA_TranslucentBackground, false);
    return true;
}

}  // namespace km
