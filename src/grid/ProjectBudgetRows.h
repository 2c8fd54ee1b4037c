#pragma once
// The rows of the project budget table: one per iteration (its budget
// dates, budget days, man-days and money) and the totals over all of them.

#include "grid/BaseRow.h"

#include <memory>
#include <vector>

namespace km {

class Iteration;
class Project;

class ProjectBudgetRow : public BaseRow {
public:
    ProjectBudgetRow(GridStore* grid, int gridRow, int firstColumn, Iteration* iteration);

    void FillValues() override;
    Iteration* GetIteration() const { return iteration_; }

private:
    Iteration* iteration_;
};

class ProjectBudgetTotalRow : public BaseRow {
public:
    ProjectBudgetTotalRow(GridStore* grid, Project* project);

    void FillValues() override;

private:
    Project* project_;
};

// The money of the table: one decimal, "$" before it unless it is 0.
std::u16string ProjectBudgetMoneyText(double value);

}  // namespace km
