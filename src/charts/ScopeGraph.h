#pragma once
// The burn-down chart of one iteration: the work left on each passed day,
// split into the scope of changes and the rest, the extrapolation to the
// end of the iteration with its 95% sector and, in a sprint, the line of
// the initial estimation.

#include "charts/control/CGraph.h"

namespace km {

class Iteration;

class ScopeGraph : public CGraph {
    Q_OBJECT
public:
    // The iteration outlives the chart.
    explicit ScopeGraph(Iteration* iteration, QWidget* parent = nullptr);
    ~ScopeGraph() override;

    // Refills the chart from the model under the scope chart's work-type
    // filter; the caller repaints.
    virtual void RefreshGraph();

private:
    Iteration* iteration_;
};

}  // namespace km
