#pragma once
// The track chart of one iteration: the track upon work left and upon work
// complete over the work days, projected past the last reported day, the
// work done on each passed day and the 95% sector around the projected
// track upon work left.

#include "charts/control/CGraph.h"

namespace km {

class Iteration;

class TrackGraph : public CGraph {
    Q_OBJECT
public:
    // The iteration outlives the chart.
    explicit TrackGraph(Iteration* iteration, QWidget* parent = nullptr);
    ~TrackGraph() override;

    // Refills the chart from the model under the track chart's work-type
    // filter; the caller repaints.
    virtual void RefreshGraph();

private:
    Iteration* iteration_;
};

}  // namespace km
