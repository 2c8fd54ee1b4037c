// The axes: the plot frame, axis titles, value ticks and category labels;
// the depth box of the 3-D bar, line and stacked types; the slanted floor
// and walls of the 3-D row bars.
#include "charts/control/CGraph.h"

#include <cmath>
#include <numbers>

#include "charts/control/ChartNumbers.h"

namespace km {

namespace {

const QColor kBlack(0, 0, 0);
// The 2-pixel black pen frames the flat plot and outlines the row bars' floor.
const ChartPen kAxisPen{PenStyle::Solid, 2, kBlack};
const ChartPen kGreyPen{PenStyle::Solid, 1, QColor(128, 128, 128)};
const ChartPen kLightGreyPen{PenStyle::Solid, 1, QColor(225, 225, 225)};

// Widens each char to UTF-16, which holds because to_string gives only ASCII digits and a minus
// sign.
std::u16string Decimal(long long value) {
    std::string s = std::to_string(value);
    return std::u16string(s.begin(), s.end());
}

}  // namespace

// The pie types and any unlisted type get no axes here; the title size reads areaWidth_ and
// areaHeight_, which DrawGraph sets first.
void CGraph::DrawAxes(ChartDC& dc) {
    switch (graphType_) {
        case GraphTypeBar:
        case GraphTypeLine:
        case GraphTypeScatter:
        case GraphTypeBoxWhisker:
        case GraphTypeStackedBar:
        case GraphTypePlainLine:
            dc.SetTextColor(kBlack);
            DrawFlatAxes(dc, AxisTitleSize());
            break;
        case GraphType3DBar:
        case GraphType3DLine:
        case GraphType3DStackedBar:
            dc.SetTextColor(kBlack);
            DrawBoxAxes(dc, AxisTitleSize());
            break;
        case GraphType3DRowBar:
            dc.SetTextColor(kBlack);
            DrawFloorAxes(dc);
            break;
        default: break;
    }
}

void CGraph::DrawFlatAxes(ChartDC& dc, int titleSize) {
    const int L = plotLeft_, B = plotBottom_, W = plotWidth_, H = plotHeight_;
    ChartPen oldPen = dc.SelectPen(kAxisPen);
    dc.Line(L, B, L, B - H);
    dc.Line(L + W, B, L + W, B - H);
    dc.Line(L, B, L + W, B);
    dc.Line(L, B - H, L + W, B - H);
    // The zero line is drawn only for a range symmetric about zero, such as -50 to 50, where it
    // falls halfway up.
    if (minimum_ == -maximum_) {
        const int y0 = ValueToY(0.0f);
        dc.Line(L, y0, L + W, y0);
    }
    dc.SelectPen(oldPen);

    // Escapement is in tenths of a degree, so 900 turns the y title upright.
    const ChartFont oldFont = dc.SelectFont(ChartTextFont(titleSize, 900));
    int a = dc.GetTextMetrics().aveCharWidth;
    // The y title starts half its estimated length below the plot's middle, 35 pixels for 10
    // characters of width 7, so that it sits centred.
    dc.TextOut(10, B - H / 2 + (int(yAxisTitle_.size()) * a) / 2, yAxisTitle_);
    dc.SelectFont(ChartTextFont(titleSize));
    const ChartTextMetrics tm = dc.GetTextMetrics();
    dc.TextOut(L + W / 2 - (xAxisTitleLength_ / 2) * tm.aveCharWidth, B + tm.height + 10, xAxisTitle_);
    dc.SelectFont(oldFont);

    const int n = tickCount_;
    if (n > 0) {
        // One format, chosen from the top label's value, serves every label.
        const AxisLabelFormat format = ChooseAxisLabelFormat(float(n) * tickStep_ + minimum_);
        for (int i = 1; i <= n; ++i) {
            // Ticks split the range evenly: 0 to 100 with n 4 gives ticks at 25, 50, 75 and 100.
            const double v = double(minimum_) + (double(maximum_) - double(minimum_)) * i / n;
            const int y = B - ValueToHeight(float(v));
            dc.Line(L - 3, y, L + W, y);
            // The label counts in whole steps even where the ticks were
            // spread over a range the step does not divide.
            const std::u16string label = FormatAxisLabel(float(i) * tickStep_ + minimum_, format);
            const ChartFont old = dc.SelectFont(ChartTextFont(valueLabelFontSize_));
            // Labels end about 10 pixels left of the frame, estimating half the font size per
            // character.
            dc.TextOut(L - (valueLabelFontSize_ / 2) * int(label.size()) - 10, y - 6, label);
            dc.SelectFont(old);
            // lastYTick_ ends as the top tick's y, the height DrawScatterGraph scales its maximum
            // to.
            lastYTick_ = y;
        }
    }
    DrawCategoryLabels(dc);
}

void CGraph::DrawCategoryLabels(ChartDC& dc) {
    const int L = plotLeft_, B = plotBottom_, W = plotWidth_, H = plotHeight_;
    const int escapement = labelAngle_ * 10;
    if (graphType_ == GraphTypeScatter) {
        if (tickCount_ <= 0)
            return;
        // Ticks are spread over W-20 pixels: W 420 and 4 ticks put them at L+100 through L+400.
        const int d = (W - 20) / tickCount_;
        for (int i = 1; i <= tickCount_; ++i) {
            const int x = L + i * d;
            dc.Line(x, B - 3, x, B + 3);
            const std::u16string label = Decimal(TruncPixel(double(float(i) * tickStep_)));
            const ChartFont old = dc.SelectFont(ChartTextFont(categoryLabelFontSize_, escapement));
            const int a = dc.GetTextMetrics().aveCharWidth;
            dc.TextOut(x - (int(label.size()) * a) / 2, B + 8, label);
            dc.SelectFont(old);
            // lastXLabel_ ends as the last tick's x, the width DrawScatterGraph scales its maximum
            // to.
            lastXLabel_ = x;
        }
        return;
    }
    const int count = int(series_.size());
    if (count == 0)
        return;
    const int w = W / count;
    int labelWidth = 0;
    int thinning = 1;
    for (int k = 1; k <= count; ++k) {
        // With w 50 and L 60 the first column centre is 85 and the second 135, the same places
        // ColumnX gives.
        const int x = w * k - w / 2 + L;
        dc.Line(x, B - H, x, B + 3);
        const std::u16string label = series_[size_t(k - 1)]->GetLabel();
        const ChartFont old = dc.SelectFont(ChartTextFont(categoryLabelFontSize_, escapement));
        // Only the first label is measured, in the rotated font, and its width stands for all of
        // them; a width of 120 over columns of 50 gives thinning 4, printing labels 1, 5, 9 and so
        // on.
        if (labelWidth == 0) {
            labelWidth = dc.GetTextExtent(label);
            // A plot narrower than its series has columns of no width; thin
            // as if they were one pixel wide.
            if (labelWidth > w)
                thinning = (2 * labelWidth) / (w > 0 ? w : 1);
        }
        if (labelAngle_ == 0) {
            if ((k - 1) % thinning == 0)
                dc.TextOut(x - labelWidth / 2, B + 8, label);
        } else if (labelAngle_ >= 180) {
            dc.TextOut(x + 2, B + 8, label);
        } else {
            const int a = dc.GetTextMetrics().aveCharWidth;
            dc.TextOut(x - 8, B + 8 + xAxisTitleLength_ * a, label);
        }
        dc.SelectFont(old);
        lastXLabel_ = x;
    }
}

// Depth d is plotHeight_ times depthFactor_, so 300 and 0.1 give 30; the plot shrinks by d in both
// directions and d is kept in depth_ for the 3-D drawers, so the plot must be laid out afresh
// before each call.
void CGraph::DrawBoxAxes(ChartDC& dc, int titleSize) {
    const int L = plotLeft_, B = plotBottom_;
    const int d = TruncPixel(plotHeight_ * depthFactor_);
    plotWidth_ -= d;
    plotHeight_ -= d;
    depth_ = d;
    const int W = plotWidth_, H = plotHeight_;
    // Stubs reach 20% of the depth outside the front face, 6 pixels for a depth of 30.
    const int reach = TruncPixel(0.2 * d);

    dc.Line(L + d, B - d, L + d, B - d - H);
    dc.Line(L + d, B - d, L + d + W, B - d);
    dc.Line(L, B + reach, L, B - H);
    dc.Line(L - reach, B, L + W, B);
    dc.Line(L, B, L + d, B - d);
    dc.Line(L, B - H, L + d, B - H - d);
    dc.Line(L + W, B, L + W + d, B - d);
    dc.Polyline({QPoint(L + d, B - H - d), QPoint(L + W + d, B - H - d), QPoint(L + W + d, B - d)});

    const ChartFont baseFont = dc.SelectFont(ChartTextFont(titleSize, 900));
    const int a = dc.GetTextMetrics().aveCharWidth;
    dc.TextOut(10, B - H / 2 + (int(yAxisTitle_.size()) * a) / 2, yAxisTitle_);
    dc.SelectFont(ChartTextFont(titleSize));
    // The x title sits 11 pixels above the drawing area's bottom, whatever the plot's size.
    dc.TextOut(L + W / 2 - (xAxisTitleLength_ / 2) * dc.GetTextMetrics().aveCharWidth, areaHeight_ - 11,
               xAxisTitle_);
    dc.SelectFont(baseFont);

    const int n = tickCount_;
    if (n > 0) {
        // Ticks step by the whole-pixel H/n rather than through ValueToHeight, and all labels take
        // one fixed format.
        const int p = H / n;
        const AxisLabelFormat format{4, 0};
        for (int i = 1; i <= n; ++i) {
            const int y = B - i * p;
            dc.Line(L - reach, y, L, y);
            ChartPen oldPen = dc.SelectPen(kGreyPen);
            dc.Line(L, y, L + d, y - d);
            dc.SelectPen(oldPen);
            const std::u16string label = FormatAxisLabel(float(i) * tickStep_ + minimum_, format);
            const ChartFont old = dc.SelectFont(ChartTextFont(valueLabelFontSize_));
            dc.TextOut(L - int(label.size()) * (valueLabelFontSize_ / 2) - 10, y - 6, label);
            dc.SelectFont(old);
            lastYTick_ = y;
            // Half ticks lie midway between ticks; p 40 and i 2 give B-60.
            const int y2 = B - (i * p) / 2 - ((i - 1) * p) / 2;
            dc.Line(L - reach, y2, L, y2);
            oldPen = dc.SelectPen(kLightGreyPen);
            dc.Line(L, y2, L + d, y2 - d);
            dc.SelectPen(oldPen);
        }
    }

    const int count = int(series_.size());
    if (count == 0)
        return;
    const int w = W / count;
    for (int k = 1; k <= count; ++k) {
        const int x = L + k * w;
        const int c = x - w / 2;
        dc.Polyline({QPoint(x, B + reach), QPoint(x, B), QPoint(x + d, B - d)});
        const std::u16string label = series_[size_t(k - 1)]->GetLabel();
        if (labelAngle_ == 0) {
            // Unrotated labels keep the current font, are centred at 4 pixels per character and
            // are never thinned.
            dc.TextOut(c - 4 * int(label.size()), B + 8, label);
        } else {
            const ChartFont old = dc.SelectFont(ChartTextFont(categoryLabelFontSize_, labelAngle_ * 10));
            if (labelAngle_ >= 180)
                dc.TextOut(c + 2, B + 8, label);
            else
                dc.TextOut(c - 8, B + 8 + xAxisTitleLength_ * dc.GetTextMetrics().aveCharWidth, label);
            dc.SelectFont(old);
        }
        lastXLabel_ = c;
    }
}

// The floor is a parallelogram with front edge (L,B)-(cx,B) and back edge (cx,m)-(r,m); the left
// wall stands on its slanted side and the back wall on its back edge. W 460 and H 300 give b 200,
// r at L+400 and walls 150 high.
void CGraph::DrawFloorAxes(ChartDC& dc) {
    const int L = plotLeft_, B = plotBottom_, W = plotWidth_, H = plotHeight_;
    const int b = (W - 60) / 2, cx = L + b, r = L + W - 60, hh = H / 2, m = B - hh;
    const ChartPen oldPen = dc.SelectPen(kAxisPen);
    dc.Line(cx, B - H, cx, m);
    dc.Polyline({QPoint(cx, m), QPoint(r, m), QPoint(cx, B), QPoint(L, B), QPoint(cx, m)});
    dc.SelectPen(oldPen);

    for (int i = 1; i <= tickCount_; ++i) {
        const int t = (i * hh) / tickCount_;
        dc.Polyline({QPoint(r, m - t), QPoint(cx, m - t), QPoint(L, m - t + hh)});
    }
    const int count = int(series_.size());
    for (int k = 1; k <= count; ++k) {
        // Series lines cross the floor at k/count of its depth and rise up the left wall; the
        // sets+1 set lines after them run back across the floor and up the back wall.
        const int y1 = m + (k * hh) / count;
        const int u = (k * b) / count;
        dc.Polyline({QPoint(r - u, y1), QPoint(cx - u, y1), QPoint(cx - u, y1 - hh)});
    }
    const int sets = dataSetCount_;
    if (sets != 0) {
        for (int j = 0; j <= sets; ++j) {
            const int o = (j * b) / sets;
            dc.Polyline({QPoint(L + o, B), QPoint(cx + o, m), QPoint(cx + o, m - hh)});
        }
    }
    Draw3DAxes(dc);
}

void CGraph::Draw3DAxes(ChartDC& dc) {
    const int L = plotLeft_, B = plotBottom_, W = plotWidth_, H = plotHeight_;
    const int b = (W - 60) / 2, cx = L + b, hh = H / 2, m = B - hh;
    const int size = AxisTitleSize();
    // The floor's slope in tenths of a degree; a floor of no width stands upright.
    const int slope =
        b != 0 ? TruncPixel(std::atan(float(hh) / float(b)) * 0.5 / std::numbers::pi * 360 * 10) : 900;
    // The slope is atan(hh/b) turned from radians into tenths of a degree: hh 150 and b 200 give
    // 36.87 degrees, about 368, and the set names are slanted by it.
    ChartFont slanted = ChartTextFont(size, slope);
    slanted.weight = 400;

    const ChartFont baseFont = dc.SelectFont(ChartTextFont(size, 900));
    const ChartTextMetrics tm = dc.GetTextMetrics();
    dc.TextOut(L - 2 * tm.height - 20,
               TruncPixel(B - hh * 0.5 + int(yAxisTitle_.size()) * 0.5 * tm.aveCharWidth), yAxisTitle_);

    dc.SelectFont(slanted);
    const unsigned oldAlign = dc.SetTextAlign(kAlignRight | kAlignTop);
    const int sets = dataSetCount_;
    // Each set's name ends, right-aligned, at the middle of its slice of the front edge; b 200 and
    // 3 sets give slices of 66, so the second name ends at L+99.
    for (int j = 0; j < sets; ++j)
        dc.TextOut(TruncPixel((b / sets) * (j + 0.5) + L), B, legend_.GetText(j));

    dc.SelectFont(ChartTextFont(valueLabelFontSize_));
    dc.SetTextAlign(kAlignLeft | kAlignTop);
    const int count = int(series_.size());
    if (count > 0) {
        const double band = double(hh) / count;
        for (int k = 0; k < count; ++k) {
            // A row thinner than the label font leaves the odd rows unlabelled.
            if (band < valueLabelFontSize_ && k % 2 != 0)
                continue;
            // Series names follow the floor's right edge, stepping left by b/count per row, and
            // sit in the middle of each row.
            dc.TextOut(TruncPixel(cx + b - (double(b) / count) * k) + 3,
                       TruncPixel(band * (k + 0.5) + m) - valueLabelFontSize_ / 2,
                       series_[size_t(k)]->GetLabel());
        }
    }

    dc.SetTextAlign(kAlignRight | kAlignBottom);
    // Eleven labels, 0% to 100%, climb the left of the plot hh/10 apart; hh 150 puts 50% at B-75,
    // moved down half the font size.
    for (int k = 0; k <= 10; ++k)
        dc.TextOut(L - 2, valueLabelFontSize_ / 2 + TruncPixel(B - k * hh / 10.0), Decimal(10 * k) + u"%");
    dc.SetTextAlign(oldAlign);
    dc.SelectFont(baseFont);
}

}  // namespace km
