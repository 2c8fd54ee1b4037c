/*
 * Fills a SystemColors from the application's active palette, converting each QColor to a COLORREF
 * from its red, green and blue parts; alpha is dropped.
 */
#include "grid/control/SystemColors.h"

#include <QGuiApplication>
#include <QPalette>

namespace km {
namespace {
COLORREF FromQColor(const QColor& c) {
    return RGB(c.red(), c.green(), c.blue());
}
}  // namespace

SystemColors SystemColors::Current() {
    SystemColors colors;
    // Without a QGuiApplication there is no palette to read, so the struct's defaults come back.
    if (!QGuiApplication::instance())
        return colors;
    QPalette p = QGuiApplication::palette();
    // Each field takes the Active group's colour of one role, for example Base for window and Mid
    // for shadow3D.
    colors.windowText = FromQColor(p.color(QPalette::Active, QPalette::Text));
    colors.window = FromQColor(p.color(QPalette::Active, QPalette::Base));
    colors.face3D = FromQColor(p.color(QPalette::Active, QPalette::Button));
    colors.shadow3D = FromQColor(p.color(QPalette::Active, QPalette::Mid));
    colors.darkShadow3D = FromQColor(p.color(QPalette::Active, QPalette::Shadow));
    colors.highlight3D = FromQColor(p.color(QPalette::Active, QPalette::Light));
    colors.highlight = FromQColor(p.color(QPalette::Active, QPalette::Highlight));
    colors.highlightText = FromQColor(p.color(QPalette::Active, QPalette::HighlightedText));
    return colors;
}

}  // namespace km
