/*
 * CGraph's protected layout fields and helpers are made public through using-declarations, and its
 * constructors are inherited. Tests can build a chart in the usual way, then read its plot
 * rectangle, tick and label state and call its drawing helpers directly.
 */
#pragma once
// A chart whose layout and state the tests can read.

#include "charts/control/CGraph.h"

namespace km::test {

class ChartProbe : public CGraph {
public:
    using CGraph::areaHeight_;
    using CGraph::areaWidth_;
    using CGraph::AxisTitleSize;
    using CGraph::BlockHeight;
    using CGraph::CGraph;
    using CGraph::ColumnCentre;
    using CGraph::ColumnX;
    using CGraph::dataSetCount_;
    using CGraph::depth_;
    using CGraph::DrawExtrapolation;
    using CGraph::DrawReferenceLine;
    using CGraph::lastXLabel_;
    using CGraph::lastYTick_;
    using CGraph::legendShown_;
    using CGraph::mouseX_;
    using CGraph::mouseY_;
    using CGraph::plotBottom_;
    using CGraph::plotHeight_;
    using CGraph::plotLeft_;
    using CGraph::plotWidth_;
    using CGraph::SectorDays;
    using CGraph::tickCount_;
};

}  // namespace km::test
