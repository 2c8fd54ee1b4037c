#pragma once
// The three-dimensional burn-down of one iteration: for each work type
// with work in it, the share of its estimate still to do on each passed
// day, and the extrapolated share as a profile on the left wall.

#include "charts/control/CGraph.h"

namespace km {

class Iteration;
class WorkTypeList;

class ScopeGraph3 : public CGraph {
    Q_OBJECT
public:
    // The iteration and the project's work types outlive the chart.
    ScopeGraph3(Iteration* iteration, WorkTypeList* workTypes, QWidget* parent = nullptr);
    ~ScopeGraph3() override;

    // Refills the chart from the model; the caller repaints.
    virtual void RefreshGraph();

private:
    Iteration* iteration_;
    WorkTypeList* workTypes_;
};

}  // namespace km
