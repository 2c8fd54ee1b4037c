/*
 * Implements ChartDC over a QPainter. The constructor saves the painter's state and the destructor
 * restores it, so a ChartDC must be created and destroyed while the painter is active. Pen, brush
 * and background mode are passed to the painter as soon as they are selected. The font, text
 * colour and alignment are only stored, and are applied on each TextOut or metrics query. Fonts
 * are requested by cell height and turned into Qt pixel sizes through a cached per-face ratio. Box
 * shapes shrink their QRect by one pixel so the right and bottom edges stay out, and tall shaded
 * fills go through row bands.
 */
#include "charts/control/ChartDC.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace km {

namespace {

// Cell height (ascent plus descent) per pixel of em size for a face, so that
// a font asked for by its cell height gets the same cell as on the platform
// the chart layouts were made for.
double CellPerEm(const QString& face, int weight) {
    // Each face and weight pair is measured once and kept for the life of the process.
    static QHash<QString, double> cache;
    const QString key = face + QLatin1Char('/') + QString::number(weight);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QFont probe(face);
    // Measuring at 1000 pixels keeps rounding out of the ratio.
    probe.setPixelSize(1000);
    probe.setWeight(QFont::Weight(weight));
    QFontMetricsF m(probe);
    double ratio = (m.ascent() + m.descent()) / 1000.0;
    // Written as a negation so that a NaN ratio also falls back to 1, which makes the pixel size
    // equal to the cell height.
    if (!(ratio > 0.1))
        ratio = 1.0;
    cache.insert(key, ratio);
    return ratio;
}

QFont ToQFont(const ChartFont& f) {
    QFont font(f.face);
    // Weights are clamped to the 100..900 range QFont accepts.
    const int weight = std::clamp(f.weight, 100, 900);
    font.setWeight(QFont::Weight(weight));
    const int cell = std::max(1, f.height);
    // With a cell height of 16 and a ratio of 1.15, the pixel size is lround(13.9) = 14; a result
    // below 1 is raised to 1.
    font.setPixelSize(std::max(1, int(std::lround(cell / CellPerEm(f.face, weight)))));
    return font;
}

QRect ToQRect(const ChartRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// Qt's raster engine hands every shaded or blended fill of more than about
// a hundred rows to its thread pool. The charts draw hundreds of small
// shaded shapes per repaint, where that hand-over costs far more than the
// fill itself (tenfold on a busy machine), so such fills go in bands of
// rows that stay on the painting thread.
constexpr int kBandRows = 64;

// Calls fill(band) for each band of rows of bounds.
template <class Fill>
void InBands(const QRect& bounds, Fill fill) {
    // For bounds with rows 0..149, the bands are rows 0..63, 64..127 and 128..149; the last band
    // is 22 rows.
    for (int top = bounds.top(); top <= bounds.bottom(); top += kBandRows)
        fill(QRect(bounds.left(), top, bounds.width(), std::min(kBandRows, bounds.bottom() + 1 - top)));
}

// Draws a shape band by band, clipped to each band.
template <class Draw>
void InClippedBands(QPainter& painter, const QRect& bounds, Draw draw) {
    // A shape no taller than one band is drawn once, with no save or clip.
    if (bounds.height() <= kBandRows) {
        draw();
        return;
    }
    InBands(bounds, [&](const QRect& band) {
        painter.save();
        // An existing clip is intersected rather than replaced, so the band never widens the
        // caller's clip.
        painter.setClipRect(band, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        draw();
        painter.restore();
    });
}

}  // namespace

ChartFont ChartTextFont(int height, int escapement) {
    ChartFont font;
    font.height = height;
    font.escapement = escapement;
    return font;
}

ChartDC::ChartDC(QPainter& painter, int bitsPerPixel) : painter_(painter), bitsPerPixel_(bitsPerPixel) {
    // Antialiasing is off so that lines and fills land on whole pixels, as the chart geometry
    // expects.
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_.setBackground(QBrush(bkColor_));
    // Matches the default bkMode_ of Opaque, so the painter and the stored mode agree from the
    // start.
    painter_.setBackgroundMode(Qt::OpaqueMode);
    ApplyPen();
    ApplyBrush();
}

ChartDC::~ChartDC() {
    painter_.restore();
}

void ChartDC::ApplyPen() {
    if (pen_.style == PenStyle::Null) {
        painter_.setPen(Qt::NoPen);
        return;
    }
    QPen pen(pen_.color);
    if (pen_.width <= 1) {
        // Width 0 is Qt's cosmetic one-pixel pen. Dash lengths are in pen widths, so the dash
        // pattern is 18 pixels on and 6 off.
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);
        if (pen_.style == PenStyle::Dash)
            pen.setDashPattern({18, 6});
        if (pen_.style == PenStyle::Dot)
            pen.setDashPattern({3, 3});
    } else {
        // Wide pens are always solid and round-ended.
        pen.setWidth(pen_.width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    painter_.setPen(pen);
}

void ChartDC::ApplyBrush() {
    switch (brush_.style) {
        case BrushStyle::Null: painter_.setBrush(Qt::NoBrush); break;
        case BrushStyle::Solid: painter_.setBrush(QBrush(brush_.color)); break;
        case BrushStyle::DiagCross: painter_.setBrush(QBrush(brush_.color, Qt::DiagCrossPattern)); break;
    }
}

ChartPen ChartDC::SelectPen(const ChartPen& pen) {
    ChartPen old = pen_;
    pen_ = pen;
    ApplyPen();
    return old;
}

ChartBrush ChartDC::SelectBrush(const ChartBrush& brush) {
    ChartBrush old = brush_;
    brush_ = brush;
    ApplyBrush();
    return old;
}

ChartFont ChartDC::SelectFont(const ChartFont& font) {
    ChartFont old = font_;
    font_ = font;
    return old;
}

QColor ChartDC::SetTextColor(const QColor& color) {
    QColor old = textColor_;
    textColor_ = color;
    return old;
}

BkMode ChartDC::SetBkMode(BkMode mode) {
    BkMode old = bkMode_;
    bkMode_ = mode;
    painter_.setBackgroundMode(mode == BkMode::Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
    return old;
}

unsigned ChartDC::SetTextAlign(unsigned align) {
    unsigned old = textAlign_;
    textAlign_ = align;
    return old;
}

void ChartDC::MoveTo(int x, int y) {
    position_ = QPoint(x, y);
}

void ChartDC::LineTo(int x, int y) {
    // A null pen still moves the current position, so a following LineTo starts at the right
    // place.
    if (pen_.style != PenStyle::Null)
        painter_.drawLine(position_, QPoint(x, y));
    position_ = QPoint(x, y);
}

void ChartDC::Line(int x1, int y1, int x2, int y2) {
    MoveTo(x1, y1);
    LineTo(x2, y2);
}

void ChartDC::Polyline(const std::vector<QPoint>& points) {
    if (points.size() < 2 || pen_.style == PenStyle::Null)
        return;
    painter_.drawPolyline(points.data(), int(points.size()));
}

void ChartDC::Rectangle(int left, int top, int right, int bottom) {
    // An empty or inverted box draws nothing.
    if (right <= left || bottom <= top)
        return;
    // A QRect outline covers width + 1 pixels; the right and bottom edge stay out.
    painter_.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
}

void ChartDC::Ellipse(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top)
        return;
    painter_.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
}

void ChartDC::Polygon(const std::vector<QPoint>& points) {
    if (points.size() < 2)
        return;
    // Odd-even fill gives the alternate fill mode.
    painter_.drawPolygon(points.data(), int(points.size()), Qt::OddEvenFill);
}

void ChartDC::Pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    if (right <= left || bottom <= top)
        return;
    // The centre is kept in doubles so that an odd-sized box keeps its half pixel.
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    // Qt counts angles counter-clockwise from three o'clock in sixteenths of
    // a degree, with y growing upwards.
    auto angle = [&](int x, int y) {
        // Using cy - y turns screen y into Qt's upward y. A point straight above the centre gives
        // atan2(positive, 0) = 90 degrees, which is 1440.
        return int(std::lround(std::atan2(cy - y, x - cx) * 180.0 / std::numbers::pi * 16.0));
    };
    const int start = angle(x1, y1);
    int span = angle(x2, y2) - start;
    // Equal rays give a span of 0, which becomes 5760: the whole ellipse. A negative span wraps
    // around, so the wedge always runs counter-clockwise. Start 1440 with end 0 gives -1440, which
    // becomes 4320.
    while (span <= 0)
        span += 360 * 16;
    painter_.drawPie(QRect(left, top, right - left - 1, bottom - top - 1), start, span);
}

void ChartDC::FillRect(const ChartRect& rect, const QColor& color) {
    if (rect.IsEmpty())
        return;
    painter_.fillRect(ToQRect(rect), color);
}

void ChartDC::FrameRect(const ChartRect& rect, const QColor& color) {
    if (rect.IsEmpty())
        return;
    const int w = rect.Width(), h = rect.Height();
    // Four one-pixel strips; the bottom and right strips sit at bottom - 1 and right - 1, inside
    // the exclusive edges.
    painter_.fillRect(QRect(rect.left, rect.top, w, 1), color);
    painter_.fillRect(QRect(rect.left, rect.bottom - 1, w, 1), color);
    painter_.fillRect(QRect(rect.left, rect.top, 1, h), color);
    painter_.fillRect(QRect(rect.right - 1, rect.top, 1, h), color);
}

void ChartDC::GradientRect(const ChartRect& rect, const QColor& from, const QColor& to, bool vertical) {
    GradientRect(rect, from, to, vertical, rect);
}

void ChartDC::GradientRect(const ChartRect& rect, const QColor& from, const QColor& to, bool vertical,
                           const ChartRect& part) {
    // Only the overlap with `part` is painted, but the gradient ends come from the whole rect, so
    // a part shows the same colours as the full fill would there.
    const QRect area = ToQRect(rect) & ToQRect(part);
    if (rect.IsEmpty() || area.isEmpty())
        return;
    // Qt samples a gradient at pixel centres; moving the ends by half a pixel
    // gives the first pixel the start colour exactly, as the platform does.
    QLinearGradient g = vertical ? QLinearGradient(0, rect.top + 0.5, 0, rect.bottom + 0.5)
                                 : QLinearGradient(rect.left + 0.5, 0, rect.right + 0.5, 0);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    const QBrush brush(g);
    InBands(area, [&](const QRect& band) { painter_.fillRect(band, brush); });
}

void ChartDC::GradientTriangle(QPoint p0, const QColor& c0, QPoint p1, const QColor& c1, QPoint p2,
                               const QColor& c2) {
    // Rotate so that p0 carries the odd colour and p1, p2 the shared one.
    if (c0 == c1 && c0 != c2) {
        std::swap(p0, p2);
        return GradientTriangle(p0, c2, p1, c1, p2, c0);
    }
    if (c0 == c2 && c0 != c1) {
        std::swap(p0, p1);
        return GradientTriangle(p0, c1, p1, c0, p2, c2);
    }
    QPolygon triangle({p0, p1, p2});
    const double dx = p2.x() - p1.x(), dy = p2.y() - p1.y();
    const double len2 = dx * dx + dy * dy;
    painter_.save();
    painter_.setPen(Qt::NoPen);
    // When p1 and p2 still differ in colour after the rotation, no two corners share a colour, and
    // the triangle is filled flat with c0; a zero-length edge is filled flat too.
    if (c1 != c2 || len2 == 0) {
        painter_.setBrush(c0);
    } else {
        // Barycentric shading with equal colours at p1 and p2 is linear
        // along the normal of the edge p1-p2.
        const double t = ((p0.x() - p1.x()) * dx + (p0.y() - p1.y()) * dy) / len2;
        const QPointF foot(p1.x() + t * dx, p1.y() + t * dy);
        // When p0 lies on the edge's line there is no direction to shade along, so the triangle is
        // filled with c1.
        if (QLineF(QPointF(p0), foot).length() < 0.5) {
            painter_.setBrush(c1);
        } else {
            QLinearGradient g(QPointF(p0) + QPointF(0.5, 0.5), foot + QPointF(0.5, 0.5));
            g.setColorAt(0, c0);
            g.setColorAt(1, c1);
            painter_.setBrush(QBrush(g));
        }
    }
    // Tall triangles are drawn band by band to keep their shaded fill on this thread.
    InClippedBands(painter_, triangle.boundingRect(),
                   [&] { painter_.drawPolygon(triangle, Qt::WindingFill); });
    painter_.restore();
}

void ChartDC::BlendWhite(const ChartRect& rect, int alpha) {
    if (rect.IsEmpty())
        return;
    painter_.save();
    // SourceOver is set explicitly, so the white blends over the existing pixels whatever
    // composition mode was set before. An alpha of 128 moves each pixel about halfway toward
    // white.
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QColor white(255, 255, 255, std::clamp(alpha, 0, 255));
    InBands(ToQRect(rect), [&](const QRect& band) { painter_.fillRect(band, white); });
    painter_.restore();
}

void ChartDC::TextOut(int x, int y, const std::u16string& text) {
    if (text.empty())
        return;
    const QString s = QString::fromStdU16String(text);
    const QFont font = ToQFont(font_);
    const QFontMetrics m(font, painter_.device());
    int dx = 0, dy = 0;
    // The masks pick the alignment bits: horizontally 0 is left, 2 is right and 6 is centre;
    // vertically 0 is top, 8 is bottom and 24 is baseline.
    const unsigned h = textAlign_ & kAlignCenter;
    if (h == kAlignRight)
        dx = -m.horizontalAdvance(s);
    else if (h == kAlignCenter)
        dx = -m.horizontalAdvance(s) / 2;
    const unsigned v = textAlign_ & kAlignBaseline;
    // drawText places its y on the baseline, so top alignment moves down by the ascent and bottom
    // alignment moves up by the descent. Baseline alignment needs no shift.
    if (v == kAlignTop)
        dy = m.ascent();
    else if (v == kAlignBottom)
        dy = -m.descent();
    painter_.save();
    painter_.setFont(font);
    painter_.setPen(textColor_);
    painter_.translate(x, y);
    // Escapement is counter-clockwise in tenths of a degree, while Qt rotates clockwise on screen.
    // For example, 900 becomes rotate(-90), and the text runs upward.
    if (font_.escapement != 0)
        painter_.rotate(-font_.escapement / 10.0);
    // The alignment offsets are applied after the rotation, so they follow the text's own
    // direction.
    painter_.drawText(QPoint(dx, dy), s);
    painter_.restore();
}

ChartTextMetrics ChartDC::GetTextMetrics() const {
    const QFontMetrics m(ToQFont(font_), painter_.device());
    ChartTextMetrics tm;
    tm.ascent = m.ascent();
    tm.descent = m.descent();
    // The height is taken as ascent plus descent, the same cell that ToQFont aimed for.
    tm.height = tm.ascent + tm.descent;
    tm.aveCharWidth = m.averageCharWidth();
    tm.maxCharWidth = m.maxWidth();
    return tm;
}

int ChartDC::GetTextExtent(const std::u16string& text) const {
    if (text.empty())
        return 0;
    const QFontMetrics m(ToQFont(font_), painter_.device());
    return m.horizontalAdvance(QString::fromStdU16String(text));
}

void ChartDC::SelectClipRect(const ChartRect& rect) {
    // Replaces any earlier clip, including a polygon clip.
    painter_.setClipRect(ToQRect(rect), Qt::ReplaceClip);
}

void ChartDC::IntersectClipPolygon(const std::vector<QPoint>& points) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addPolygon(QPolygonF(QPolygon(QList<QPoint>(points.begin(), points.end()))));
    path.closeSubpath();
    // Intersects with an existing clip if there is one, else starts a new clip from the polygon.
    painter_.setClipPath(path, painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void ChartDC::RemoveClip() {
    painter_.setClipping(false);
}

}  // namespace km
