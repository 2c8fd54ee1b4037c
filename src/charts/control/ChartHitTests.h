#pragma once
// Which pixels belong to a chart item when the mouse is tested against it.
// A pixel belongs to a shape when its centre lies inside the shape, so an
// item claims exactly the pixels that its fill covers: rectangles keep their
// left and top edge and leave out their right and bottom edge, the platform
// rule that the drawing follows too.

#include <QPoint>

#include <vector>

#include "charts/control/ChartDC.h"

namespace km {

// Left and top edges inside, right and bottom edges outside; an empty
// rectangle holds no pixel.
bool RectContains(const ChartRect& rect, int x, int y);
// The ellipse inscribed in the box (right and bottom edge exclusive).
bool EllipseContains(const ChartRect& box, int x, int y);
// The polygon's interior by the even-odd rule.
bool PolygonContains(const std::vector<QPoint>& outline, int x, int y);

}  // namespace km
