// The chart rendered afresh into an image: for the clipboard and as PNG.
#include "charts/control/CGraph.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

namespace km {

QImage CGraph::RenderImage() {
    if (width() <= 0 || height() <= 0)
        return QImage();
    QImage image(size(), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    // A fresh device context's background colour.
    image.fill(QColor(255, 255, 255));
    QPainter painter(&image);
    ChartDC dc(painter, image.depth());
    DrawGraph(dc, ChartRect{0, 0, width(), height()});
    return image;
}

void CGraph::CopyToClipboard() {
    const QImage image = RenderImage();
    if (image.isNull())
        return;
    QGuiApplication::clipboard()->setImage(image);
}

void CGraph::RenderToPng(double& widthCm, double& heightCm, std::vector<unsigned char>& png) {
    png.clear();
    const QImage image = RenderImage();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!image.isNull() && buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"))
        png.assign(bytes.begin(), bytes.end());
    // The picture's size follows the screen's resolution, not the contents.
    widthCm = width() * 2.54 / logicalDpiX();
    heightCm = height() * 2.54 / logicalDpiY();
}

}  // namespace km
