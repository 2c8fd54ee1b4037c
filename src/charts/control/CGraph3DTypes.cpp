// The three-dimensional graph types. Until their drawing is written a chart
// of these types shows its frame, legend, axes and wall profiles only.
#include "charts/control/CGraph.h"

namespace km {

void CGraph::Draw3DBarGraph(ChartDC&) {}
void CGraph::Draw3DLineGraph(ChartDC&) {}
void CGraph::Draw3DPieGraph(ChartDC&) {}
void CGraph::Draw3DStackedBarGraph(ChartDC&) {}
void CGraph::Draw3DRowBarGraph(ChartDC&) {}

}  // namespace km
