#pragma once
// The work type chosen on three chart pages (-1: all); written only by the
// page, read by the figures of those charts.

namespace km {

extern int ScopeChartWorkType;    // iteration burn-down page
extern int TrackChartWorkType;    // iteration track page
extern int ProjectChartWorkType;  // project burn-down page

}  // namespace km
