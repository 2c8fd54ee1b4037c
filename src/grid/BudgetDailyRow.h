#pragma once
// The money of the iteration's resources on each budget column's day.

#include "grid/BaseRow.h"

namespace km {

class ResourceList;

class BudgetDailyRow : public BaseRow {
public:
    BudgetDailyRow(const std::u16string& label, GridStore* grid, ResourceList* resources);

    void FillValues() override;

private:
    ResourceList* resources_;
};

}  // namespace km
