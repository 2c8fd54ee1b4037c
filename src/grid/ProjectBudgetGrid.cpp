/*
 * Shows a project's iterations in a read-only table. Rebuild lays out two fixed rows, the headers
 * at row 0 and the totals at row 1, then one ProjectBudgetRow per iteration from row 2. LoadValues
 * refills every row and resizes. Header clicks sort through CompareCells, which picks a comparison
 * by column. A click on a name in column 0 reads that cell's data back as an Iteration pointer and
 * passes it to the owner's callback; mouse moves show a hand cursor over those names.
 */
#include "grid/ProjectBudgetGrid.h"

#include "core/Translator.h"
#include "grid/GridRebuild.h"
#include "grid/control/CGridCellBase.h"
#include "model/Project.h"

#include <QMouseEvent>

namespace km {
namespace {

constexpr const char* kContext = "ProjectResourceGrid";

// Three-way comparison of raw cell data, used for the date columns whose data holds the date
// value; for example Sign(3, 7) gives -1 and Sign(7, 7) gives 0.
int Sign(intptr_t a, intptr_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

ProjectBudgetGrid::ProjectBudgetGrid(Project* project, IterationLinkHandler onIterationLink, QWidget* parent,
                                     std::shared_ptr<const TextMeasurer> measurer)
    : CGridCtrl(parent, std::move(measurer)),
      project_(project),
      onIterationLink_(std::move(onIterationLink)),
      total_(this, project) {}

ProjectBudgetGrid::~ProjectBudgetGrid() = default;

void ProjectBudgetGrid::Rebuild() {
    StartGridRebuild(*this, true, true);
    SetRowCount(1);
    SetColumnCount(kColumns);
    SetFixedRowCount(2);
    SetFixedColumnCount(1);

    rows_.clear();
    // A null project leaves only the header and totals rows.
    const int count = project_ ? static_cast<int>(project_->iterations.size()) : 0;
    for (int i = 0; i < count; ++i) {
        auto row = std::make_shared<ProjectBudgetRow>(this, kFirstIterationRow + i, 0,
                                                      project_->iterations[i].get());
        rows_.push_back(row);
        row->Fill(kColumns);
    }
    // The count is forced to exactly two fixed rows plus one per iteration; for example 5
    // iterations give 7 rows.
    if (GetRowCount() != kFirstIterationRow + count)
        SetRowCount(kFirstIterationRow + count);
    total_.Fill(0);

    static constexpr const char* kHeaders[kColumns] = {nullptr,       "Start Date", "End Date",
                                                       "Budget Days", "Man Days",   "Budget"};
    // Without a project the XP wording is used for the first column's title.
    const bool xp = !project_ || project_->IsXP();
    for (int col = 0; col < kColumns; ++col) {
        // Both fixed rows, the titles and the totals, are made read-only in every column.
        SetItemState(0, col, GetItemState(0, col) | GVIS_READONLY);
        SetItemState(1, col, GetItemState(1, col) | GVIS_READONLY);
        const char* header = col == 0 ? (xp ? "Iteration Name" : "Sprint Name") : kHeaders[col];
        SetCellBoldText(*this, 0, col, Translator::Translate(kContext, header).c_str());
    }
    SetCompareFunction(&ProjectBudgetGrid::CompareCells);
    SetSortOnHeaderClick(true);
}

void ProjectBudgetGrid::LoadValues() {
    for (const auto& row : rows_)
        row->FillValues();
    total_.FillValues();
    AutoSize(GetAutoSizeStyle());
}

int ProjectBudgetGrid::CompareCells(const CGridCellBase* a, const CGridCellBase* b, intptr_t sortData) {
    if (!a || !b)
        return 0;
    // The low 16 bits of sortData pick the column, and the full value is passed on to the text,
    // number and currency comparers. Columns 1 and 2 compare the stored dates, 3 and 4 the shown
    // numbers, and 5 the money text. Null cells and unknown columns compare as equal.
    switch (static_cast<int>(sortData & 0xFFFF)) {
        case 0: return CompareCellText(a, b, sortData);
        case 1:
        case 2: return Sign(a->GetData(), b->GetData());
        case 3:
        case 4: return CompareCellNumbers(a, b, sortData);
        case 5: return CompareCurrencyText(a, b, sortData);
        default: return 0;
    }
}

Iteration* ProjectBudgetGrid::FindIterationAtRow(int row) const {
    // Fixed rows and rows past the end hold no iteration.
    if (row < kFirstIterationRow || row >= GetRowCount())
        return nullptr;
    const CGridCellBase* cell = GetCell(row, 0);
    // ProjectBudgetRow::FillValues stores the Iteration pointer in column 0's data, so it is cast
    // back here.
    return cell ? reinterpret_cast<Iteration*>(cell->GetData()) : nullptr;
}

void ProjectBudgetGrid::OnFixedColumnClick(CCellID& cell) {
    CGridCtrl::OnFixedColumnClick(cell);
    if (cell.col != 0 || !onIterationLink_)
        return;
    if (Iteration* iteration = FindIterationAtRow(cell.row)) {
        onIterationLink_(iteration);
        // The mode is reset once the link has fired, which is also the mode mouseMoveEvent needs
        // before it shows the hand.
        SetMouseMode(MOUSE_NOTHING);
    }
}

void ProjectBudgetGrid::mouseMoveEvent(QMouseEvent* event) {
    CGridCtrl::mouseMoveEvent(event);
    // Runs after the base handler so its own cursor choice is replaced. The hand shows only while
    // no mouse action is in progress and the point is over a row label.
    if (GetMouseMode() == MOUSE_NOTHING && IsPointOnRowLabel(event->position().toPoint(), rows_))
        viewport()->setCursor(Qt::PointingHandCursor);
}

}  // namespace km
