#pragma once
// One value of a chart series.

namespace km {

struct CGraphDataSet {
    int index = 0;
    float value = 0.0f;
    // The line type draws the segment into a projected point thinner and dotted.
    bool projected = false;
};

}  // namespace km
