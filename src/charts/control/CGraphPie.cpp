// The flat and the three-dimensional pie: one pie per series, side by side,
// with a percentage label on a leader line for every slice.
#include "charts/control/CGraph.h"

#include <algorithm>
#include <functional>

#include "charts/control/ChartNumbers.h"
#include "charts/control/PieGeometry.h"

namespace km {

namespace {

// A ray point far out, so that the platform's pie, which takes its angles
// from points, keeps the slice's true angle.
constexpr double kRayLength = 10000.0;

// A pie's centre and radius. Box gives its bounding square, moved down by `down` pixels for the
// lower face of the three-dimensional pie.
struct PieBox {
    QPoint centre;
    int r = 0;
    ChartRect Box(int down = 0) const {
        return ChartRect{centre.x() - r, centre.y() - r + down, centre.x() + r, centre.y() + r + down};
    }
};

// Fills and outlines one wedge in a single colour. It then selects the previous pen and brush
// again, so the caller's context is left as it was.
void DrawWedge(ChartDC& dc, const ChartRect& box, QPoint from, QPoint to, const QColor& colour) {
    const ChartPen oldPen = dc.SelectPen(ChartPen{PenStyle::Solid, 1, colour});
    const ChartBrush oldBrush = dc.SelectBrush(ChartBrush{BrushStyle::Solid, colour});
    dc.Pie(box.left, box.top, box.right, box.bottom, from.x(), from.y(), to.x(), to.y());
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

// A slice of no angle draws nothing (the platform would draw the whole pie
// for two equal rays); a slice of the whole circle draws the whole pie.
bool HasWedge(const PieSlice& slice) {
    return slice.endAngle > slice.startAngle;
}
bool IsWholePie(const PieSlice& slice) {
    return slice.endAngle - slice.startAngle >= 360;
}

void DrawFlatSlices(ChartDC& dc, const PieBox& pie, const std::vector<PieSlice>& slices,
                    const std::function<QColor(int)>& colourOf) {
    for (size_t j = 0; j < slices.size(); ++j) {
        const PieSlice& slice = slices[j];
        if (!HasWedge(slice))
            continue;
        const QPoint to = DiamondPoint(pie.centre, pie.r, slice.endAngle);
        // The first slice starts from the angle-0 point raised by one pixel rather than from its
        // own start angle; each later slice starts from its own start angle.
        QPoint from = j == 0 ? DiamondPoint(pie.centre, pie.r, 0) + QPoint(0, -1)
                             : DiamondPoint(pie.centre, pie.r, slice.startAngle);
        // Equal start and end points make Pie draw the whole ellipse, which is what a slice of 360
        // degrees or more needs.
        if (IsWholePie(slice))
            from = to;
        DrawWedge(dc, pie.Box(), from, to, colourOf(slice.index));
    }
}

// The front of a slice's rim between its top edge and the same edge
// `thickness` lower: the part of its arc on the pie's lower half.
std::vector<QPoint> SliceWall(const PieBox& pie, const PieSlice& slice, int thickness) {
    // Only the part of the slice inside 0..180 degrees gets a wall. For a slice from 90 to 270,
    // the wall runs 90..180: 91 points along the rim, then 91 points `thickness` lower in reverse
    // order, which closes a band polygon.
    const int from = std::max(slice.startAngle, 0), to = std::min(slice.endAngle, 180);
    std::vector<QPoint> wall;
    if (thickness <= 0 || from >= to)
        return wall;
    for (int a = from; a <= to; ++a)
        wall.push_back(CirclePoint(pie.centre, pie.r, a));
    for (int a = to; a >= from; --a)
        wall.push_back(CirclePoint(pie.centre, pie.r, a) + QPoint(0, thickness));
    return wall;
}

void Draw3DSlices(ChartDC& dc, const PieBox& pie, const std::vector<PieSlice>& slices, int thickness,
                  const std::function<QColor(int)>& colourOf) {
    // Rays end at kRayLength from the centre, so the rounded integer point keeps the slice's angle
    // nearly exact.
    auto ray = [&](int angle) { return CirclePoint(pie.centre, kRayLength, angle); };
    // The first pass draws every slice's dark lower face and wall. The second pass then lays the
    // coloured top faces over them, and without this order a lower face could cover a neighbouring
    // top.
    for (const PieSlice& slice : slices) {
        if (!HasWedge(slice))
            continue;
        const QColor dark = DarkenColor(colourOf(slice.index), 35);
        const QPoint to = ray(slice.endAngle);
        const QPoint from = IsWholePie(slice) ? to : ray(slice.startAngle);
        DrawWedge(dc, pie.Box(thickness), from, to, dark);
        const std::vector<QPoint> wall = SliceWall(pie, slice, thickness);
        if (wall.empty())
            continue;
        const ChartPen oldPen = dc.SelectPen(ChartPen{PenStyle::Solid, 1, dark});
        const ChartBrush oldBrush = dc.SelectBrush(ChartBrush{BrushStyle::Solid, dark});
        dc.Polygon(wall);
        dc.SelectBrush(oldBrush);
        dc.SelectPen(oldPen);
    }
    // Top faces use the unshifted box, so the dark band shows only below them, `thickness` pixels
    // deep.
    for (const PieSlice& slice : slices) {
        if (!HasWedge(slice))
            continue;
        const QPoint to = ray(slice.endAngle);
        const QPoint from = IsWholePie(slice) ? to : ray(slice.startAngle);
        DrawWedge(dc, pie.Box(), from, to, colourOf(slice.index));
    }
}

}  // namespace

void CGraph::DrawPieGraph(ChartDC& dc) {
    DrawPies(dc, false);
}

void CGraph::Draw3DPieGraph(ChartDC& dc) {
    DrawPies(dc, true);
}

void CGraph::DrawPies(ChartDC& dc, bool threeD) {
    const int count = int(series_.size());
    if (count == 0)
        return;
    const ChartTextMetrics tm = dc.GetTextMetrics();
    const int cw = tm.maxCharWidth + 10, lh = tm.height + 6;
    // The pies share the shorter plot side, less three character widths each, and the radius is a
    // third of that share. For example, a 600 by 400 plot with two series and cw 20 gives r = (400
    // / 2 - 60) / 3 = 46.
    const int r = (std::min(plotWidth_, plotHeight_) / count - 3 * cw) / 3;
    // No room for a pie.
    if (r <= 0)
        return;
    const int cy = (plotHeight_ + 60) / 2;
    // The rim depth scales with the radius through depthFactor_.
    const int thickness = TruncPixel(r * depthFactor_);
    const auto colourOf = [this](int index) { return ColorOf(index); };
    for (int m = 1; m <= count; ++m) {
        const CGraphSeries& series = *series_[size_t(m - 1)];
        // A single pie is centred. Otherwise pie m sits at the centre of the m-th of `count` equal
        // columns, shifted 15 pixels right. With a plot width of 600, plotLeft_ 50, two series and
        // r 46, the first pie's box starts at 150 + 50 - 46 + 15 = 169, centre 215; the second
        // starts at 469.
        const int left = count == 1 ? plotLeft_ + plotWidth_ / 2 - r
                                    : (plotWidth_ / count / 2) * (2 * m - 1) + plotLeft_ - r + 15;
        const PieBox pie{QPoint(left + r, cy), r};
        const std::u16string title = series.GetLabel();
        // The title is shifted left by four pixels per character as a rough half width. It sits
        // below the pie by a line height, 1.5 radii and 15 pixels.
        dc.TextOut(left + r - 4 * int(title.size()), cy + lh + TruncPixel(1.5 * r) + 15, title);

        const std::vector<PieSlice> slices = MakePieSlices(series, dataSetCount_);
        if (threeD)
            Draw3DSlices(dc, pie, slices, thickness, colourOf);
        else
            DrawFlatSlices(dc, pie, slices, colourOf);

        std::vector<CGraphPieLabel> labels;
        for (const PieSlice& slice : slices) {
            // Each label is anchored on the same kind of point the slices were drawn with: a
            // circle point for the three-dimensional pie and a diamond point for the flat one.
            const QPoint middle = threeD ? CirclePoint(pie.centre, r, slice.middleAngle)
                                         : DiamondPoint(pie.centre, r, slice.middleAngle);
            labels.push_back(MakePieLabel(pie.centre, r, slice.middleAngle, middle, slice.label, cw, lh));
        }
        // Labels are spread apart before any are drawn, so the leader lines and texts use the
        // adjusted positions.
        SeparatePieLabels(labels, cw, lh);
        for (const CGraphPieLabel& label : labels) {
            dc.Line(label.lineStartX, label.lineStartY, label.lineEndX, label.lineEndY);
            dc.TextOut(label.textX, label.textY, label.text);
        }
    }
}

}  // namespace km
