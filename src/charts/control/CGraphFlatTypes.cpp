// The flat graph types. Until their drawing is written a chart of these
// types shows its frame, legend, axes and extrapolation only.
#include "charts/control/CGraph.h"

namespace km {

void CGraph::DrawBarGraph(ChartDC&) {}
void CGraph::DrawLineGraph(ChartDC&) {}
void CGraph::DrawPieGraph(ChartDC&) {}
void CGraph::DrawScatterGraph(ChartDC&) {}
void CGraph::DrawBoxWhiskerGraph(ChartDC&) {}
void CGraph::DrawStackedBarGraph(ChartDC&) {}
void CGraph::DrawPlainLineGraph(ChartDC&) {}

}  // namespace km
