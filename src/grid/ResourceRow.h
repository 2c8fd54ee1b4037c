#pragma once
// One resource of the resources-and-budget grid: its name, type, hourly
// rate and the man-days it gives on each not-tracked day and work day.

#include "grid/BaseRow.h"
#include "grid/ResourceCells.h"

#include <memory>

namespace km {

class Resource;

class ResourceRow : public BaseRow {
public:
    static constexpr float kMaxManDays = 100.0f;

    ResourceRow(GridStore* grid, int gridRow, int firstColumn, int workDays,
                std::vector<std::u16string> labels, Resource* resource);

    bool IsModified() override;
    bool Validate(std::u16string& message, unsigned& controlId, bool& controlIsEdit) override;
    void FillValues() override;
    void SaveValues() override;

    Resource* GetResource() const { return resource_; }

private:
    // The man-days cells of one day list (Resource::kWorkDays or
    // kNotTrackedDays): first column and count.
    int ListColumn(int list) const;
    int ListCount(int list) const;
    bool IsManDaysModified(int list);
    bool ValidateManDays(int list, std::u16string& message, unsigned& controlId, bool& controlIsEdit);

    Resource* resource_;
    std::unique_ptr<RateCell> rateCell_;
    std::unique_ptr<ResourceTypeCell> typeCell_;
    int firstManDaysColumn_;
};

}  // namespace km
