// The three-dimensional graph types except the pie: bars, stacked bars and
// ribbons in the depth box, and the row bars on the slanted floor.
#include "charts/control/CGraph.h"

#include <algorithm>
#include <map>
#include <utility>

#include "charts/control/ChartHitTests.h"
#include "charts/control/ChartNumbers.h"

namespace km {

namespace {

const QColor kBlack(0, 0, 0);

// The outline takes the fill colour. The pen and brush it replaced are put back, so the caller's
// drawing state is kept.
void FillFace(ChartDC& dc, const std::vector<QPoint>& face, const QColor& colour) {
    const ChartPen oldPen = dc.SelectPen(ChartPen{PenStyle::Solid, 1, colour});
    const ChartBrush oldBrush = dc.SelectBrush(ChartBrush{BrushStyle::Solid, colour});
    dc.Polygon(face);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

// A box of the bar types: the front, a darker right side and a lighter top
// running back by d.
void DrawBlock(ChartDC& dc, int left, int top, int right, int bottom, int d, const QColor& colour) {
    // The side and top share the front's right and top edges. They are drawn after the front, so
    // their fills cover those edges.
    const ChartPen oldPen = dc.SelectPen(ChartPen{PenStyle::Solid, 1, colour});
    const ChartBrush oldBrush = dc.SelectBrush(ChartBrush{BrushStyle::Solid, colour});
    dc.Rectangle(left, top, right, bottom);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
    FillFace(dc,
             {QPoint(right, top), QPoint(right, bottom), QPoint(right + d, bottom - d),
              QPoint(right + d, top - d)},
             DarkenColor(colour, 35));
    FillFace(dc,
             {QPoint(left, top), QPoint(right, top), QPoint(right + d, top - d), QPoint(left + d, top - d)},
             LightenColor(colour));
}

// A point moved back in depth goes right and up by the same offset, the slant DrawBlock also uses
// with d.
QPoint Back(QPoint p, int offset) {
    return p + QPoint(offset, -offset);
}

// One segment of a ribbon between the depth offsets front and back.
void DrawRibbonSegment(ChartDC& dc, QPoint from, QPoint to, int front, int back, const QColor& colour) {
    const ChartPen edgePen{PenStyle::Solid, 2, kBlack};
    ChartPen oldPen = dc.SelectPen(edgePen);
    dc.Line(Back(from, front).x(), Back(from, front).y(), Back(to, front).x(), Back(to, front).y());
    dc.Line(Back(from, back).x(), Back(from, back).y(), Back(to, back).x(), Back(to, back).y());
    dc.Line(Back(from, back).x(), Back(from, back).y(), Back(from, front).x(), Back(from, front).y());
    dc.Line(Back(to, back).x(), Back(to, back).y(), Back(to, front).x(), Back(to, front).y());
    // Rise and run are in screen pixels, with up as positive. A segment rising at 45 degrees runs
    // along the depth slant, so its face has no area.
    const int rise = from.y() - to.y(), run = to.x() - from.x();
    if (rise == run) {
        // Parallel to the depth: the face has no area.
        dc.Line(Back(to, back).x(), Back(to, back).y(), Back(to, front).x(), Back(to, front).y());
        dc.SelectPen(oldPen);
        return;
    }
    dc.SelectPen(ChartPen{PenStyle::Solid, 1, kBlack});
    const ChartBrush oldBrush = dc.SelectBrush(
        ChartBrush{BrushStyle::Solid, rise > run ? DarkenColor(colour, 55) : LightenColor(colour)});
    dc.Polygon({Back(from, front), Back(from, back), Back(to, back), Back(to, front)});
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

}  // namespace

int CGraph::BlockHeight(float value) const {
    const double range = double(maximum_) - double(minimum_);
    const double scale = range == 0.0 ? 0.0 : plotHeight_ / range;
    const double above = double(value) - double(minimum_);
    int h = TruncPixel(scale * above);
    if (above > 0 && h < 1)
        h = TruncPixel(scale);
    return std::min(h, plotHeight_);
}

void CGraph::Draw3DBarGraph(ChartDC& dc) {
    const int count = int(series_.size());
    const int sets = dataSetCount_;
    if (count == 0 || sets <= 0)
        return;
    // Each series gets a column of width w, and its data sets share 80% of it. With 400 pixels, 4
    // series and 2 sets: w = 100, b = 40, and a group of 80 is centred on the column.
    const int w = plotWidth_ / count;
    const int b = TruncPixel(w * 0.8 / sets);
    const int group = sets * b;
    for (int k = 1; k <= count; ++k) {
        const CGraphSeries& series = *series_[size_t(k - 1)];
        for (int i = 0; i < sets; ++i) {
            const float v = series.GetValue(i);
            if (v <= -1)
                continue;  // its slot stays empty
            const int h = BlockHeight(v);
            // A bar of no height draws nothing, not even its lid.
            if (h <= 0)
                continue;
            // The offset comes from i, not from the number of bars drawn, so skipped sets leave
            // gaps.
            const int left = ColumnX(k) - group / 2 + i * b;
            DrawBlock(dc, left, plotBottom_ - h, left + b, plotBottom_, depth_, ColorOf(i));
        }
    }
}

void CGraph::Draw3DStackedBarGraph(ChartDC& dc) {
    const int count = int(series_.size());
    if (count == 0)
        return;
    const int w = plotWidth_ / count;
    // There is one bar per series, 80% of its column width.
    const int bw = TruncPixel(w * 0.8);
    for (int k = 1; k <= count; ++k) {
        const CGraphSeries& series = *series_[size_t(k - 1)];
        const int left = ColumnX(k) - bw / 2;
        int top = plotBottom_;
        for (int i = 0; i < dataSetCount_; ++i) {
            const CGraphDataSet* d = series.FindData(i);
            // Segments stack upward from the plot bottom in data-set order. A marked-missing or
            // absent data set leaves top where it is.
            if (d && d->value <= -1)
                continue;
            const int h = d ? BlockHeight(d->value) : 0;
            if (h > 0)
                DrawBlock(dc, left, top - h, left + bw, top, depth_, ColorOf(i));
            top -= h;
        }
    }
}

void CGraph::Draw3DLineGraph(ChartDC& dc) {
    const int count = int(series_.size());
    const int sets = dataSetCount_;
    if (count == 0 || sets <= 0)
        return;
    const int w = plotWidth_ / count;
    // The depth is split into one lane of e pixels per set. With depth 30 and 3 sets, set 0 spans
    // offsets 30 to 20 and set 2 spans 10 to 0.
    const int e = depth_ / sets;
    // From the rearmost ribbon (index 0) to the front one.
    for (int i = 0; i < sets; ++i) {
        const int front = (sets - i) * e, back = (sets - i - 1) * e;
        // Each ribbon starts at the plot's bottom-left corner, so its first segment rises from
        // there.
        QPoint previous(plotLeft_, plotBottom_);
        for (int k = 1; k <= count; ++k) {
            const float v = series_[size_t(k - 1)]->GetValue(i);
            // A missing value is skipped, and the next segment joins the last drawn point,
            // bridging the gap.
            if (v <= -1)
                continue;
            const QPoint point((w + 1) * k + plotLeft_, PlainLineRow(v));
            DrawRibbonSegment(dc, previous, point, front, back, ColorOf(i));
            previous = point;
        }
    }
}

void CGraph::Draw3DRowBarGraph(ChartDC& dc) {
    const int count = int(series_.size());
    if (count == 0)
        return;
    // u is half the plot width less 60 pixels, and hh is half the plot height. Each row steps left
    // by u / count and down by hh / count. Prism depth is (dx, dy), one row step back.
    const double u = (plotWidth_ - 60) / 2.0, hh = plotHeight_ / 2.0;
    const int dx = TruncPixel(u / count), dy = TruncPixel(-hh / count);
    struct Prism {
        const CGraphSeries* series;
        int row;  // series number, from 1
        int index;
        ChartRect front;
    };
    std::vector<Prism> prisms;
    for (int k = 1; k <= count; ++k) {
        const CGraphSeries* series = series_[size_t(k - 1)].get();
        const int sets = series->GetDataCount();
        // dataSetCount_ is overwritten for each series and ends holding the last series' count.
        dataSetCount_ = sets;
        // A series without data sets (an iteration with no tracked work
        // type) has no width to share out.
        if (sets == 0)
            continue;
        // Each data set gets an equal slice s of the row width u.
        const int s = TruncPixel(u / sets);
        // The first row's baseline lies hh / count below the plot's vertical middle; the last
        // row's lies on the plot bottom.
        const int yb = TruncPixel(plotBottom_ - hh + k * hh / count);
        for (int i = 0; i < sets; ++i) {
            const CGraphDataSet* d = series->FindData(i);
            // Zero and absent entries make no prism and cannot be hovered.
            if (!d || d->value == 0.0f)
                continue;
            // Values are percents, and 100 reaches hh. With hh = 150, a value of 40 gives 60
            // pixels.
            const int h = TruncPixel(d->value * hh / 100);
            const int x0 = TruncPixel(plotLeft_ + u + i * s - k * u / count);
            prisms.push_back(Prism{series, k, i, ChartRect{x0, yb - h, x0 + s, yb}});
        }
    }

    // The hit-test outline is the front's top-left corner, the top face running back by (dx, dy),
    // the right side and the front's bottom.
    auto outline = [&](const ChartRect& f) {
        return std::vector<QPoint>{QPoint(f.left, f.top),
                                   QPoint(f.left + dx, f.top + dy),
                                   QPoint(f.right + dx, f.top + dy),
                                   QPoint(f.right + dx, f.bottom + dy),
                                   QPoint(f.right, f.bottom),
                                   QPoint(f.left, f.bottom)};
    };
    // The frontmost, rightmost prism under the mouse wins.
    const Prism* hovered = nullptr;
    // Prisms are stored row by row from the back, with index ascending. Walking in reverse
    // therefore tests the front row's highest index first.
    for (auto it = prisms.rbegin(); it != prisms.rend() && !hovered; ++it)
        if (PolygonContains(outline(it->front), mouseX_, mouseY_))
            hovered = &*it;

    // While a prism is hovered, every row draws only the indices up to its index.
    auto drawn = [&](const Prism& prism) { return !hovered || prism.index <= hovered->index; };
    // The prism of the same index one row further front is drawn later and
    // paints over the lower part of this one's front face.
    std::map<std::pair<int, int>, const Prism*> byPlace;
    // Each row holds each index at most once, so every key is unique.
    for (const Prism& prism : prisms)
        byPlace[{prism.row, prism.index}] = &prism;
    // This is the part of this prism's front overlapped by the next row's prism at the same index.
    // It is empty when that prism is absent or not drawn, and is passed to the gradient fill as
    // the covered part.
    auto coveredLater = [&](const Prism& prism) {
        const auto next = byPlace.find({prism.row + 1, prism.index});
        if (next == byPlace.end() || !drawn(*next->second))
            return ChartRect{};
        const ChartRect& a = prism.front;
        const ChartRect& b = next->second->front;
        return ChartRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                         std::min(a.bottom, b.bottom)};
    };

    // Stored order paints the back rows first, so the front rows overlap them.
    for (const Prism& prism : prisms) {
        // The prisms of higher indices would hide the hovered one.
        if (!drawn(prism))
            continue;
        QColor colour = ColorOf(prism.index);
        // The hover text is set during painting, and TrackMouse's rendering reads it afterwards.
        if (&prism == hovered) {
            colour = highlightColor_;
            hoverText_ = FormatHoverText(prism.series, prism.index);
        }
        const ChartRect& f = prism.front;
        DrawGradientPolygon(colour, dc, f, f.left + dx, f.top + dy, f.right + dx, f.bottom + dy,
                            coveredLater(prism));
    }
}

}  // namespace km
