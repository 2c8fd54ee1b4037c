#pragma once
// The two cells of a resource row that are not man-days: the hourly rate
// and the drop-down of the resource's work type.

#include "grid/BaseCell.h"

namespace km {

class Resource;

// A typed rate: its money check and the number it saves. A leading "$"
// passes the check, so it is skipped when the number is read.
bool IsRateText(const std::u16string& text);
float ReadRateText(const std::u16string& text);

class RateCell : public BaseCell {
public:
    static constexpr float kMaxRate = 100000.0f;

    RateCell(GridStore* grid, int row, int column, Resource* resource);

    bool IsModified() override;
    bool Validate(std::u16string& message, unsigned& controlId, bool& controlIsEdit) override;
    void Fill() override;
    void SaveValue() override;

private:
    Resource* resource_;
};

class ResourceTypeCell : public BaseCell {
public:
    ResourceTypeCell(GridStore* grid, int row, int column, Resource* resource);

    bool IsModified() override;
    void Fill() override;
    void SaveValue() override;

private:
    // The id the cell's text names; false when it names no work type.
    bool SelectedType(int32_t& id) const;

    Resource* resource_;
};

}  // namespace km
