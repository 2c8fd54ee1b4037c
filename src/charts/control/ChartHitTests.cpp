/*
 * Decides whether pixel (x, y) belongs to a rectangle, an inscribed ellipse or a polygon, in each
 * case by where the pixel's centre lies.
 */
#include "charts/control/ChartHitTests.h"

namespace km {

bool RectContains(const ChartRect& rect, int x, int y) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

bool EllipseContains(const ChartRect& box, int x, int y) {
    if (box.IsEmpty())
        return false;
    const double rx = box.Width() / 2.0, ry = box.Height() / 2.0;
    // These are the pixel centre's offsets scaled to the radii. For box (0,0)-(10,4), pixel (0,2)
    // sums to 0.81 + 0.0625 and is inside; pixel (0,0) sums to 0.81 + 0.5625 and is outside.
    const double dx = (x + 0.5 - (box.left + rx)) / rx;
    const double dy = (y + 0.5 - (box.top + ry)) / ry;
    return dx * dx + dy * dy <= 1.0;
}

bool PolygonContains(const std::vector<QPoint>& outline, int x, int y) {
    const double px = x + 0.5, py = y + 0.5;
    bool inside = false;
    const size_t n = outline.size();
    // j trails i, so the first edge joins the last vertex to the first. An empty outline skips the
    // loop and contains nothing.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        // The division runs only when yi and yj lie on opposite sides of py, so yj - yi is never 0
        // there.
        const double xi = outline[i].x(), yi = outline[i].y();
        const double xj = outline[j].x(), yj = outline[j].y();
        // Half-open in y, so a vertex shared by two edges counts once.
        if ((yi > py) != (yj > py) && px < xi + (py - yi) * (xj - xi) / (yj - yi))
            inside = !inside;
    }
    return inside;
}

}  // namespace km
