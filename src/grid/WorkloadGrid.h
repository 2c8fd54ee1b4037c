#pragma once
// The iteration's workload report: per person (task assignees, then the
// resources without tasks) and for the unassigned tasks, the work
// assigned, done and still to do, daily averages and the last day's work.

#include "grid/control/CGridCtrl.h"

namespace km {

class Iteration;

class WorkloadGrid : public CGridCtrl {
public:
    static constexpr const char* kNotAssigned = "- NOT ASSIGNED -";

    explicit WorkloadGrid(Iteration* iteration, QWidget* parent = nullptr,
                          std::shared_ptr<const TextMeasurer> measurer = nullptr);

    void Fill();

private:
    void FillPerson(int row, const std::string& name, int passed, int workDays);

    Iteration* iteration_;
};

}  // namespace km
