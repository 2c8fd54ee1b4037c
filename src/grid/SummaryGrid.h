#pragma once
// The iteration's summary report: days left, work done, the pace needed to
// finish in time, load factor, velocity and the predicted deviation from
// the deadline, for all work, coding and testing.

#include "grid/control/CGridCtrl.h"

namespace km {

class Iteration;

class SummaryGrid : public CGridCtrl {
public:
    explicit SummaryGrid(Iteration* iteration, QWidget* parent = nullptr,
                         std::shared_ptr<const TextMeasurer> measurer = nullptr);

    void Setup();
    void Fill();

private:
    // The first work day (1-based) on which some task is in scope; the
    // work-day count + 1 when there is none.
    int FirstDayInScope() const;
    void FillColumn(int col, int32_t workType, int passed, int daysLeft, int firstInScope);

    Iteration* iteration_;
};

}  // namespace km
