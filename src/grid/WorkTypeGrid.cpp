/*
 * Edits the project's work-type list as a grid of names with "Task assignable" check boxes.
 * LoadValues copies each type into a row and stores its id in the name cell's data, and SaveValues
 * clears the list and adds every row back under that id. AddNewTypeRow and DeleteSelectedType
 * change only the rows, so the list itself changes only in SaveValues. IsModified and Validate
 * compare the rows against the stored list and the iterations that use it. Types with ids from the
 * management id to the testing id are made read-only and cannot be deleted.
 */
#include "grid/WorkTypeGrid.h"

#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "grid/GridRebuild.h"
#include "grid/control/CGridCellBase.h"
#include "grid/control/CGridCellCheck.h"
#include "model/NoCaseCompare.h"
#include "model/Project.h"
#include "model/ResourceList.h"
#include "platform/UserPrompt.h"

namespace km {
namespace {

constexpr const char* kContext = "WorkTypeGrid";
constexpr COLORREF kBackground = RGB(208, 236, 240);
// RowId returns this when a row has no name cell; SaveValues turns it into id 0.
constexpr int32_t kNoId = -2;

std::u16string FormatWorkTypeMessage(const char* templ, const std::string& a, const std::string& b,
                                     const std::string& c, const std::string& d) {
    return FormatTranslatedMessageArgs(kContext, templ,
                                       {Utf8ToWide(a), Utf8ToWide(b), Utf8ToWide(c), Utf8ToWide(d)});
}

bool IsPredefined(int32_t id) {
    return id >= WorkTypeList::kManagementId && id <= WorkTypeList::kTestingId;
}

}  // namespace

WorkTypeGrid::WorkTypeGrid(Project* project, QWidget* parent, std::shared_ptr<const TextMeasurer> measurer)
    : CGridCtrl(parent, std::move(measurer)), project_(project) {}

WorkTypeGrid::~WorkTypeGrid() = default;

WorkTypeList& WorkTypeGrid::Types() const {
    return *project_->workTypes;
}

void WorkTypeGrid::Setup() {
    StartGridRebuild(*this, true, false);
    // One row per stored type, plus the header row.
    SetRowCount(Types().GetCount() + 1);
    SetColumnCount(2);
    SetFixedRowCount(1);
    SetItemTextFlagged(0, 0, Translator::Translate(kContext, "Work Type"));
    SetItemTextFlagged(0, 1, Translator::Translate(kContext, "Task assignable"));
    EnableColumnResize(false);
    EnableRowResize(false);
    EnableThemedBorder(true);
}

void WorkTypeGrid::ColourRow(int row) {
    for (int col = 0; col < 2; ++col) {
        if (CGridCellBase* cell = GetCell(row, col)) {
            cell->SetTextColor(RGB(0, 0, 0));
            cell->SetBackColor(kBackground);
        }
    }
}

void WorkTypeGrid::MakeCheckCell(int row, bool checked) {
    SetCellType(row, 1, CGridCellCheck::ClassRecord());
    if (auto* check = dynamic_cast<CGridCellCheck*>(GetCell(row, 1)))
        check->SetCheck(checked);
    RedrawCell(row, 1);
}

void WorkTypeGrid::LoadValues() {
    // The row count is brought in line with the list before any cell is filled.
    if (GetRowCount() != Types().GetCount() + 1)
        SetRowCount(Types().GetCount() + 1);
    int row = 1;
    // The id comes from the list itself: a name look-up would find the
    // "all types" pseudo entry for a type named like it.
    for (const auto& [id, type] : Types().types) {
        ColourRow(row);
        SetItemTextFlagged(row, 0, Utf8ToWide(type.name));
        RedrawCell(row, 0);
        if (CGridCellBase* cell = GetCell(row, 0))
            cell->SetData(id);
        SetModified(row, 0);
        // The read-only bit is cleared first and set again only for predefined ids, so a row
        // reused for a user type becomes editable.
        uint32_t state = GetItemState(row, 0) & ~GVIS_READONLY;
        SetItemState(row, 0, IsPredefined(id) ? state | GVIS_READONLY : state);
        state = GetItemState(row, 1) & ~GVIS_READONLY;
        SetItemState(row, 1, IsPredefined(id) ? state | GVIS_READONLY : state);
        MakeCheckCell(row, type.trackable != 0);
        ++row;
    }
    // Scroll bars stay off and the columns are stretched to the width; resizeEvent repeats the
    // stretch on every resize.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ExpandColumnsToFit();
}

void WorkTypeGrid::resizeEvent(QResizeEvent* event) {
    CGridCtrl::resizeEvent(event);
    ExpandColumnsToFit();
}

int32_t WorkTypeGrid::RowId(int row) const {
    const CGridCellBase* cell = GetCell(row, 0);
    return cell ? static_cast<int32_t>(cell->GetData()) : kNoId;
}

bool WorkTypeGrid::RowChecked(int row) const {
    const auto* check = dynamic_cast<const CGridCellCheck*>(GetCell(row, 1));
    return check && check->GetCheck();
}

void WorkTypeGrid::SetRowChecked(int row, bool checked) {
    if (auto* check = dynamic_cast<CGridCellCheck*>(GetCell(row, 1)))
        check->SetCheck(checked);
    SetModified(row, 1);
    RedrawCell(row, 1);
}

void WorkTypeGrid::SaveValues() {
    // The list is emptied first, so a row deleted in the grid is not carried into it. Types are
    // then added back in row order.
    Types().Clear();
    for (int row = 1; row < GetRowCount(); ++row) {
        const int32_t id = RowId(row) == kNoId ? 0 : RowId(row);
        Types().Add({WideToUtf8(GetItemText(row, 0)), RowChecked(row) ? 1 : 0}, id);
    }
}

bool WorkTypeGrid::IsModified() const {
    // An invalid grid always counts as modified, so a false result also means the rows pass
    // Validate.
    if (!Validate(nullptr))
        return true;
    if (GetRowCount() != Types().GetCount() + 1)
        return true;
    for (int row = 1; row < GetRowCount(); ++row) {
        WorkType stored;
        // A row with a negative id, or with an id the list does not hold (such as a row added
        // since the last save), counts as a change.
        if (RowId(row) < 0 || !Types().GetById(RowId(row), stored))
            return true;
        if (Utf8ToWide(stored.name) != GetItemText(row, 0) || (stored.trackable != 0) != RowChecked(row))
            return true;
    }
    return false;
}

bool WorkTypeGrid::Validate(std::u16string* message) const {
    // The text is stored only when the caller passed a message, as IsModified passes none and only
    // wants the result.
    auto fail = [&](std::u16string text) {
        if (message)
            *message = std::move(text);
        return false;
    };
    for (int row = 1; row < GetRowCount(); ++row) {
        const std::u16string name = GetItemText(row, 0);
        if (name.empty())
            return fail(Translator::Translate(kContext, "Work Type cannot be empty"));
        // Each name is compared case-insensitively with later rows only, so each pair is checked
        // once and the earlier of two duplicates is named.
        for (int later = row + 1; later < GetRowCount(); ++later) {
            if (EqualsNoCase(name, GetItemText(later, 0)))
                return fail(FormatTranslatedMessage(kContext, "Work Type '%1%' is not unique", name));
        }
        // Only a box the user cleared is checked against the tasks: a type
        // stored unchecked (Management) may have tasks and stays as it is.
        const int32_t id = RowId(row);
        WorkType stored;
        const bool known = id >= 0 && Types().GetById(id, stored);
        // Rows that are checked, unknown or already stored unchecked are skipped, so only a stored
        // assignable type whose box was cleared is tested.
        if (RowChecked(row) || !known || stored.trackable == 0)
            continue;
        // Any iteration that uses the type in a task blocks unchecking, and the first use found is
        // named in the message.
        for (const auto& iteration : project_->iterations) {
            std::string iterationName, storyId, taskName;
            if (iteration->FindWorkTypeUse(id, iterationName, storyId, taskName))
                return fail(
                    FormatWorkTypeMessage("Work Type '%1%' cannot be unchecked as it is used in sprint "
                                          "'%2%', story '%3%', task '%4%'",
                                          stored.name, iterationName, storyId, taskName));
        }
    }
    return true;
}

void WorkTypeGrid::AddNewTypeRow() {
    const int row = InsertRow();
    // A negative row means no row was inserted, so nothing else happens.
    if (row < 0)
        return;
    ColourRow(row);
    std::string name = kNewTypeName;
    int32_t found = 0;
    // Underscores are added until the name matches no type in the stored list. For example, if the
    // base name and its one-underscore form both exist, the new row gets two underscores.
    while (Types().FindIdByName(name, found))
        name += "_";
    SetItemTextFlagged(row, 0, Utf8ToWide(name));
    RedrawCell(row, 0);
    if (CGridCellBase* cell = GetCell(row, 0))
        cell->SetData(Types().GetNextId());
    // New types start out assignable, and editing of the name opens at once.
    MakeCheckCell(row, true);
    Refresh();
    SetFocusCell(row, 0);
    OnEditCell(row, 0, QPoint(), 0);
}

bool WorkTypeGrid::DeleteSelectedType() {
    const CCellID focus = GetFocusCell();
    // Only a focused cell below the header selects a row; otherwise row is -1 and id stays 0.
    const int row = IsValid(focus) && focus.row >= GetFixedRowCount() ? focus.row : -1;
    const int32_t id = row >= 0 ? RowId(row) : 0;
    WorkType stored;
    // The look-up's result is not checked; stored is used only for the name in the messages.
    Types().GetById(id, stored);
    if (IsPredefined(id) || id < 0) {
        ShowMessage(FormatTranslatedMessage(
            kContext, "Work Type '%1%' is a predefined one and therefore cannot be deleted or modified",
            Utf8ToWide(stored.name)));
        return false;
    }
    // Tasks are checked first and then resources, across every iteration. The first use found is
    // reported, and nothing is deleted.
    for (const auto& iteration : project_->iterations) {
        std::string iterationName, storyId, taskName;
        if (iteration->FindWorkTypeUse(id, iterationName, storyId, taskName)) {
            ShowMessage(FormatWorkTypeMessage(
                "Cannot delete Work Type '%1%' as it is used in iteration '%2%', story '%3%', task '%4%'",
                stored.name, iterationName, storyId, taskName));
            return false;
        }
    }
    // The id of a deleted type is given to the next new one: a resource
    // still holding it would silently change its type.
    for (const auto& iteration : project_->iterations) {
        // Iterations without a resource list are skipped.
        if (!iteration->resources)
            continue;
        for (const auto& resource : iteration->resources->resources) {
            if (resource && resource->GetType() == id) {
                ShowMessage(FormatTranslatedMessageArgs(
                    kContext,
                    "Cannot delete Work Type '%1%' as it is used in iteration '%2%', resource '%3%'",
                    {Utf8ToWide(stored.name), Utf8ToWide(iteration->GetName()),
                     Utf8ToWide(resource->GetName())}));
                return false;
            }
        }
    }
    // Only the grid row is removed; the list itself changes at SaveValues.
    DeleteRow(row);
    Refresh();
    return true;
}

}  // namespace km
