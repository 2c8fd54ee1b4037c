#pragma once
// The dates of the budget grid's columns: not-tracked budget days first,
// then the work days.

#include "grid/BaseRow.h"

namespace km {

class Iteration;

class BudgetDateRow : public BaseRow {
public:
    BudgetDateRow(const std::u16string& label, GridStore* grid, Iteration* iteration);

    void FillValues() override;

private:
    Iteration* iteration_;
};

}  // namespace km
