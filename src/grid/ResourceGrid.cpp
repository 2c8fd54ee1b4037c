/*
 * Edits an iteration's resource budget. Rebuild fills four header rows, for dates, day numbers,
 * sum and daily budget, across the work days, then one ResourceRow per resource from row 4. It
 * then fixes the first four rows and the name column. LoadValues, Validate, IsModified and
 * SaveValues walk the rows in order. Validation records the failing row in the static
 * FailedRowIndex. SaveValues writes every row, then reloads so the cells show the saved values as
 * the model formats them.
 */
#include "grid/ResourceGrid.h"

#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "grid/GridRebuild.h"
#include "model/Iteration.h"
#include "model/ResourceList.h"

namespace km {
namespace {

constexpr const char* kContext = "ResourceGrid";

}  // namespace

// The date and day rows read the iteration that owns the list, and the sum and daily rows read the
// list itself. A null list gives them null.
ResourceGrid::ResourceGrid(ResourceList* resources, QWidget* parent,
                           std::shared_ptr<const TextMeasurer> measurer)
    : CGridCtrl(parent, std::move(measurer)),
      resources_(resources),
      dateRow_(Translator::Translate(kContext, "Date:"), this, resources ? resources->owner : nullptr),
      dayRow_(Translator::Translate(kContext, "Work day:"), this, resources ? resources->owner : nullptr),
      sumRow_(Translator::Translate(kContext, "Sum Budget:"), this, resources),
      dailyRow_(Translator::Translate(kContext, "Hourly Rate\\Daily Budget:"), this, resources) {}

void ResourceGrid::Rebuild() {
    StartGridRebuild(*this, true, true);
    const Iteration* iteration = resources_ ? resources_->owner : nullptr;
    // A null list or a list without an owner gives zero work days and zero not-tracked days.
    const int workDays = iteration ? iteration->GetWorkDayCount() : 0;
    const int budgetDays = iteration ? static_cast<int>(iteration->notTrackedDay.size()) : 0;
    // The header rows span the work days only.
    dateRow_.Fill(workDays);
    dayRow_.Fill(workDays);
    sumRow_.Fill(workDays);
    dailyRow_.Fill(workDays);

    // Cleared so a failure from an earlier layout does not point into the new rows.
    FailedRowIndex = -1;
    rows_.clear();
    const int count = resources_ ? static_cast<int>(resources_->resources.size()) : 0;
    // Each row is given 2 columns for type and rate plus one per not-tracked and work day; for
    // example 2 and 10 give 14.
    for (int i = 0; i < count; ++i) {
        Resource* resource = resources_->resources[i].get();
        auto row = std::make_shared<ResourceRow>(this, kFirstResourceRow + i, 0, workDays,
                                                 std::vector<std::u16string>{Utf8ToWide(resource->GetName())},
                                                 resource);
        rows_.push_back(row);
        // Every man-days column of the row, not-tracked days included, is editable.
        row->Fill(2 + budgetDays + workDays);
    }
    // Exactly four header rows plus one per resource; for example 3 resources give 7 rows.
    if (GetRowCount() != kFirstResourceRow + count)
        SetRowCount(kFirstResourceRow + count);
    SetFixedRowCount(kFirstResourceRow);
    SetFixedColumnCount(1);
    // Row 3, the last fixed row, carries the titles of the name and type columns.
    SetCellBoldText(*this, 3, 0, Translator::Translate(kContext, "Resource Name").c_str());
    SetCellBoldText(*this, 3, 1, Translator::Translate(kContext, "Resource Type").c_str());
}

void ResourceGrid::LoadValues() {
    dateRow_.FillValues();
    dayRow_.FillValues();
    sumRow_.FillValues();
    dailyRow_.FillValues();
    for (const auto& row : rows_)
        row->FillValues();
    AutoSize();
}

bool ResourceGrid::Validate(std::u16string& message, unsigned& controlId, bool& controlIsEdit) {
    FailedRowIndex = -1;
    for (size_t i = 0; i < rows_.size(); ++i) {
        std::u16string rowMessage;
        // Rows are checked in order, and the first failure stops the walk, so only that row's
        // message is returned.
        if (rows_[i]->Validate(rowMessage, controlId, controlIsEdit))
            continue;
        FailedRowIndex = static_cast<int>(i);
        const Resource* resource = rows_[i]->GetResource();
        // Two lines: the resource's name, empty when the row has no resource, then the row's own
        // error text.
        message = FormatTranslatedMessage(kContext, "Resource: '%1%'",
                                          Utf8ToWide(resource ? resource->GetName() : std::string())) +
                  u"\n" + FormatTranslatedMessage(kContext, "Error: %1%", rowMessage);
        return false;
    }
    FailedRowIndex = -1;
    return true;
}

bool ResourceGrid::IsModified() {
    // The walk stops at the first changed row.
    for (const auto& row : rows_) {
        if (row->IsModified())
            return true;
    }
    return false;
}

void ResourceGrid::SaveValues() {
    for (const auto& row : rows_)
        row->SaveValues();
    // Reloaded so each cell shows its saved value in the model's formatting.
    LoadValues();
}

Resource* ResourceGrid::GetFocusedResource() const {
    // Focus on a header row, or no valid focus, gives null.
    const CCellID focus = GetFocusCell();
    if (!IsValid(focus))
        return nullptr;
    for (const auto& row : rows_) {
        if (row->GetGridRow() == focus.row)
            return row->GetResource();
    }
    return nullptr;
}

}  // namespace km
