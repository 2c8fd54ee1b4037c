/*
 * Lays out one story's time-reporting grid. A date row, five story total rows and a StoryMatrix of
 * task rows from row 7 are all created once in the constructor, using the context's filters at
 * that moment. Rebuild shapes rows and columns, LoadValues writes the values, and SaveValues
 * stores the task rows and reloads. Validation failure positions come from DoneSumRow's static
 * state, which FocusErrorCell reads.
 */
#include "grid/StoryGrid.h"

#include "core/Translator.h"
#include "grid/DateRow.h"
#include "grid/DayColumns.h"
#include "grid/GridDocumentContext.h"
#include "grid/ProgramGridSteps.h"
#include "grid/StoryRows.h"
#include "model/Iteration.h"
#include "model/Story.h"

#include <QCursor>
#include <QResizeEvent>

namespace km {

StoryGrid::StoryGrid(GridDocumentContext* context, Story* story, QWidget* parent,
                     std::shared_ptr<const TextMeasurer> measurer)
    : CGridCtrl(parent, std::move(measurer)), context_(context), story_(story) {
    dateRow_ =
        std::make_unique<DateRow>(story ? story->owner : nullptr, 4,
                                  Translator::Translate("StoryGrid", "Estimation\\Date:"), this, context);
    totalRows_.push_back(std::make_unique<StoryDoneCodingPercentRow>(story, this, context));
    totalRows_.push_back(std::make_unique<StoryDoneTestingPercentRow>(story, this, context));
    totalRows_.push_back(std::make_unique<StoryDonePerDayRow>(story, this, context));
    totalRows_.push_back(std::make_unique<StoryDonePerDayCodingRow>(story, this, context));
    totalRows_.push_back(std::make_unique<StoryDonePerDayTestingRow>(story, this, context));
    // Flags 0 leave out the story ID and name cells. Without a context the block takes work type
    // -1 and status filter 0.
    block_ = std::make_unique<StoryMatrix>(story, 0, 1, this, kFirstTaskRow,
                                           context ? context->GetWorkTypeFilter() : -1,
                                           context ? context->GetWorkStatusFilter() : 0, context);
}

StoryGrid::~StoryGrid() = default;

void StoryGrid::Rebuild() {
    // Clearing sizedOnce_ lets the next LoadValues size the grid again. scrollOnResize_ makes the
    // first resize with a real width bring the latest day into view.
    sizedOnce_ = false;
    scrollOnResize_ = true;
    ResetProgramGrid(*this);
    const Iteration* iteration = story_ ? story_->owner : nullptr;
    const int shown = ShownDayCount(context_, iteration ? iteration->GetPassedDayCount() : 0);
    dateRow_->Fill(shown);
    for (const auto& row : totalRows_)
        row->Fill(shown);
    block_->Fill();
    SetFixedRowCount(kFixedRows);
    SetFixedColumnCount(kFixedColumns);
    const std::u16string titles[4] = {
        Translator::Translate("StoryGrid", "Task#"), Translator::Translate("StoryGrid", "Task Name"),
        Translator::Translate("Common", "Assigned 1"), Translator::Translate("Common", "Assigned 2")};
    // The four task-column titles go on row kFixedRows - 1, that is row 6, the last fixed row.
    WriteColumnTitles(*this, kFixedRows - 1, titles);
    // Scrolling an empty grid is skipped.
    if (GetRowCount() > 0 && GetColumnCount() > 0)
        ScrollToLastColumn();
}

void StoryGrid::LoadValues() {
    dateRow_->FillValues();
    // The order is the date row, the coded and tested rows (2 and 3), the task rows, then the
    // three per-day rows (4 to 6).
    totalRows_[0]->FillValues();
    totalRows_[1]->FillValues();
    block_->FillValues();
    for (size_t i = 2; i < totalRows_.size(); ++i)
        totalRows_[i]->FillValues();
    SizeProgramGridOnce(*this, sizedOnce_);
}

// Only task rows can be edited, so the total rows never make the grid modified.
bool StoryGrid::IsModified() const {
    for (const auto& row : block_->GetTaskRows().rows) {
        if (row->IsModified())
            return true;
    }
    return false;
}

bool StoryGrid::Validate(std::u16string& message, unsigned& controlId, bool& controlIsEdit) {
    return ValidateTaskRows(block_->GetTaskRows(), message, controlId, controlIsEdit);
}

void StoryGrid::SaveValues() {
    for (const auto& row : block_->GetTaskRows().rows)
        row->SaveValues(true);
    // Reloading shows totals and percentages computed from the model as just saved.
    LoadValues();
}

void StoryGrid::FocusErrorCell() {
    // Nothing happens unless all three failure positions from the last validation are set.
    if (DoneSumRow::FailingTaskPosition() < 0 || DoneSumRow::FailingRow() < 0 ||
        DoneSumRow::FailingColumn() < 0)
        return;
    SetFocusCell(DoneSumRow::FailingRow(), DoneSumRow::FailingColumn());
    EnsureVisible(DoneSumRow::FailingRow(), DoneSumRow::FailingColumn());
}

void StoryGrid::OnFixedColumnClick(CCellID& cell) {
    CGridCtrl::OnFixedColumnClick(cell);
    // Only clicks on a task row's fixed column 0 select a node. The search stops at the first row
    // on the clicked grid row.
    if (cell.col != 0 || !context_)
        return;
    for (const auto& row : block_->GetTaskRows().rows) {
        if (row->GetGridRow() != cell.row)
            continue;
        if (row->GetTask() && context_->RequestNodeSelection(*row->GetTask()))
            ForgetLeftButtonDown();
        return;
    }
}

void StoryGrid::resizeEvent(QResizeEvent* event) {
    CGridCtrl::resizeEvent(event);
    // The scroll happens once, on the first resize after Rebuild that gives the viewport a
    // positive width.
    if (!scrollOnResize_ || viewport()->width() <= 0)
        return;
    scrollOnResize_ = false;
    if (GetRowCount() > 0 && GetColumnCount() > 0)
        ScrollToLastColumn();
}

void StoryGrid::OnMouseMove(QPoint point, bool leftDown, bool rightDown) {
    CGridCtrl::OnMouseMove(point, leftDown, rightDown);
    // After the grid's own handling, which gives its cells their cursor.
    if (IsPointOnRowLabel(point, block_->GetTaskRows().rows))
        viewport()->setCursor(Qt::PointingHandCursor);
    else if (viewport()->cursor().shape() == Qt::PointingHandCursor)
        viewport()->setCursor(Qt::ArrowCursor);
}

}  // namespace km
