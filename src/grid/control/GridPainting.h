#pragma once
// The few drawing primitives the grid and its cells are written with, in
// the pixel arithmetic of their rectangles: fills and lines cover
// [left, right) x [top, bottom), a line leaves out its end point, and text
// is laid out in a rectangle by the cell's format flags.

#include "grid/control/GridTypes.h"

#include <QColor>

#include <string_view>

class QPainter;
class QImage;

namespace km {

class GridFont;

inline QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

void FillSolidRect(QPainter& p, const GridRect& rect, COLORREF colour);
// A one-pixel horizontal or vertical line from (x1, y1) up to, but not
// including, (x2, y2).
void DrawLine(QPainter& p, int x1, int y1, int x2, int y2, COLORREF colour);
// A one-pixel frame just inside `rect`.
void FrameRect(QPainter& p, const GridRect& rect, COLORREF colour);
// The editable-cell pattern: `colour` with two grey dots in every 8 x 8
// tile, at (7, 0) and (3, 4) counted from the rectangle's corner.
void FillEditable(QPainter& p, const GridRect& rect, COLORREF colour);
// One image of the grid's image list at (x, y).
void DrawGridImage(QPainter& p, int x, int y, const QImage& image);
// Text in `rect` with DT_* alignment, single-line centring, end ellipsis
// and clipping as the format asks.
void DrawCellText(QPainter& p, const GridFont& font, const GridRect& rect, std::u16string_view text,
                  uint32_t format, COLORREF colour);

// The two tick images (8 x 13) of the grid's image list.
const QImage& TickImage(int index);

}  // namespace km
