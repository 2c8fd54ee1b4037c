#pragma once
// The burn-down of a whole project in 40 columns from its first work day:
// the sprints' remaining work as it was, then the forecast of the work
// left in the whole project at the pace of the work done so far.

#include "charts/control/CGraph.h"

namespace km {

class Project;

class ProjectScopeGraph : public CGraph {
    Q_OBJECT
public:
    static constexpr int kColumns = 40;

    // The project outlives the chart.
    explicit ProjectScopeGraph(Project* project, QWidget* parent = nullptr);
    ~ProjectScopeGraph() override;

    // Refills the chart from the model under the project chart's work-type
    // filter; the caller repaints.
    virtual void RefreshGraph();

private:
    Project* project_;
};

}  // namespace km
