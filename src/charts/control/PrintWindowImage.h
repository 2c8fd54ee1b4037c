#pragma once
// Prints a window's current image on one page of the default printer,
// without a print dialog, enlarged by a whole number and placed at the
// margins (in per cent of the printable area).

#include <QRect>

class QPrinter;
class QWidget;

namespace km {

void PrintWindowImage(QWidget* window, int margin);
// The same on a printer the caller has set up (a PDF file in tests).
void PrintWindowImage(QWidget* window, int margin, QPrinter& printer);

// The part of a window (in screen coordinates) inside the work area, in the
// window's own coordinates; empty when none of it is visible.
QRect VisibleWindowPart(const QRect& windowOnScreen, const QRect& workArea);
// The largest whole k with k * width below availableWidth and k * height
// below availableHeight, at least 1.
int PrintEnlargement(int width, int height, int availableWidth, int availableHeight);

}  // namespace km
