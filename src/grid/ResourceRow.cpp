/*
 * Fills, checks and saves one resource's row of the resource grid. The type cell sits at
 * firstColumn+1 and the rate cell at firstColumn+2. Then comes one man-days column per not-tracked
 * day, followed by one per work day. Man-days are compared and saved through their shown text, so
 * a stored value with more decimals than the cell shows is kept unless the user changes it. During
 * validation the cell being checked is held in ResourceGrid's static FailedCellRow and
 * FailedCellColumn; both go back to -1 when all checks pass.
 */
#include "grid/ResourceRow.h"

#include "core/FormattedMessage.h"
#include "grid/NumberText.h"
#include "grid/ResourceGrid.h"
#include "grid/control/CGridCellBase.h"
#include "grid/control/GridStore.h"
#include "grid/control/GridValueHelpers.h"
#include "model/Iteration.h"
#include "model/Resource.h"

namespace km {
namespace {

constexpr const char* kContext = "ResourceGrid";
// Control id that every validation failure reports, with controlIsEdit false.
constexpr unsigned kGridControl = 1023;

// The number a valid man-days text saves, and the number the model's value
// shows as: both are compared as the user sees them.
float ShownManDays(float value) {
    // The value is formatted as the cell would show it, then read back. When the text cannot be
    // read back, the raw value is used.
    float shown = 0.0f;
    return ReadNumberText(FormatNumber(value), shown) ? shown : value;
}

}  // namespace

ResourceRow::ResourceRow(GridStore* grid, int gridRow, int firstColumn, int workDays,
                         std::vector<std::u16string> labels, Resource* resource)
    : BaseRow(grid, std::move(labels), gridRow, firstColumn, workDays, true, false),
      resource_(resource),
      rateCell_(std::make_unique<RateCell>(grid, gridRow, firstColumn + 2, resource)),
      typeCell_(std::make_unique<ResourceTypeCell>(grid, gridRow, firstColumn + 1, resource)),
      firstManDaysColumn_(firstColumn + GetLabelColumns() + 2) {
    // Every new row clears the shared failing cell.
    ResourceGrid::FailedCellRow = -1;
    ResourceGrid::FailedCellColumn = -1;
}

int ResourceRow::ListColumn(int list) const {
    // Not-tracked days start at the first man-days column and work days follow them; for example
    // with man-days from column 3 and 2 not-tracked days, work days start at column 5.
    return list == Resource::kNotTrackedDays ? firstManDaysColumn_
                                             : firstManDaysColumn_ + ListCount(Resource::kNotTrackedDays);
}

int ResourceRow::ListCount(int list) const {
    // No resource or no iteration gives 0 days, so every loop over the list does nothing.
    const Iteration* iteration = resource_ ? resource_->GetIteration() : nullptr;
    if (!iteration)
        return 0;
    return static_cast<int>(list == Resource::kNotTrackedDays ? iteration->notTrackedDay.size()
                                                              : iteration->workDay.size());
}

void ResourceRow::FillValues() {
    if (!grid_ || !resource_)
        return;
    typeCell_->Setup();
    rateCell_->Setup();
    for (int list : {Resource::kNotTrackedDays, Resource::kWorkDays}) {
        // Not-tracked days get a darker background than work days.
        const COLORREF back = list == Resource::kNotTrackedDays ? RGB(220, 220, 235) : RGB(240, 240, 255);
        const int first = ListColumn(list);
        for (int day = 1; day <= ListCount(list); ++day) {
            const int col = first + day - 1;
            // The column count grows when needed, so a column past the laid-out width exists
            // before it is written.
            if (grid_->GetColumnCount() <= col)
                grid_->SetColumnCount(col + 1);
            grid_->SetItemText(gridRow_, col, FormatNumber(resource_->GetManDays(list, day)));
            if (CGridCellBase* cell = grid_->GetCell(gridRow_, col)) {
                cell->SetTextColor(RGB(0, 0, 64));
                cell->SetBackColor(back);
            }
        }
    }
}

bool ResourceRow::IsManDaysModified(int list) {
    // Without a grid or its window, nothing counts as changed.
    if (!grid_ || !grid_->HasWindow())
        return false;
    const int first = ListColumn(list);
    for (int day = 1; day <= ListCount(list); ++day) {
        float value = 0.0f;
        // Unreadable text counts as changed, so the row goes on to validation and saving.
        if (!ReadNumberText(grid_->GetItemText(gridRow_, first + day - 1), value))
            return true;
        // The stored value is compared as the user sees it, so extra stored decimals alone are not
        // an edit.
        if (value != ShownManDays(resource_->GetManDays(list, day)))
            return true;
    }
    return false;
}

bool ResourceRow::IsModified() {
    // Stops at the first changed part: type, rate, not-tracked days, then work days.
    return typeCell_->IsModified() || rateCell_->IsModified() ||
           IsManDaysModified(Resource::kNotTrackedDays) || IsManDaysModified(Resource::kWorkDays);
}

bool ResourceRow::Validate(std::u16string& message, unsigned& controlId, bool& controlIsEdit) {
    message.clear();
    controlId = kGridControl;
    controlIsEdit = false;
    ResourceGrid::FailedCellRow = typeCell_->GetRow();
    ResourceGrid::FailedCellColumn = typeCell_->GetColumn();
    typeCell_->Validate(message, controlId, controlIsEdit);
    // The failing cell is set to the rate cell while it is checked, so a rate failure leaves it
    // pointing there for the caller.
    ResourceGrid::FailedCellRow = rateCell_->GetRow();
    ResourceGrid::FailedCellColumn = rateCell_->GetColumn();
    if (!rateCell_->Validate(message, controlId, controlIsEdit))
        return false;
    // Not-tracked days are checked before work days, and the first failure stops the checks.
    return ValidateManDays(Resource::kNotTrackedDays, message, controlId, controlIsEdit) &&
           ValidateManDays(Resource::kWorkDays, message, controlId, controlIsEdit);
}

bool ResourceRow::ValidateManDays(int list, std::u16string& message, unsigned& controlId,
                                  bool& controlIsEdit) {
    ResourceGrid::FailedCellRow = -1;
    ResourceGrid::FailedCellColumn = -1;
    message.clear();
    controlId = kGridControl;
    controlIsEdit = false;
    const int first = ListColumn(list);
    for (int i = 0; i < ListCount(list); ++i) {
        const int col = first + i;
        // The cell is recorded before each test, so a failure leaves it pointing at the bad cell.
        ResourceGrid::FailedCellRow = gridRow_;
        ResourceGrid::FailedCellColumn = col;
        // Work days continue the numbering of the not-tracked days.
        const long long day = col - firstManDaysColumn_ + 1;
        // With 2 not-tracked days, the first work-day column is reported as day 3, two columns
        // past the first man-days column.
        const std::u16string text = grid_->GetItemText(gridRow_, col);
        float value = 0.0f;
        if (!ReadNumberText(text, value)) {
            message = FormatTranslatedMessageArgs(
                kContext, "Man Days value '%1%' for day %2% has a wrong format", {text, day});
            return false;
        }
        // The bound is strict, so a value equal to the limit passes.
        if (value > kMaxManDays) {
            message = FormatTranslatedMessageArgs(kContext, "Man Days value for day %1% is greater than %2%",
                                                  {day, static_cast<long long>(kMaxManDays)});
            return false;
        }
    }
    // All days passed, so no cell is left marked as failing.
    ResourceGrid::FailedCellRow = -1;
    ResourceGrid::FailedCellColumn = -1;
    return true;
}

void ResourceRow::SaveValues() {
    if (!grid_ || !resource_)
        return;
    // The type and rate save first, and each writes only when it changed.
    typeCell_->SaveValue();
    rateCell_->SaveValue();
    Iteration* iteration = resource_->GetIteration();
    for (int list : {Resource::kNotTrackedDays, Resource::kWorkDays}) {
        std::vector<float>& days = resource_->Days(list);
        const int first = ListColumn(list);
        // Bounded by both the iteration's day count and the stored list, so a shorter list is
        // never written past its end.
        for (int day = 1; day <= ListCount(list) && day <= static_cast<int>(days.size()); ++day) {
            const int col = first + day - 1;
            float value = 0.0f;
            // A missing or unreadable cell is skipped and keeps the stored value.
            if (!grid_->IsValid(gridRow_, col) || !ReadNumberText(grid_->GetItemText(gridRow_, col), value))
                continue;
            // Untouched cells keep every decimal of the stored value.
            if (value == ShownManDays(days[day - 1]))
                continue;
            days[day - 1] = value;
            // Each changed day raises the iteration's sync status. A resource without an iteration
            // still stores the value.
            if (iteration)
                RaiseToModified(iteration->syncStatus);
        }
    }
}

}  // namespace km
