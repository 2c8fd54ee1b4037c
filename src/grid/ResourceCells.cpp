/*
 * The rate and work-type cells of a resource row. Each cell reads its text back from the grid.
 * IsModified compares that text with the resource, the rate's Validate checks format and upper
 * bound, and SaveValue writes the text back only when it differs. The type cell turns itself into
 * a sorted drop-down of the project's work-type names and maps the chosen name back to an id.
 */
#include "grid/ResourceCells.h"

#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "grid/NumberText.h"
#include "grid/control/CGridCellCombo.h"
#include "grid/control/GridStore.h"
#include "grid/control/GridValueHelpers.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Resource.h"
#include "model/TaskText.h"

namespace km {
namespace {

constexpr const char* kContext = "ResourceGrid";

// No resource, no project or no list gives null, which every caller treats as "no types".
const WorkTypeList* WorkTypesOf(const Resource* resource) {
    const Project* project = resource ? resource->GetProject() : nullptr;
    return project ? project->workTypes.get() : nullptr;
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

}  // namespace

bool IsRateText(const std::u16string& text) {
    return IsMoneyText(text);
}

float ReadRateText(const std::u16string& text) {
    size_t start = 0;
    // Leading blanks and dollar signs are skipped in any order; for example " $12.5" reads as
    // 12.5.
    while (start < text.size() && (IsBlank(text[start]) || text[start] == u'$'))
        ++start;
    return ReadLeadingNumber(text.substr(start));
}

RateCell::RateCell(GridStore* grid, int row, int column, Resource* resource)
    : BaseCell(grid, row, column, false, true, false, RGB(255, 0, 0), RGB(204, 204, 255)),
      resource_(resource) {}

bool RateCell::IsModified() {
    const std::u16string text = grid_->GetItemText(row_, column_);
    // Text that fails the money check counts as changed.
    if (!IsRateText(text))
        return true;
    // Compared as shown: a rate with more decimals than the cell shows is
    // not an edit.
    return ReadRateText(text) != ReadRateText(FormatNumber(resource_->rate));
}

bool RateCell::Validate(std::u16string& message, unsigned&, bool&) {
    const std::u16string text = grid_->GetItemText(row_, column_);
    if (!IsRateText(text)) {
        message = Translator::Translate(kContext, "Wrong format for Hourly Rate");
        return false;
    }
    // The bound is strict, so a rate of exactly 100000 passes.
    if (ReadRateText(text) > kMaxRate) {
        message = FormatTranslatedMessageInt(kContext, "Hourly Rate should not be greater than %1%",
                                             static_cast<long long>(kMaxRate));
        return false;
    }
    return true;
}

void RateCell::Fill() {
    if (!grid_ || !resource_)
        return;
    BaseCell::Fill();
    grid_->SetItemText(row_, column_, FormatNumber(resource_->rate));
}

void RateCell::SaveValue() {
    // An untouched cell keeps the stored rate with all its decimals.
    if (grid_ && resource_ && IsModified())
        resource_->SetRate(ReadRateText(grid_->GetItemText(row_, column_)));
}

ResourceTypeCell::ResourceTypeCell(GridStore* grid, int row, int column, Resource* resource)
    : BaseCell(grid, row, column, false, false, false, RGB(0, 0, 0), RGB(255, 255, 224)),
      resource_(resource) {}

// Fails when there is no project, no work-type list, or the text names no type.
bool ResourceTypeCell::SelectedType(int32_t& id) const {
    const WorkTypeList* types = WorkTypesOf(resource_);
    return types && types->FindIdByName(WideToUtf8(grid_->GetItemText(row_, column_)), id);
}

bool ResourceTypeCell::IsModified() {
    int32_t id = 0;
    // Text that names no work type counts as unchanged.
    return SelectedType(id) && id != resource_->type;
}

void ResourceTypeCell::Fill() {
    if (!grid_ || !resource_)
        return;
    CGridCellBase* cell = grid_->GetCell(row_, column_);
    // A plain cell becomes a combo once. The cell is fetched again after SetCellType so the
    // pointer refers to the new cell.
    if (cell && cell->GetRuntimeClass() != CGridCellCombo::ClassRecord()) {
        grid_->SetCellType(row_, column_, CGridCellCombo::ClassRecord());
        cell = grid_->GetCell(row_, column_);
    }
    auto* combo = dynamic_cast<CGridCellCombo*>(cell);
    if (!combo)
        return;
    std::vector<std::u16string> options;
    std::u16string current;
    if (const WorkTypeList* types = WorkTypesOf(resource_)) {
        WorkType type;
        for (int i = 0; i < types->GetCount(); ++i) {
            if (types->GetByIndex(i, type))
                options.push_back(Utf8ToWide(type.name));
        }
        if (types->GetById(resource_->type, type))
            current = Utf8ToWide(type.name);
    }
    combo->SetOptions(options);
    // A drop-down list accepts only listed names, shown sorted.
    combo->SetStyle(CBS_DROPDOWNLIST | CBS_SORT);
    // The base fill runs before the text is written. A type id with no entry in the list leaves
    // the cell empty.
    BaseCell::Fill();
    grid_->SetItemTextPlain(row_, column_, current);
}

void ResourceTypeCell::SaveValue() {
    int32_t id = 0;
    // Saves only when the text maps to a type different from the stored one.
    if (!SelectedType(id) || id == resource_->type)
        return;
    resource_->type = id;
    // The owning iteration's sync status is passed to RaiseToModified; a resource without an
    // iteration skips this.
    if (Iteration* iteration = resource_->GetIteration())
        RaiseToModified(iteration->syncStatus);
}

}  // namespace km
