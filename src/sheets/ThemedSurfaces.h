#pragma once
// The body of a tab control behind a page: the pages and the option tabs
// paint it, and their labels and check boxes let it show through. The
// current style draws it; the classic look (the plain "Windows" style)
// keeps the plain dialog colour.

#include <QBrush>

class QPainter;
class QWidget;

namespace km {

// True while the style draws a themed tab body.
bool ThemeApplies();

// Replaces the brush by the tab body at the window's size; an empty brush
// when the theme does not apply. Callers remake it after each resize.
void CreateThemedTabBrush(QBrush& brush, const QWidget& window);

// Paints the tab body over the window; false when the theme does not apply.
bool DrawThemedTabBackground(const QWidget& window, QPainter& painter);

// Lets the page's body show through one child: labels, check boxes and
// buttons become transparent (they show what the page paints, so the
// brush is not needed for it); edits, combo boxes and lists keep their own
// background. False when nothing was done.
bool ThemedCtlColor(const QWidget& page, QWidget& child, const QBrush& brush);

}  // namespace km
