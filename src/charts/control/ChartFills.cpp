/*
 * Draws the shaded fills of chart items on a ChartDC. The colour helpers derive the darker edge
 * colour and the face colours. The bar and the prism shade each half of a front face from the edge
 * colour to the full colour at the middle. The prism also shades its top and right faces with
 * triangles that run from the edge colour at the front corner to the full colour at the back. The
 * two sector fills set a brush, pen or clip on the dc for one polygon and restore or remove it
 * before they return.
 */
#include "charts/control/ChartFills.h"

#include <algorithm>
#include <vector>

namespace km {

QColor ShadeEdgeColor(const QColor& color) {
    // Integer division truncates, so (90, 150, 255) becomes (60, 100, 170).
    return QColor((2 * color.red()) / 3, (2 * color.green()) / 3, (2 * color.blue()) / 3);
}

QColor LightenColor(const QColor& color) {
    // Each component saturates, so (230, 100, 0) becomes (255, 135, 35).
    return QColor(std::min(color.red() + 35, 255), std::min(color.green() + 35, 255),
                  std::min(color.blue() + 35, 255));
}

QColor DarkenColor(const QColor& color, int k) {
    // With k = 50, (30, 80, 200) becomes (0, 30, 150).
    return QColor(std::max(color.red() - k, 0), std::max(color.green() - k, 0),
                  std::max(color.blue() - k, 0));
}

void DrawGradientBar(const QColor& color, const ChartRect& rect, ChartDC& dc) {
    const QColor edge = ShadeEdgeColor(color);
    // For left 10 and right 21 the middle is 15, so the right half gets the odd column.
    const int middle = rect.left + (rect.right - rect.left) / 2;
    dc.GradientRect(ChartRect{rect.left, rect.top, middle, rect.bottom}, edge, color, false);
    dc.GradientRect(ChartRect{middle, rect.top, rect.right, rect.bottom}, color, edge, false);
    dc.FrameRect(rect, QColor(0, 0, 0));
}

namespace {

// rect without cut: up to four rectangles.
std::vector<ChartRect> Subtract(const ChartRect& rect, const ChartRect& cut) {
    // c is the overlap of the two rectangles. For rect (0,0)-(10,10) and cut (3,4)-(20,6), c is
    // (3,4)-(10,6), and the parts are the band above, the band below and the left strip
    // (0,4)-(3,6). The right strip (10,4)-(10,6) is empty and is erased.
    const ChartRect c{std::max(rect.left, cut.left), std::max(rect.top, cut.top),
                      std::min(rect.right, cut.right), std::min(rect.bottom, cut.bottom)};
    // Without an overlap, rect comes back whole as the only part.
    if (c.IsEmpty())
        return {rect};
    std::vector<ChartRect> parts{ChartRect{rect.left, rect.top, rect.right, c.top},
                                 ChartRect{rect.left, c.bottom, rect.right, rect.bottom},
                                 ChartRect{rect.left, c.top, c.left, c.bottom},
                                 ChartRect{c.right, c.top, rect.right, c.bottom}};
    std::erase_if(parts, [](const ChartRect& r) { return r.IsEmpty(); });
    return parts;
}

void GradientRectExcept(ChartDC& dc, const ChartRect& rect, const QColor& from, const QColor& to,
                        const ChartRect& except) {
    // Only the parts of rect outside except are shaded; each call still passes the whole rect
    // along with its part.
    for (const ChartRect& part : Subtract(rect, except))
        dc.GradientRect(rect, from, to, false, part);
}

}  // namespace

void DrawGradientPolygon(const QColor& color, ChartDC& dc, const ChartRect& front, int x0, int y0, int x1,
                         int y1, const ChartRect& coveredLater) {
    const QColor edge = ShadeEdgeColor(color);
    const int middle = front.left + (front.right - front.left) / 2;
    GradientRectExcept(dc, ChartRect{front.left, front.top, middle, front.bottom}, edge, color, coveredLater);

    const QPoint topLeft(front.left, front.top), topRight(front.right, front.top);
    const QPoint backLeft(x0, y0), backRight(x1, y0);
    // Top face: two triangles between the front's top edge and the back edge at y0, with the edge
    // colour only at topLeft.
    dc.GradientTriangle(topLeft, edge, backLeft, color, backRight, color);
    dc.GradientTriangle(topLeft, edge, backRight, color, topRight, color);

    const QPoint bottomRight(front.right, front.bottom), backBottom(x1, y1);
    // Right face: two triangles between the front's right edge and the back edge at x1, with the
    // edge colour only at bottomRight.
    dc.GradientTriangle(bottomRight, edge, backBottom, color, backRight, color);
    dc.GradientTriangle(bottomRight, edge, backRight, color, topRight, color);

    GradientRectExcept(dc, ChartRect{middle, front.top, front.right, front.bottom}, color, edge,
                       coveredLater);
    // The outlines come last so that no fill covers them: the front frame, the top right edge
    // running back, and the back outline from topLeft round to (x1, y1).
    dc.FrameRect(front, QColor(0, 0, 0));
    dc.Line(front.right, front.top, x1, y0);
    dc.Polyline({topLeft, backLeft, backRight, backBottom});
}

void DrawHatchedSector(ChartDC& dc, const SectorQuad& quad) {
    // The brush and pen that were selected before are put back afterwards, pen first, so the dc
    // ends as it began.
    const ChartBrush oldBrush = dc.SelectBrush(ChartBrush{BrushStyle::DiagCross, QColor(120, 182, 123)});
    const ChartPen oldPen = dc.SelectPen(ChartPen{PenStyle::Null, 0, QColor()});
    dc.Polygon({quad.begin(), quad.end()});
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
}

void DrawTranslucentSector(ChartDC& dc, const SectorQuad& quad, int clipRight, int clipBottom, int clipTop) {
    // The quadrilateral's bounding box, grown from its first corner.
    ChartRect box{quad[0].x(), quad[0].y(), quad[0].x(), quad[0].y()};
    for (const QPoint& p : quad) {
        box.left = std::min(box.left, p.x());
        box.right = std::max(box.right, p.x());
        box.top = std::min(box.top, p.y());
        box.bottom = std::max(box.bottom, p.y());
    }
    // An empty box returns before any clip is set, so only the path below has to remove one.
    if (box.IsEmpty())
        return;
    // The clip keeps the wash inside the quadrilateral; blend only limits the rectangle handed to
    // BlendWhite.
    dc.IntersectClipPolygon({quad.begin(), quad.end()});
    ChartRect blend = box;
    blend.right = std::min(blend.right, clipRight);
    blend.bottom = std::min(blend.bottom, clipBottom);
    // When the box starts above clipTop, the blend keeps its height but moves to start one row
    // below clipTop. For example, top 10, bottom 60, clipTop 20 and clipBottom 100 give rows 21 to
    // 71.
    if (clipTop != 0 && box.top < clipTop) {
        const int height = blend.Height();
        blend.top = clipTop + 1;
        blend.bottom = std::min(blend.top + height, clipBottom);
    }
    if (!blend.IsEmpty())
        dc.BlendWhite(blend, 127);
    dc.RemoveClip();
}

}  // namespace km
