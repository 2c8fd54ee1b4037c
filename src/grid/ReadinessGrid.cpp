/*
 * Shows how ready each story of one iteration is. Rebuild lays out one title row and one
 * ReadinessRow per story. LoadValues fills every row, then sorts by the Done column and resizes. A
 * click on a story's ID in column 0 reads that cell's data back as a Story pointer and passes it
 * to the owner's callback. Hovering over the IDs shows a hand cursor.
 */
#include "grid/ReadinessGrid.h"

#include "core/Translator.h"
#include "grid/GridRebuild.h"
#include "grid/control/CGridCellBase.h"
#include "model/Iteration.h"

#include <QMouseEvent>

namespace km {
namespace {

constexpr const char* kContext = "StoryReadinessGrid";
constexpr int kColumns = 5;

}  // namespace

ReadinessGrid::ReadinessGrid(Iteration* iteration, StoryLinkHandler onStoryLink, QWidget* parent,
                             std::shared_ptr<const TextMeasurer> measurer)
    : CGridCtrl(parent, std::move(measurer)), iteration_(iteration), onStoryLink_(std::move(onStoryLink)) {}

void ReadinessGrid::Rebuild() {
    StartGridRebuild(*this, true, true);
    SetRowCount(1);
    SetColumnCount(kColumns);
    SetFixedRowCount(1);
    SetFixedColumnCount(1);

    rows_.clear();
    // A null iteration leaves only the title row.
    const int count = iteration_ ? static_cast<int>(iteration_->stories.size()) : 0;
    for (int i = 0; i < count; ++i) {
        auto row = std::make_shared<ReadinessRow>(this, 1 + i, 0, iteration_->stories[i].get());
        rows_.push_back(row);
        row->Fill(kColumns);
    }
    // Exactly one title row plus one per story; for example 3 stories give 4 rows.
    if (GetRowCount() != 1 + count)
        SetRowCount(1 + count);

    static constexpr const char* kHeaders[kColumns] = {"Story ID", "Story Name", "Coded", "Tested", "Done"};
    for (int col = 0; col < kColumns; ++col) {
        SetItemState(0, col, GetItemState(0, col) | GVIS_READONLY);
        SetCellBoldText(*this, 0, col, Translator::Translate(kContext, kHeaders[col]).c_str());
    }
    // Every column, text columns included, sorts with the percent comparer on a header click.
    SetCompareFunction(&CGridCtrl::ComparePercentText);
    SetSortOnHeaderClick(true);
}

void ReadinessGrid::LoadValues() {
    for (const auto& row : rows_)
        row->FillValues();
    // Column 4 is Done, and ascending is false, so the most finished stories come first after
    // every load.
    SortItems(&CGridCtrl::ComparePercentText, 4, false);
    AutoSize(GVS_BOTH);
}

Story* ReadinessGrid::FindStoryAtRow(int row) const {
    // The title row and rows past the end hold no story.
    if (row < GetFixedRowCount() || row >= GetRowCount())
        return nullptr;
    const CGridCellBase* cell = GetCell(row, 0);
    return cell ? reinterpret_cast<Story*>(cell->GetData()) : nullptr;
}

void ReadinessGrid::OnFixedColumnClick(CCellID& cell) {
    CGridCtrl::OnFixedColumnClick(cell);
    if (cell.col != 0 || !onStoryLink_)
        return;
    if (Story* story = FindStoryAtRow(cell.row)) {
        onStoryLink_(story);
        // The mode is reset after the link fires, which mouseMoveEvent then needs to show the
        // hand.
        SetMouseMode(MOUSE_NOTHING);
    }
}

void ReadinessGrid::mouseMoveEvent(QMouseEvent* event) {
    CGridCtrl::mouseMoveEvent(event);
    // After the grid's own cursor choice, which would take the hand back.
    if (GetMouseMode() == MOUSE_NOTHING && IsPointOnRowLabel(event->position().toPoint(), rows_))
        viewport()->setCursor(Qt::PointingHandCursor);
}

}  // namespace km
