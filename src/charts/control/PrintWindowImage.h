#pragma once
// Prints a window's current image on one page of the default printer,
// without a print dialog, enlarged by a whole number and placed at the
// margins (in per cent of the printable area).

#include <QRect>
#include <QSize>

class QPrinter;
class QWidget;

namespace km {

void PrintWindowImage(QWidget* window, int margin);
// The same on a printer the caller has set up (a PDF file in tests).
void PrintWindowImage(QWidget* window, int margin, QPrinter& printer);

// The part of a window (in screen coordinates) inside the work area, in the
// window's own coordinates; empty when none of it is visible.
QRect VisibleWindowPart(const QRect& windowOnScreen, const QRect& workArea);
// Where an image of the given size lands on a page of the given printable
// size: at the margins, enlarged by the largest whole number that keeps it
// narrower and lower than the room between them, never below 1.
QRect PrintPlacement(QSize image, QSize page, int margin);

}  // namespace km
