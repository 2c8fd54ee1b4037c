/*
 * Builds the iteration grid from a date row, six iteration total rows and a list of story blocks.
 * Rebuild lays out rows and fixed columns for the shown day count. LoadValues fills values and
 * sizes the grid once per rebuild, and SaveValues writes the blocks back, then refills totals from
 * the model. Change checks, validation and link clicks go to the story blocks; the failing cell
 * comes from DoneSumRow's static record of the last failure.
 */
#include "grid/IterationGrid.h"

#include "core/Translator.h"
#include "grid/DateRow.h"
#include "grid/DayColumns.h"
#include "grid/GridDocumentContext.h"
#include "grid/IterationRows.h"
#include "grid/ProgramGridSteps.h"
#include "model/Iteration.h"

#include <QCursor>
#include <QResizeEvent>

namespace km {

// The filters are read once here. Without a context, every work type (-1) and status 0 (all) are
// shown.
IterationGrid::IterationGrid(GridDocumentContext* context, Iteration* iteration, QWidget* parent,
                             std::shared_ptr<const TextMeasurer> measurer)
    : CGridCtrl(parent, std::move(measurer)),
      context_(context),
      iteration_(iteration),
      blocks_(iteration, this, context ? context->GetWorkTypeFilter() : -1,
              context ? context->GetWorkStatusFilter() : 0, context) {
    dateRow_ = std::make_unique<DateRow>(
        iteration, 4, Translator::Translate("IterationGrid", "Estimation\\Date:"), this, context);
    totalRows_.push_back(std::make_unique<IterationDonePercentRow>(iteration, this, context));
    totalRows_.push_back(std::make_unique<IterationDoneCodingPercentRow>(iteration, this, context));
    totalRows_.push_back(std::make_unique<IterationDoneTestingPercentRow>(iteration, this, context));
    totalRows_.push_back(std::make_unique<IterationDonePerDayRow>(iteration, this, context));
    totalRows_.push_back(std::make_unique<IterationDonePerDayCodingRow>(iteration, this, context));
    totalRows_.push_back(std::make_unique<IterationDonePerDayTestingRow>(iteration, this, context));
}

IterationGrid::~IterationGrid() = default;

// Clearing `sizedOnce_` makes the next LoadValues size the grid again; `scrollOnResize_` lets the
// first real resize bring the latest day into view.
void IterationGrid::Rebuild() {
    sizedOnce_ = false;
    scrollOnResize_ = true;
    ResetProgramGrid(*this);
    // A null context is passed on as is; without an iteration no day is shown.
    const int shown = ShownDayCount(context_, iteration_ ? iteration_->GetPassedDayCount() : 0);
    dateRow_->Fill(shown);
    for (const auto& row : totalRows_)
        row->Fill(shown);
    blocks_.Fill();
    SetFixedRowCount(kFixedRows);
    SetFixedColumnCount(kFixedColumns);
    const std::u16string titles[4] = {Translator::Translate("IterationGrid", "Story ID, Task#"),
                                      Translator::Translate("IterationGrid", "Story Name, Task Name"),
                                      Translator::Translate("Common", "Assigned 1"),
                                      Translator::Translate("Common", "Assigned 2")};
    // The titles go into the last fixed row, index 6, above the first four columns.
    WriteColumnTitles(*this, kFixedRows - 1, titles);
    if (GetRowCount() > 0 && GetColumnCount() > 0)
        ScrollToLastColumn();
}

void IterationGrid::LoadValues() {
    dateRow_->FillValues();
    for (const auto& row : totalRows_)
        row->FillValues();
    blocks_.FillValues();
    SizeProgramGridOnce(*this, sizedOnce_);
}

// The totals are refilled only after the blocks have written the task rows into the model, so they
// show the saved figures.
void IterationGrid::SaveValues() {
    blocks_.SaveValues();
    for (const auto& row : totalRows_)
        row->FillValues();
    blocks_.FillStoryIdCells();
}

bool IterationGrid::IsModified() const {
    return blocks_.IsModified();
}

bool IterationGrid::Validate(std::u16string& message, unsigned& controlId, bool& controlIsEdit) {
    return blocks_.Validate(message, controlId, controlIsEdit);
}

// Acts only when all four parts of the last failure are recorded, each being -1 or less otherwise.
void IterationGrid::FocusErrorCell() {
    if (StoryMatrixList::FailingStoryIndex() < 0 || DoneSumRow::FailingTaskPosition() < 0 ||
        DoneSumRow::FailingRow() < 0 || DoneSumRow::FailingColumn() < 0)
        return;
    SetFocusCell(DoneSumRow::FailingRow(), DoneSumRow::FailingColumn());
    EnsureVisible(DoneSumRow::FailingRow(), DoneSumRow::FailingColumn());
}

// A task row wins over its story row. When the tree accepts the request, the pending left-button
// press is dropped, since the selection destroys this grid.
void IterationGrid::OnFixedColumnClick(CCellID& cell) {
    CGridCtrl::OnFixedColumnClick(cell);
    if (cell.col != 0 || !context_)
        return;
    const ModelObject* object = blocks_.GetTaskOfRow(cell.row);
    if (!object)
        object = blocks_.GetStoryOfRow(cell.row);
    if (object && context_->RequestNodeSelection(*object))
        ForgetLeftButtonDown();
}

// Scrolls only once after a Rebuild, and only when the viewport has a width; later resizes keep
// the user's scroll position.
void IterationGrid::resizeEvent(QResizeEvent* event) {
    CGridCtrl::resizeEvent(event);
    if (!scrollOnResize_ || viewport()->width() <= 0)
        return;
    scrollOnResize_ = false;
    if (GetRowCount() > 0 && GetColumnCount() > 0)
        ScrollToLastColumn();
}

void IterationGrid::OnMouseMove(QPoint point, bool leftDown, bool rightDown) {
    CGridCtrl::OnMouseMove(point, leftDown, rightDown);
    // After the grid's own handling, which gives its cells their cursor.
    if (blocks_.IsPointOnLink(point))
        viewport()->setCursor(Qt::PointingHandCursor);
    else if (viewport()->cursor().shape() == Qt::PointingHandCursor)
        viewport()->setCursor(Qt::ArrowCursor);
}

}  // namespace km
