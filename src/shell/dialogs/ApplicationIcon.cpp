/*
 * Paints the program's icon in code, a blue rounded square with a white bold K, at six pixel
 * sizes. ApplicationIcon builds it once into a function-local static and returns that same icon on
 * every call.
 */
#include "shell/dialogs/ApplicationIcon.h"

#include <QPainter>
#include <QPixmap>

namespace km {

namespace {

QIcon DrawApplicationIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour(30, 80, 150);
        painter.setBrush(colour);
        painter.setPen(colour.darker(140));
        // The half-pixel inset keeps the antialiased outline inside the pixmap, and the corner
        // radius is a fifth of the side, for example 6.4 at size 32.
        painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 5.0, size / 5.0);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(size * 2 / 3);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("K"));
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

QIcon ApplicationIcon() {
    static const QIcon icon = DrawApplicationIcon();
    return icon;
}

}  // namespace km
