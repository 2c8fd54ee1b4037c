/*
 * Turns a series into pie slices, finds the edge point at an angle, and places labels.
 * MakePieLabel takes a middle angle, such as a slice's, and an edge point, such as DiamondPoint or
 * CirclePoint give. SeparatePieLabels then moves the finished labels apart.
 */
#include "charts/control/PieGeometry.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "charts/control/ChartNumbers.h"

namespace km {

std::vector<PieSlice> MakePieSlices(const CGraphSeries& series, int count) {
    std::vector<PieSlice> slices;
    double total = 0;
    for (int i = 0; i < count; ++i) {
        const float v = series.GetValue(i);
        // Values that are zero, negative or NaN stay out of the total and get no slice.
        if (v > 0)
            total += v;
    }
    if (!(total > 0))
        return slices;
    long long running = 0;
    for (int i = 0; i < count; ++i) {
        const float v = series.GetValue(i);
        if (!(v > 0))
            continue;
        PieSlice slice;
        slice.index = i;
        slice.whole = TruncPixel(v);
        // Each slice starts where the previous one ended, so no gap opens between them.
        slice.startAngle = slices.empty() ? 0 : slices.back().endAngle;
        running += slice.whole;
        // Angles come from the running sum of whole parts. Values 1 and 3 give slices 0-90 (middle
        // 45, "25%") and 90-360 (middle 225, "75%").
        slice.endAngle = TruncPixel(double(running) / total * 360);
        slice.middleAngle = TruncPixel((double(running) - slice.whole / 2.0) / total * 360);
        const std::string percent = std::to_string(TruncPixel(slice.whole * 100.0 / total)) + "%";
        // The ASCII characters of the percentage widen one to one into the UTF-16 label.
        slice.label.assign(percent.begin(), percent.end());
        slices.push_back(slice);
    }
    return slices;
}

QPoint DiamondPoint(QPoint centre, int r, int angle) {
    const QPoint corners[5] = {centre + QPoint(-r, 0), centre + QPoint(0, r), centre + QPoint(r, 0),
                               centre + QPoint(0, -r), centre + QPoint(-r, 0)};
    angle = std::clamp(angle, 0, 360);
    // min keeps 360 in the last quarter, where along 90 reaches corners[4], the leftmost point
    // again.
    const int quarter = std::min(angle / 90, 3);
    const int along = angle - 90 * quarter;
    const QPoint from = corners[quarter], to = corners[quarter + 1];
    // The point moves linearly between two corners. Centre (0,0), r 90 and angle 135 give quarter
    // 1 and along 45, which is (45, 45), halfway from the lowest corner to the rightmost.
    return from + QPoint(((to.x() - from.x()) * along) / 90, ((to.y() - from.y()) * along) / 90);
}

QPoint CirclePoint(QPoint centre, double r, int angle) {
    const double a = angle * 3.14159 / 180.0;
    // Minus cosine puts angle 0 on the left, and plus sine puts 90 below the centre, because
    // screen y grows downward.
    return QPoint(centre.x() - TruncPixel(r * std::cos(a)), centre.y() + TruncPixel(r * std::sin(a)));
}

CGraphPieLabel MakePieLabel(QPoint centre, int r, int middleAngle, QPoint onEdge, const std::u16string& text,
                            int cw, int lh) {
    const bool leftHalf = middleAngle < 90 || middleAngle >= 270;
    const bool upperHalf = middleAngle >= 180;
    CGraphPieLabel label;
    label.quarter = std::clamp(middleAngle / 90, 0, 3);
    label.lineStartX = (centre.x() + onEdge.x()) / 2;
    label.lineStartY = (centre.y() + onEdge.y()) / 2;
    // For centre (100,100), r 40, middle 45 and onEdge (72,128), the leader runs from (86,114) to
    // (52,148), and the text starts at (52 - cw, 148).
    label.lineEndX = onEdge.x() + (leftHalf ? -(r / 2) : r / 2);
    label.lineEndY = onEdge.y() + (upperHalf ? -(r / 2) : r / 2);
    label.textX = leftHalf ? label.lineEndX - cw : label.lineEndX + 5;
    label.textY = upperHalf ? label.lineEndY - lh : label.lineEndY;
    label.text = text;
    return label;
}

void SeparatePieLabels(std::vector<CGraphPieLabel>& labels, int cw, int lh) {
    // Without a positive box no label can lie inside another, so the labels stay as they are.
    if (cw <= 0 || lh <= 0)
        return;
    // The first label never moves; each later label is checked only against the ones before it.
    for (size_t i = 1; i < labels.size(); ++i) {
        CGraphPieLabel& label = labels[i];
        const bool upperHalf = label.quarter >= 2;
        // Every move goes one way by at least a pixel, so this ends.
        for (size_t j = 0; j < i;) {
            const CGraphPieLabel& other = labels[j];
            const bool inside = label.textX > other.textX && label.textX < other.textX + cw &&
                                label.textY > other.textY && label.textY < other.textY + lh;
            if (!inside) {
                ++j;
                continue;
            }
            const int newY = upperHalf ? other.textY - lh : other.textY + lh;
            label.lineEndY += newY - label.textY;
            label.textY = newY;
            // A moved label may now overlap one it was already checked against, so the scan starts
            // over.
            j = 0;
        }
    }
}

}  // namespace km
