#pragma once
// The numbers of the budget grid's columns: the budget days from 1, the
// work days going on after them.

#include "grid/BaseRow.h"

namespace km {

class Iteration;

class BudgetDayRow : public BaseRow {
public:
    BudgetDayRow(const std::u16string& label, GridStore* grid, Iteration* iteration);

    void FillValues() override;

private:
    Iteration* iteration_;
};

}  // namespace km
