#pragma once
// The iteration's resources and budget: four header rows of the budget
// calendar (dates, day numbers, running and daily budget) above one
// editable row per resource with its type, hourly rate and man-days.

#include "grid/BudgetDailyRow.h"
#include "grid/BudgetDateRow.h"
#include "grid/BudgetDayRow.h"
#include "grid/BudgetSumRow.h"
#include "grid/ResourceRow.h"
#include "grid/control/CGridCtrl.h"

#include <memory>
#include <vector>

namespace km {

class Resource;
class ResourceList;

class ResourceGrid : public CGridCtrl {
public:
    static constexpr int kFirstResourceRow = 4;

    // Where the last validation failed (one grid validates at a time); -1 when nothing did.
    static inline int FailedRowIndex = -1;
    static inline int FailedCellRow = -1;
    static inline int FailedCellColumn = -1;

    explicit ResourceGrid(ResourceList* resources, QWidget* parent = nullptr,
                          std::shared_ptr<const TextMeasurer> measurer = nullptr);

    void Rebuild();
    void LoadValues();
    bool Validate(std::u16string& message, unsigned& controlId, bool& controlIsEdit);
    // Any resource row changed by the user.
    bool IsModified();
    // Every row writes its cells into the model, then the grid is refilled.
    void SaveValues();
    Resource* GetFocusedResource() const;

private:
    ResourceList* resources_;
    BudgetDateRow dateRow_;
    BudgetDayRow dayRow_;
    BudgetSumRow sumRow_;
    BudgetDailyRow dailyRow_;
    std::vector<std::shared_ptr<ResourceRow>> rows_;
};

}  // namespace km
