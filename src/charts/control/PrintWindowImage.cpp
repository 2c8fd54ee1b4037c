/*
 * Grabs the part of a window that the screen shows and prints it on one page. VisibleWindowPart
 * finds that part and PrintPlacement sizes and positions it. The two PrintWindowImage overloads
 * check the printer, grab, convert and draw, and report most failures through a translated
 * message.
 */
#include "charts/control/PrintWindowImage.h"

#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "core/Translator.h"
#include "platform/UserPrompt.h"

namespace km {

namespace {

void Report(const char* text) {
    // The text is translated under the MessageBox context before it is shown.
    ShowMessage(Translator::Translate("MessageBox", text));
}

int Enlargement(int size, int available) {
    if (size <= 0)
        return 1;
    // k ends as the largest multiple of size that stays below available, and at least 1; size 100
    // and available 350 give 3. A 64-bit s keeps the sum from overflowing.
    int k = 1;
    for (long long s = 2LL * size; s < available; s += size)
        ++k;
    return k;
}

}  // namespace

QRect VisibleWindowPart(const QRect& windowOnScreen, const QRect& workArea) {
    const QRect visible = windowOnScreen.intersected(workArea);
    if (visible.isEmpty())
        return QRect();
    // A window at (-100, 0) sized 400 by 300, on a work area at the origin, shows a 300 by 300
    // part that starts at x 100 in the window's own coordinates.
    return visible.translated(-windowOnScreen.topLeft());
}

QRect PrintPlacement(QSize image, QSize page, int margin) {
    // Margins are per cent of each page side. Page width 4800 and margin 5 give mx 240, so an
    // image 1000 wide fits 4 times in the 4320 between the margins.
    const int mx = int(margin * (page.width() / 100.0));
    const int my = int((page.height() / 100.0) * margin);
    const int k = std::min(Enlargement(image.width(), page.width() - 2 * mx),
                           Enlargement(image.height(), page.height() - 2 * my));
    return QRect(mx, my, image.width() * k, image.height() * k);
}

void PrintWindowImage(QWidget* window, int margin) {
    if (!window)
        return;
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        Report("Cannot find default printer");
        return;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    PrintWindowImage(window, margin, printer);
}

void PrintWindowImage(QWidget* window, int margin, QPrinter& printer) {
    if (!window)
        return;
    if (!printer.isValid()) {
        Report("Cannot find default printer");
        return;
    }
    // A printer without a paint engine is reported before anything is grabbed.
    if (!printer.paintEngine()) {
        Report("Default printer cannot support raster operations");
        return;
    }
    // Only what the screen shows can be printed; a minimised window shows
    // nothing.
    QRect part;
    if (!window->isMinimized()) {
        const QRect onScreen(window->mapToGlobal(QPoint(0, 0)), window->size());
        const QScreen* screen = window->screen();
        // Without a screen, the whole window counts as visible.
        part = screen ? VisibleWindowPart(onScreen, screen->availableGeometry())
                      : QRect(QPoint(0, 0), window->size());
    }
    // An empty part, from a minimised or fully hidden window, leaves the pixmap null, and that is
    // reported as a grab failure.
    const QPixmap grabbed = part.isEmpty() ? QPixmap() : window->grab(part);
    if (grabbed.isNull()) {
        Report("Cannot get device context for window to be printed");
        return;
    }
    const QImage image = grabbed.toImage();
    if (image.isNull()) {
        Report("Cannot create compatible bitmap for window to be printed");
        return;
    }
    const QRect target = PrintPlacement(image.size(), QSize(printer.width(), printer.height()), margin);

    printer.setDocName(QStringLiteral("Kestrelmonde window screenshot"));
    QPainter painter;
    // If the painter cannot start on the printer, nothing is printed and nothing is reported.
    if (!painter.begin(&printer))
        return;
    // Without smoothing, each image pixel becomes a sharp k by k block.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, image);
    painter.end();
}

}  // namespace km
