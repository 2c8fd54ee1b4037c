// The extrapolation drawn over the line and stacked-bar types, the reference
// line, and the extrapolated profiles on the left wall of the 3-D row bars.
#include "charts/control/CGraph.h"

#include <algorithm>
#include <cstdlib>

#include "charts/control/ChartNumbers.h"

namespace km {

// Gives the centre of 0-based column j, which may lie past the last series for days ahead; 8
// series over 400 pixels give columns of 50, so j 2 is at plotLeft_+125.
int CGraph::ColumnCentre(int j) const {
    const int f = series_.empty() ? 0 : plotWidth_ / int(series_.size());
    return plotLeft_ + TruncPixel((j + 0.5) * f);
}

// Builds one day per extrapolated centre, starting from the last value of extrapolationLine_ at
// column n-1; each day keeps its centre segment and a quad of the previous edge points followed by
// the new ones.
std::vector<CGraph::SectorDay> CGraph::SectorDays() const {
    std::vector<SectorDay> days;
    const int n = int(extrapolationLine_.size());
    if (n == 0 || series_.empty())
        return days;
    int prevX = ColumnCentre(n - 1);
    int prevY = ValueToY(extrapolationLine_.back());
    if (extrapolationSpread_.empty()) {
        // Each later day widens both sides by a share of a column; the left
        // side never reaches back past the last reported day.
        const double start = prevX;
        double left = start, right = start, widening = 0;
        for (size_t k = 0; k < extrapolationCentre_.size(); ++k) {
            const int column = n + int(k);
            const int x = ColumnCentre(column);
            const int step = x - ColumnCentre(column - 1);
            // Widening grows by sectorPercent_ percent of a column each day; columns of 50 and 20%
            // give 10, then 20, then 30.
            widening += step / 100.0 * sectorPercent_;
            const double newLeft = std::max(x - widening, start);
            const double newRight = x + widening;
            const int yc = ValueToY(extrapolationCentre_[k]);
            // The quad runs previous left, previous right, new right, new left, so quad[0]-quad[3]
            // and quad[1]-quad[2] are the sector's sides.
            days.push_back(SectorDay{QPoint(prevX, prevY),
                                     QPoint(x, yc),
                                     {QPoint(TruncPixel(left), prevY), QPoint(TruncPixel(right), prevY),
                                      QPoint(TruncPixel(newRight), yc), QPoint(TruncPixel(newLeft), yc)}});
            prevX = x;
            prevY = yc;
            left = newLeft;
            right = newRight;
        }
        return days;
    }
    // Spread mode: the sector opens vertically by the accumulated spreads.
    int upper = prevY, lower = prevY, spread = 0;
    // Only days that have both a centre and a spread are used.
    const size_t count = std::min(extrapolationCentre_.size(), extrapolationSpread_.size());
    for (size_t k = 0; k < count; ++k) {
        const int x = ColumnCentre(n + int(k));
        const int yc = ValueToY(extrapolationCentre_[k]);
        // Each spread becomes its pixel distance from zero and adds to the ones before, so spreads
        // of 5 pixels each open the sector 5, then 10, above and below the centre.
        spread += std::abs(ValueToY(0.0f) - ValueToY(extrapolationSpread_[k]));
        const int newUpper = yc - spread, newLower = yc + spread;
        days.push_back(SectorDay{
            QPoint(prevX, prevY),
            QPoint(x, yc),
            {QPoint(prevX, upper), QPoint(prevX, lower), QPoint(x, newLower), QPoint(x, newUpper)}});
        prevX = x;
        prevY = yc;
        upper = newUpper;
        lower = newLower;
    }
    return days;
}

void CGraph::DrawExtrapolation(ChartDC& dc) {
    const int n = int(extrapolationLine_.size());
    if (n == 0 || series_.empty())
        return;
    const int L = plotLeft_, B = plotBottom_, W = plotWidth_, H = plotHeight_;
    const ChartRect plot{L, B - H, L + W - 1, B - 1};
    const bool spreadMode = !extrapolationSpread_.empty();
    const ChartPen oldPen = dc.SelectPen(dottedBlackPen_);
    dc.SelectClipRect(plot);
    // Without spreads, a dotted black line first joins the reported values.
    if (!spreadMode) {
        std::vector<QPoint> line;
        for (int j = 0; j < n; ++j)
            line.emplace_back(ColumnCentre(j), ValueToY(extrapolationLine_[size_t(j)]));
        dc.Polyline(line);
    }
    for (const SectorDay& day : SectorDays()) {
        // Below 32 bits per pixel the sectors are hatched; otherwise they are drawn translucent.
        if (dc.BitsPerPixel() < 32)
            DrawHatchedSector(dc, day.quad);
        else
            DrawTranslucentSector(dc, day.quad, L + W - 1, B - 1, spreadMode ? B - H : 0);
        // The clip is set again each day because it is removed after the day's lines.
        dc.SelectClipRect(plot);
        dc.SelectPen(ChartPen{PenStyle::Solid, 0, QColor(255, 0, 0)});
        dc.Line(day.centreFrom.x(), day.centreFrom.y(), day.centreTo.x(), day.centreTo.y());
        dc.SelectPen(dottedRedPen_);
        dc.Line(day.quad[0].x(), day.quad[0].y(), day.quad[3].x(), day.quad[3].y());
        dc.Line(day.quad[1].x(), day.quad[1].y(), day.quad[2].x(), day.quad[2].y());
        dc.RemoveClip();
    }
    dc.SelectPen(oldPen);
    dc.RemoveClip();
}

// A zero reference value means no line; a value of 50 on a range of 150 with H 300 stands 100
// pixels above the bottom.
void CGraph::DrawReferenceLine(ChartDC& dc) {
    if (referenceValue_ == 0.0f)
        return;
    const float range = maximum_ - minimum_;
    if (range == 0.0f)
        return;
    // The line stands its value above the plot bottom; the charts that use
    // it start their range at 0.
    const int y = plotBottom_ - TruncPixel(plotHeight_ / double(range) * referenceValue_);
    const ChartPen oldPen = dc.SelectPen(dashedRedPen_);
    dc.Line(plotLeft_, y, plotLeft_ + plotWidth_, y);
    dc.SelectPen(oldPen);
}

// Each row of extrapolationData_ is one data set, drawn as a thick dotted line in its shade on the
// left wall of the row-bar floor and clipped to that wall.
void CGraph::Draw3DExtrapolation(ChartDC& dc) {
    const size_t rows = extrapolationData_.RowCount();
    if (rows == 0)
        return;
    const int C = int(extrapolationData_.ColumnCount());
    const int S = int(series_.size());
    const int L = plotLeft_, B = plotBottom_, W = plotWidth_, H = plotHeight_;
    const int b = (W - 60) / 2, cx = L + b, hh = H / 2, m = B - hh;
    dc.IntersectClipPolygon({QPoint(cx, m), QPoint(L, B), QPoint(L, m), QPoint(cx, m - hh)});
    // point maps a depth position p, in series units back from cx, and a value as a fraction of
    // the wall height; a value of 1.0 reaches the wall's top, the 100% mark.
    auto point = [&](double p, float value) {
        return QPoint(TruncPixel(cx - (double(b) / S) * p),
                      TruncPixel(m + p * double(hh) / S - TruncPixel(double(hh) * value)));
    };
    for (size_t r = 0; r < rows; ++r) {
        const ChartPen oldPen = dc.SelectPen(ChartPen{PenStyle::Dot, 6, ShadeEdgeColor(ColorOf(int(r)))});
        // The C columns take the last C series positions; the first segment starts from series
        // S-C's own value, turned from a percent into a fraction.
        if (S != C && S > 0) {
            for (int i = -1; i <= C - 2; ++i) {
                float start = 0.0f;
                if (i >= 0) {
                    start = extrapolationData_.Cell(r, size_t(i));
                } else {
                    const int seriesNumber = S - C;  // counting from 1
                    if (seriesNumber >= 1)
                        start = series_[size_t(seriesNumber - 1)]->GetValue(int(r)) / 100.0f;
                }
                const QPoint from = point(S - C + 0.5 + i, start);
                const QPoint to = point(S - C + 1.5 + i, extrapolationData_.Cell(r, size_t(i + 1)));
                dc.Line(from.x(), from.y(), to.x(), to.y());
            }
        }
        dc.SelectPen(oldPen);
    }
    dc.RemoveClip();
}

}  // namespace km
