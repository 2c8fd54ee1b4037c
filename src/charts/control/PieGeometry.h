#pragma once
// The geometry shared by the flat and the three-dimensional pie: slices as
// angles, their boundary points and the placing of their labels.
//
// Angles are whole degrees that start at the pie's leftmost point and run
// counter-clockwise on the screen: 90 is the lowest point, 180 the rightmost,
// 270 the highest.

#include <QPoint>

#include <string>
#include <vector>

#include "charts/control/CGraphPieLabel.h"
#include "charts/control/CGraphSeries.h"

namespace km {

struct PieSlice {
    int index = 0;  // data set index
    int whole = 0;  // whole-number part of the value
    int startAngle = 0;
    int endAngle = 0;
    int middleAngle = 0;
    std::u16string label;  // "n%"
};

// The slices of data set indices 0 .. count - 1 whose values are above 0.
std::vector<PieSlice> MakePieSlices(const CGraphSeries& series, int count);

// The point at an angle on the diamond whose corners are the circle's
// leftmost, lowest, rightmost and highest points.
QPoint DiamondPoint(QPoint centre, int r, int angle);
// The point at an angle on the circle, with pi taken as 3.14159.
QPoint CirclePoint(QPoint centre, double r, int angle);

// A slice's label: its leader runs from halfway between the centre and
// onEdge (the slice's middle on the pie's edge) to onEdge moved r / 2 further
// out on both axes; the text box (cw by lh) stands at the leader's outer end,
// to its left on the left half and above it on the upper half.
CGraphPieLabel MakePieLabel(QPoint centre, int r, int middleAngle, QPoint onEdge, const std::u16string& text,
                            int cw, int lh);
// Moves each label whose text position lies strictly inside an earlier
// label's box to one line below that label (lower half) or above it (upper
// half), with its leader's end, until no label does.
void SeparatePieLabels(std::vector<CGraphPieLabel>& labels, int cw, int lh);

}  // namespace km
