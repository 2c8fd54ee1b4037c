#include "grid/DoneSumRow.h"

#include "core/Dates.h"
#include "core/ShownAmount.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "grid/DayColumns.h"
#include "grid/NumberText.h"
#include "grid/TaskRowFigures.h"
#include "grid/control/CGridCellBase.h"
#include "grid/control/GridStore.h"
#include "grid/control/GridValueHelpers.h"
#include "model/Iteration.h"
#include "model/Task.h"
#include "platform/UserPrompt.h"

#include <algorithm>
#include <cmath>

namespace km {
namespace {

// Process-wide, user-interface thread only: the grids read where the last
// validation failed, and the reporting-date reminder is given once per run.
int failingRow = -1;
int failingColumn = -1;
int failingTaskPosition = -1;
bool reportingWarningShown = false;

constexpr float kTolerance = 0.0001f;

bool Differs(float a, float b) {
    return std::fabs(a - b) > kTolerance;
}

float AsShown(float amount) {
    float shown = 0.0f;
    return ShownAmount(amount, shown) ? shown : amount;
}

// The UTC calendar day of a date, so that dates stored at 02:00 and at
// 12:00 of the same day count as that day.
int64_t CalendarDay(Date date) {
    return UtcDayNumber(date);
}

}  // namespace

void DoneSumRow::SetFailingCell(int row, int column) {
    failingRow = row;
    failingColumn = column;
}

int DoneSumRow::FailingRow() {
    return failingRow;
}
int DoneSumRow::FailingColumn() {
    return failingColumn;
}
int DoneSumRow::FailingTaskPosition() {
    return failingTaskPosition;
}
void DoneSumRow::SetFailingTaskPosition(int position) {
    failingTaskPosition = position;
}
bool DoneSumRow::IsReportingWarningShown() {
    return reportingWarningShown;
}
void DoneSumRow::ResetReportingWarningForTests() {
    reportingWarningShown = false;
}

DoneSumRow::DoneSumRow(GridStore* grid, int valueCount, const std::u16string& label, Task* task,
                       const TaskPageControls* controls, const GridDocumentSettings* settings)
    : BaseRow(grid, {label}, 4, 0, valueCount, true, false, settings),
      task_(task),
      controls_(controls),
      inTaskGrid_(true) {
    SetFailingCell(-1, -1);
}

DoneSumRow::DoneSumRow(int gridRow, int valueCount, std::vector<std::u16string> labels, GridStore* grid,
                       Task* task, const GridDocumentSettings* settings)
    : BaseRow(grid, std::move(labels), gridRow, 0, valueCount, true, false, settings),
      task_(task),
      controls_(nullptr),
      inTaskGrid_(false) {
    SetFailingCell(-1, -1);
}

std::vector<std::u16string> DoneSumRow::BlockLabels(const Task& task) {
    return {Utf8ToWide(std::to_string(task.no)), Utf8ToWide(task.name), Utf8ToWide(task.GetAssignee(0)),
            Utf8ToWide(task.GetAssignee(1)), task.FormatEstimate(task.GetPassedDayCount())};
}

bool DoneSumRow::IsXP() const {
    return task_ && task_->IsXP();
}

int DoneSumRow::PassedDays() const {
    return task_ ? task_->GetPassedDayCount() : 0;
}

int DoneSumRow::FirstVisibleDay() const {
    return FirstVisibleDayIndex(settings_, PassedDays());
}

int DoneSumRow::ColumnOfDay(int day, int first) const {
    return GetFirstValueColumn() + day - first;
}

void DoneSumRow::FillValues() {
    if (!task_ || !grid_)
        return;
    const bool xp = IsXP();
    const int n = PassedDays();
    const int first = FirstVisibleDay();
    const int counted = FirstCountedDay(*task_);
    const float total = TaskTotal(*task_, n, xp);
    const COLORREF colour = WorkTypeColour(task_->workType);
    // SCRUM cells are graded by the work done so far: a running sum.
    float doneSoFar = 0.0f;
    filledTexts_.clear();
    filledFirst_ = first;
    for (int i = 0; i < first; ++i)
        doneSoFar += DayRecordAt(*task_, i).doneDuringDay;
    for (int i = first; i < n; ++i) {
        const TaskDayRecord& record = DayRecordAt(*task_, i);
        doneSoFar += record.doneDuringDay;
        const int col = ColumnOfDay(i, first);
        if (i < counted)
            ClearCell(grid_, gridRow_, col);
        else if (xp)
            SetValueCell(grid_, gridRow_, col, record.done, total, task_->change, colour);
        else
            SetValuePairCell(grid_, gridRow_, col, record.doneDuringDay, record.todo, doneSoFar, total,
                             task_->change, colour);
        filledTexts_.push_back(grid_->GetItemText(gridRow_, col));
    }
    // A display never writes: the model already holds its records as shown
    // (model/ShownDayRecords.h), and a cell left alone is no change.
    // The labels are read anew too: the estimate follows the records, which
    // an apply on another tab (the reported date moved back) changes while
    // the grid keeps its rows.
    if (!inTaskGrid_)
        labels_ = BlockLabels(*task_);
    FillLabels();
}

bool DoneSumRow::IsAsFilled(int day, int first, const std::u16string& text) const {
    const int index = day - first;
    return first == filledFirst_ && index >= 0 && index < static_cast<int>(filledTexts_.size()) &&
           filledTexts_[static_cast<size_t>(index)] == text;
}

void DoneSumRow::FillLabels() {
    if (!grid_)
        return;
    const int n = PassedDays();
    for (int j = 0; j < labelColumns_; ++j) {
        const int col = firstColumn_ + j;
        CGridCellBase* cell = grid_->GetCell(gridRow_, col);
        if (!cell)
            continue;
        if (task_) {
            if (j == 0) {
                if (!inTaskGrid_)
                    SetItemUnderline(grid_, gridRow_, col);
                cell->SetImage(IsTaskCountedDone(*task_, n, IsXP()) ? 1 : -1);
                if (grid_->IsCellVisible(gridRow_, col))
                    grid_->RedrawCell(gridRow_, col);
            }
            SetItemFontFlag(grid_, gridRow_, col, task_->change);
            cell->SetTextColor(WorkTypeColour(task_->workType));
        }
        grid_->SetItemTextPlain(gridRow_, col, labels_[static_cast<size_t>(j)]);
    }
}

void DoneSumRow::ShowReportingWarning(bool warn) const {
    if (!warn || reportingWarningShown || task_->isNew)
        return;
    const Iteration* iteration = task_->GetIteration();
    if (!iteration)
        return;
    const int64_t daysLate = CalendarDay(TodayDate()) - CalendarDay(iteration->trackDate);
    if (daysLate < 1 || daysLate > 3)
        return;
    ShowMessage(Translator::Translate("MessageBox",
                                      "'Last Reported Date' in 'General' tab does not match today's "
                                      "date.\nProbably you forgot to increment it before time "
                                      "reporting."),
                PromptButtons::Ok, PromptIcon::Warning);
    reportingWarningShown = true;
}

void DoneSumRow::RefreshEstimateLabel() {
    constexpr size_t kEstimateLabel = 4;
    if (inTaskGrid_ || labels_.size() <= kEstimateLabel)
        return;
    labels_[kEstimateLabel] = task_->FormatEstimate(PassedDays());
    const int col = firstColumn_ + static_cast<int>(kEstimateLabel);
    grid_->SetItemTextPlain(gridRow_, col, labels_[kEstimateLabel]);
    if (grid_->IsCellVisible(gridRow_, col))
        grid_->RedrawCell(gridRow_, col);
}

void DoneSumRow::SaveValues(bool warn) {
    if (!task_ || !grid_)
        return;
    const bool xp = IsXP();
    const int first = FirstVisibleDay();
    const int records = static_cast<int>(task_->days.size());
    bool scrumChanged = false;
    for (int i = first; i < records; ++i) {
        const int col = ColumnOfDay(i, first);
        if (!grid_->IsValid(gridRow_, col))
            continue;
        const std::u16string text = grid_->GetItemText(gridRow_, col);
        ShowReportingWarning(warn);
        // An untouched cell shows the model's value, perhaps rounded: writing
        // it back would lose the precise one.
        if (IsAsFilled(i, first, text))
            continue;
        ParsedCell cell;
        const bool parsed = ParseDoneSumCell(text, i + 1, cell);
        // A text that does not parse (a negative amount from a file or a
        // merge is shown as such a text) leaves its record as it is.
        if (!parsed)
            continue;
        // A change is stored as the row writes it, as the apply's
        // transaction would round it afterwards: the figures worked out
        // from it now (the day's delta, the estimate, the totals) are then
        // those of the stored day.
        TaskDayRecord& record = task_->days[static_cast<size_t>(i)];
        if (xp) {
            if (Differs(record.done, cell.done)) {
                record.done = AsShown(cell.done);
                task_->MarkModified();
            }
        } else if (Differs(record.doneDuringDay, cell.done) || Differs(record.todo, cell.toDo)) {
            record.doneDuringDay = AsShown(cell.done);
            record.todo = AsShown(cell.toDo);
            task_->MarkModified();
            scrumChanged = true;
        }
    }
    // The estimate follows from the final records: one refresh is enough.
    if (scrumChanged)
        RefreshEstimateLabel();
}

}  // namespace km
