#pragma once
// Small helpers for tests that draw into images and look at pixels.

#include <QImage>
#include <QPainter>

#include <functional>

#include "charts/control/ChartDC.h"

namespace km::test {

// An image of the given format filled white, drawn into through a ChartDC.
inline QImage DrawImage(int width, int height, const std::function<void(ChartDC&)>& draw,
                        QImage::Format format = QImage::Format_RGB32) {
    QImage image(width, height, format);
    image.fill(Qt::white);
    QPainter painter(&image);
    ChartDC dc(painter, image.depth());
    draw(dc);
    return image;
}

inline bool Near(const QColor& a, const QColor& b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

inline QColor At(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}
inline QColor At(const QImage& image, QPoint p) {
    return image.pixelColor(p);
}

}  // namespace km::test
