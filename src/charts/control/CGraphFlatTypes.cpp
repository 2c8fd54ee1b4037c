// The flat graph types except the pie: lines, stacked bars, bars, plain
// lines, scatter and box-and-whisker.
#include "charts/control/CGraph.h"

#include <algorithm>
#include <limits>

#include "charts/control/BoxStatistics.h"
#include "charts/control/ChartHitTests.h"
#include "charts/control/ChartNumbers.h"

namespace km {

namespace {

// The line type's "no value": the largest float.
constexpr float kNoValue = std::numeric_limits<float>::max();

struct PointValue {
    float value = 0.0f;
    bool projected = false;
};

// A missing data point reads as value 0, not projected.
PointValue ReadPoint(const CGraphSeries& series, int index) {
    const CGraphDataSet* d = series.FindData(index);
    return d ? PointValue{d->value, d->projected != 0} : PointValue{};
}

}  // namespace

// Gives the centre of 1-based column k, where DrawCategoryLabels also places its labels; callers
// keep series_ non-empty. W 400, 8 series and L 60 give 85 for k 1.
int CGraph::ColumnX(int k) const {
    const int w = plotWidth_ / int(series_.size());
    return plotLeft_ + k * w - w / 2;
}

// For each data set, walks the series from left to right; each point's line is drawn from the
// previous point before the previous dot is drawn again over it.
void CGraph::DrawLineGraph(ChartDC& dc) {
    const int count = int(series_.size());
    if (count == 0)
        return;
    for (int s = 0; s < dataSetCount_; ++s) {
        const QColor colour = ColorOf(s);
        bool drawnBefore = false;
        QPoint previous;
        ChartRect previousDot;
        QColor previousFill;
        for (int k = 1; k <= count; ++k) {
            const CGraphSeries* series = series_[size_t(k - 1)].get();
            const PointValue point = ReadPoint(*series, s);
            // "No value" leaves a gap that the line bridges.
            if (point.value == kNoValue)
                continue;
            const QPoint here(ColumnX(k), ValueToY(point.value));
            // Projected points get a smaller dot and a thin dotted line leading into them.
            const int r = point.projected ? 3 : 4;
            const ChartRect dot{here.x() - r, here.y() - r, here.x() + r, here.y() + r};
            if (drawnBefore) {
                const ChartPen line = point.projected ? ChartPen{PenStyle::Dot, 1, colour}
                                                      : ChartPen{PenStyle::Solid, 2, colour};
                const ChartPen oldPen = dc.SelectPen(line);
                dc.Line(previous.x(), previous.y(), here.x(), here.y());
                dc.SelectPen(oldPen);
                // Lines never cover dots.
                const ChartBrush oldBrush = dc.SelectBrush(ChartBrush{BrushStyle::Solid, previousFill});
                dc.Ellipse(previousDot.left, previousDot.top, previousDot.right, previousDot.bottom);
                dc.SelectBrush(oldBrush);
            }
            QColor fill = colour;
            // The dot under the mouse is filled with the highlight and sets hoverText_; a later
            // hit overwrites it.
            if (EllipseContains(dot, mouseX_, mouseY_)) {
                fill = highlightColor_;
                hoverText_ = FormatHoverText(series, s);
            }
            const ChartBrush oldBrush = dc.SelectBrush(ChartBrush{BrushStyle::Solid, fill});
            dc.Ellipse(dot.left, dot.top, dot.right, dot.bottom);
            dc.SelectBrush(oldBrush);
            drawnBefore = true;
            previous = here;
            previousDot = dot;
            previousFill = fill;
        }
    }
}

// Each column stacks its sets from the bottom in set order across the column's full width; a
// missing set has no height.
void CGraph::DrawStackedBarGraph(ChartDC& dc) {
    const int count = int(series_.size());
    if (count == 0)
        return;
    const int w = plotWidth_ / count;
    for (int k = 1; k <= count; ++k) {
        const CGraphSeries* series = series_[size_t(k - 1)].get();
        const int left = ColumnX(k) - w / 2, right = left + w;
        int top = plotBottom_;
        for (int i = 0; i < dataSetCount_; ++i) {
            const CGraphDataSet* d = series->FindData(i);
            // A value of -1 or less leaves no gap: the next segment sits on
            // the one below.
            if (d && d->value <= -1)
                continue;
            const int h = d ? ValueToHeight(d->value) : 0;
            const ChartRect segment{left, top - h, right, top};
            QColor colour = ColorOf(i);
            // A segment under the mouse gets the highlight colour and sets hoverText_.
            if (RectContains(segment, mouseX_, mouseY_)) {
                colour = highlightColor_;
                hoverText_ = FormatHoverText(series, i);
            }
            // A segment of no height draws nothing, not even its frame.
            DrawGradientBar(colour, segment, dc);
            top -= h;
        }
    }
}

void CGraph::DrawBarGraph(ChartDC& dc) {
    const int count = int(series_.size());
    const int sets = dataSetCount_;
    if (count == 0 || sets <= 0)
        return;
    const int w = plotWidth_ / count;
    // Bars fill 60% of the column side by side, the group centred: w 50 and 3 sets give bars of 10
    // in a group of 30 that starts 15 left of the centre.
    const int b = TruncPixel(w * 0.6 / sets);
    const int group = sets * b;
    const double range = double(maximum_) - double(minimum_);
    // A zero range gives every bar zero height.
    const double scale = range == 0.0 ? 0.0 : (plotHeight_ - 10) / range;
    for (int k = 1; k <= count; ++k) {
        const CGraphSeries& series = *series_[size_t(k - 1)];
        for (int i = 0; i < sets; ++i) {
            const float v = series.GetValue(i);
            if (v <= -1)
                continue;  // its slot stays empty
            const double above = double(v) - double(minimum_);
            int h = TruncPixel(scale * above);
            // A value above the minimum whose height truncates to 0 is raised to the height of one
            // whole value unit, which is still 0 when the scale is below 1.
            if (above > 0 && h < 1)
                h = TruncPixel(scale);
            h = std::min(h, plotHeight_);
            const int left = ColumnX(k) - group / 2 + i * b;
            const ChartBrush oldBrush = dc.SelectBrush(ChartBrush{BrushStyle::Solid, ColorOf(i)});
            dc.Rectangle(left, plotBottom_ - h, left + b, plotBottom_);
            dc.SelectBrush(oldBrush);
        }
    }
}

// Maps a value to its y; a range equal to plotHeight_ uses one pixel per unit, and a height past
// plotBottom_ is pinned 5 pixels above the range's top.
int CGraph::PlainLineRow(float value) const {
    const double range = double(maximum_) - double(minimum_);
    const double s = range == plotHeight_ ? 1.0 : (range == 0.0 ? 0.0 : plotHeight_ / range);
    const double above = double(value) - double(minimum_);
    int h = TruncPixel(s * above);
    if (above > 0 && h < 1)
        h = TruncPixel(s);
    if (h > plotBottom_)
        return plotBottom_ - TruncPixel(s * range) - 5;
    return plotBottom_ - h;
}

// Draws one line per data set; a value of -1 or less is skipped, and the line joins its
// neighbours.
void CGraph::DrawPlainLineGraph(ChartDC& dc) {
    const int count = int(series_.size());
    if (count == 0)
        return;
    for (int s = 0; s < dataSetCount_; ++s) {
        const ChartPen oldPen = dc.SelectPen(ChartPen{PenStyle::Solid, 2, ColorOf(s)});
        bool drawnBefore = false;
        QPoint previous;
        for (int k = 1; k <= count; ++k) {
            const float v = series_[size_t(k - 1)]->GetValue(s);
            if (v <= -1)
                continue;
            const QPoint point(ColumnX(k), PlainLineRow(v));
            if (drawnBefore)
                dc.Line(previous.x(), previous.y(), point.x(), point.y());
            previous = point;
            drawnBefore = true;
        }
        dc.SelectPen(oldPen);
    }
}

// Only each series' first data point is drawn, x from its index and y from its value, scaled to
// lastXLabel_ and lastYTick_ from DrawAxes; plotLeft_ 60, lastXLabel_ 460, maximum 100 and index
// 25 give x 160.
void CGraph::DrawScatterGraph(ChartDC& dc) {
    // The maximum scales both axes; a maximum of 0 has no scale.
    if (maximum_ == 0.0f)
        return;
    const ChartBrush oldBrush = dc.SelectBrush(ChartBrush{BrushStyle::Solid, QColor(0, 0, 0)});
    for (const auto& series : series_) {
        if (series->GetDataSets().empty())
            continue;
        const CGraphDataSet& d = series->GetDataSets().front();
        const int x = plotLeft_ + TruncPixel(d.index * double(lastXLabel_ - plotLeft_) / maximum_);
        const int y = plotBottom_ - TruncPixel(d.value * double(plotBottom_ - lastYTick_) / maximum_);
        dc.Ellipse(x - 3, y - 3, x + 3, y + 3);
    }
    dc.SelectBrush(oldBrush);
}

void CGraph::DrawBoxWhiskerGraph(ChartDC& dc) {
    const int count = int(series_.size());
    // The tick count is the scale; without ticks there is none.
    if (count == 0 || tickCount_ <= 0)
        return;
    const int w = plotWidth_ / count;
    // u is pixels per tick, and each whole value sits one tick higher; a height of 310 and 6 ticks
    // give 50, so 3 sits 150 above the bottom.
    const int u = (plotHeight_ - 10) / tickCount_;
    const int B = plotBottom_;
    for (int k = 1; k <= count; ++k) {
        const CGraphSeries& series = *series_[size_t(k - 1)];
        // dataSetCount_ takes each series' count in turn, and a series with none ends the drawing
        // for it and for every later series.
        dataSetCount_ = series.GetDataCount();
        if (dataSetCount_ == 0)
            return;
        std::vector<int> values;
        for (int i = 0; i < dataSetCount_; ++i) {
            const float v = series.GetValue(i);
            // Values of -1 or less count as 0; the rest are truncated to whole numbers.
            values.push_back(v <= -1 ? 0 : TruncPixel(v));
        }
        const BoxStatistics box = ComputeBoxStatistics(values);
        const int c = ColumnX(k);
        const int bw = TruncPixel(w * 0.8);
        const int left = c - bw / 2, right = left + bw;
        auto row = [&](int value) { return TruncPixel(B - double(value) * u); };
        const int yMax = row(box.maximum), yMin = row(box.minimum);
        // The maximum bar hangs 3 pixels below its line.
        dc.Rectangle(left, yMax, right, yMax + 3);
        // The minimum bar hangs above its line; drawn from its top.
        dc.Rectangle(left, yMin - 3, right, yMin);
        // A 4-pixel stem joins the two bars, the box spans the quartiles and a red line marks the
        // median.
        dc.Rectangle(c - 2, yMax, c + 2, yMin - 3);
        dc.Rectangle(left, row(box.upperQuartile), right, row(box.lowerQuartile));
        const ChartPen oldPen = dc.SelectPen(ChartPen{PenStyle::Solid, 1, QColor(255, 0, 0)});
        dc.Line(left, row(box.median), right, row(box.median));
        dc.SelectPen(oldPen);
    }
}

}  // namespace km
