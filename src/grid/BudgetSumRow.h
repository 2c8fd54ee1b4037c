#pragma once
// The money spent on the iteration's resources up to each budget column,
// counted on across the budget days into the work days.

#include "grid/BaseRow.h"

namespace km {

class ResourceList;

class BudgetSumRow : public BaseRow {
public:
    BudgetSumRow(const std::u16string& label, GridStore* grid, ResourceList* resources);

    void FillValues() override;

private:
    ResourceList* resources_;
};

}  // namespace km
