#pragma once
// The iteration's total rows at the head of the iteration grid: the done
// percentage and the work done per day, for all work, coding and testing.
// They always count every task of their work type, whatever the filters.

#include "grid/BaseRow.h"

#include <cstdint>

namespace km {

class Iteration;

class IterationPercentRow : public BaseRow {
public:
    IterationPercentRow(Iteration* iteration, int32_t workType, int gridRow, const std::u16string& label,
                        GridStore* grid, const GridDocumentSettings* settings);
    void FillValues() override;

private:
    Iteration* iteration_;
    int32_t workType_;
};

class IterationPerDayRow : public BaseRow {
public:
    IterationPerDayRow(Iteration* iteration, int32_t workType, int gridRow, const std::u16string& label,
                       GridStore* grid, const GridDocumentSettings* settings);
    void FillValues() override;

private:
    Iteration* iteration_;
    int32_t workType_;
};

class IterationDonePercentRow final : public IterationPercentRow {
public:
    IterationDonePercentRow(Iteration* iteration, GridStore* grid, const GridDocumentSettings* settings);
};

class IterationDoneCodingPercentRow final : public IterationPercentRow {
public:
    IterationDoneCodingPercentRow(Iteration* iteration, GridStore* grid,
                                  const GridDocumentSettings* settings);
};

class IterationDoneTestingPercentRow final : public IterationPercentRow {
public:
    IterationDoneTestingPercentRow(Iteration* iteration, GridStore* grid,
                                   const GridDocumentSettings* settings);
};

class IterationDonePerDayRow final : public IterationPerDayRow {
public:
    IterationDonePerDayRow(Iteration* iteration, GridStore* grid, const GridDocumentSettings* settings);
};

class IterationDonePerDayCodingRow final : public IterationPerDayRow {
public:
    IterationDonePerDayCodingRow(Iteration* iteration, GridStore* grid, const GridDocumentSettings* settings);
};

class IterationDonePerDayTestingRow final : public IterationPerDayRow {
public:
    IterationDonePerDayTestingRow(Iteration* iteration, GridStore* grid,
                                  const GridDocumentSettings* settings);
};

// The number of leading work days on which no task of the iteration is in
// scope yet (every task is a change request issued later); all of them
// when the iteration has no task.
int CountDaysWithoutScope(const Iteration& iteration);

}  // namespace km
