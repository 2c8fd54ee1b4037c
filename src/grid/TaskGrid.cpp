/*
 * Shows one task's day table through five row objects: dates, work-day numbers, done percentage,
 * work per day and the editable done-sum row. The constructor creates the five rows once, and they
 * are reused from then on. Rebuild lays each row out for the number of day columns the settings
 * show for the passed days, then fixes the top rows and the label column. LoadValues writes the
 * rows' values and sizes the grid, so it follows Rebuild. Validation failures are read back from
 * DoneSumRow's shared failing position.
 */
#include "grid/TaskGrid.h"

#include "core/Translator.h"
#include "grid/DateRow.h"
#include "grid/DayColumns.h"
#include "grid/DayRow.h"
#include "grid/DonePerDayRow.h"
#include "grid/DonePercentRow.h"
#include "grid/DoneSumRow.h"
#include "grid/control/CGridCellBase.h"
#include "grid/control/CGridDefaultCell.h"
#include "grid/control/GridTypes.h"
#include "model/Iteration.h"
#include "model/Task.h"

#include <algorithm>

namespace km {

namespace {

std::u16string Label(const char* text) {
    return Translator::Translate("TaskGrid", text);
}

}  // namespace

TaskGrid::TaskGrid(Task* task, const TaskPageControls* controls, const GridDocumentSettings* settings,
                   QWidget* parent, std::shared_ptr<const TextMeasurer> measurer)
    : CGridCtrl(parent, std::move(measurer)), task_(task), settings_(settings) {
    // A null task gives no iteration and no XP mode, and the shown day count is then worked out
    // from zero passed days.
    Iteration* iteration = task ? task->GetIteration() : nullptr;
    const bool xp = task && task->IsXP();
    const int shown = ShownDayCount(settings, iteration ? iteration->GetPassedDayCount() : 0);
    dateRow_ = std::make_unique<DateRow>(iteration, 0, Label("Date:"), this, settings);
    dayRow_ = std::make_unique<DayRow>(iteration, Label("Work day:"), this, settings);
    percentRow_ = std::make_unique<DonePercentRow>(shown, Label("Done %:"), this, task, settings);
    // XP tasks label these rows "Done/delta:" and "Closed:". Other tasks show "Done today/to do:"
    // on both rows, and the per-day label has spaces added after it.
    perDayRow_ = std::make_unique<DonePerDayRow>(
        shown, xp ? Label("Done/delta:") : Label("Done today/to do:") + u"     ", this, task, settings);
    taskRow_ = std::make_unique<DoneSumRow>(this, shown, xp ? Label("Closed:") : Label("Done today/to do:"),
                                            task, controls, settings);
}

TaskGrid::~TaskGrid() = default;

void TaskGrid::Rebuild() {
    EnableEditing(true);
    ResetSortAndSelection();
    AllowDragAndDrop(true);
    if (CGridDefaultCell* cell = GetDefaultCell(false, false))
        cell->SetBackColor(RGB(255, 255, 255));
    ClearSelection();
    Iteration* iteration = task_ ? task_->GetIteration() : nullptr;
    // The shown count is worked out again on every rebuild, because the passed days may have
    // changed since construction.
    const int shown = ShownDayCount(settings_, iteration ? iteration->GetPassedDayCount() : 0);
    dateRow_->Fill(shown);
    dayRow_->Fill(shown);
    percentRow_->Fill(shown);
    perDayRow_->Fill(shown);
    taskRow_->Fill(shown);
    // The row count is fixed at kFixedRows once the rows are filled.
    SetFixedRowCount(kFixedRows);
    SetFixedColumnCount(1);
}

void TaskGrid::LoadValues() {
    dateRow_->FillValues();
    dayRow_->FillValues();
    taskRow_->FillValues();
    percentRow_->FillValues();
    perDayRow_->FillValues();
    // Rows are first sized by their data, then the whole grid is sized by its headers.
    // FitLabelColumn then widens column 0 again wherever a row label needs more room.
    SetAutoSizeStyle(GVS_DATA);
    AutoSizeRows();
    SetAutoSizeStyle(GVS_HEADER);
    AutoSize();
    FitLabelColumn();
}

// The headers alone size the columns, but the label column also holds the
// closed row's label, which is the longest one in some languages.
void TaskGrid::FitLabelColumn() {
    int width = GetColumnWidth(0);
    // Only the rows below the fixed ones are measured. The column only grows, so it never ends up
    // narrower than its header.
    for (int row = kFixedRows; row < GetRowCount(); ++row)
        if (CGridCellBase* cell = GetCell(row, 0))
            width = std::max(width, cell->GetCellExtent(&Measurer()).width());
    if (width > GetColumnWidth(0))
        SetColumnWidth(0, width);
}

void TaskGrid::FocusErrorCell() {
    // A negative row or column means the last validation recorded no failing cell, so the focus is
    // left as it is.
    if (DoneSumRow::FailingRow() < 0 || DoneSumRow::FailingColumn() < 0)
        return;
    SetFocusCell(DoneSumRow::FailingRow(), DoneSumRow::FailingColumn());
    EnsureVisible(DoneSumRow::FailingRow(), DoneSumRow::FailingColumn());
}

}  // namespace km
