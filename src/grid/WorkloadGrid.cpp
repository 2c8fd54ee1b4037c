/*
 * Fills a read-only workload report from an Iteration. Fill first empties the grid, then sizes it
 * to a header row plus one row per assignee name and a final not-assigned row, and tints and locks
 * every cell. It then writes translated headers, and FillPerson asks the iteration for each row's
 * figures. Columns share one fixed width, which a wider header can enlarge. All values are stored
 * as text, and a header click sorts them numerically.
 */
#include "grid/WorkloadGrid.h"

#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "grid/GridRebuild.h"
#include "grid/ReportNumbers.h"
#include "grid/control/CGridCellBase.h"
#include "model/Iteration.h"

namespace km {
namespace {

constexpr const char* kContext = "WorkloadGrid";
constexpr int kColumns = 7;
constexpr int kColumnWidth = 130;

// Every numeric cell goes through this one formatter, with 3 passed to FormatSignificant.
std::u16string Figure(float value) {
    return FormatSignificant(value, 3);
}

// An average over a number of days, "n/a" (in the user's language) over
// none; sorting reads it as 0 in any language.
std::u16string Average(float value, int days) {
    // For example, Average(12, 4) shows Figure(3). With zero days the division is never made.
    return days == 0 ? Translator::Translate(kContext, "n/a") : Figure(value / static_cast<float>(days));
}

}  // namespace

WorkloadGrid::WorkloadGrid(Iteration* iteration, QWidget* parent,
                           std::shared_ptr<const TextMeasurer> measurer)
    : CGridCtrl(parent, std::move(measurer)), iteration_(iteration) {}

void WorkloadGrid::Fill() {
    // Clearing rows, columns and fixed counts first drops whatever an earlier fill left. With no
    // iteration the grid stays empty.
    SetRowCount(0);
    SetColumnCount(0);
    SetFixedRowCount(0);
    SetFixedColumnCount(0);
    StartGridRebuild(*this, true, true);
    if (!iteration_)
        return;

    std::vector<std::string> names;
    iteration_->GetAssigneeNames(names);
    names.emplace_back(kNotAssigned);
    const int count = static_cast<int>(names.size());
    // Row 0 holds the headers, so names fill rows 1 to count, and the not-assigned label, appended
    // last, lands on row count.
    SetRowCount(count + 1);
    SetColumnCount(kColumns);
    for (int col = 0; col < kColumns; ++col) {
        SetColumnWidth(col, kColumnWidth);
        ResetScrollBars();
        for (int row = 0; row <= count; ++row) {
            SetItemState(row, col, GetItemState(row, col) | GVIS_READONLY);
            CGridCellBase* cell = GetCell(row, col);
            if (!cell)
                continue;
            // Odd-indexed columns take the lighter tint, so shading alternates by column. The last
            // row, the not-assigned one, gets red text.
            cell->SetBackColor(col % 2 == 1 ? RGB(245, 245, 255) : RGB(230, 230, 250));
            if (row == count)
                cell->SetTextColor(RGB(255, 0, 0));
        }
    }
    // Fixing the name column after colouring gives its cells the label
    // colours back: names read as labels, only the values are tinted.
    SetFixedRowCount(1);
    SetFixedColumnCount(1);

    static constexpr const char* kHeaders[kColumns] = {"Name",
                                                       "Assigned",
                                                       "Done",
                                                       "Average daily done",
                                                       "Todo",
                                                       "Average daily todo",
                                                       "Done during last day"};
    for (int col = 0; col < kColumns; ++col) {
        SetItemTextPlain(0, col, Translator::Translate(kContext, kHeaders[col]));
        // A header wider than the column in this font (or language) widens
        // it, with room for the sort arrow the header may show.
        if (CGridCellBase* header = GetCell(0, col)) {
            // The widest header decides its column. For example, a 150-pixel extent plus a
            // 12-pixel arrow makes that column 162 pixels instead of 130.
            const int needed = header->GetCellExtent(&Measurer()).width() + header->SortArrowWidth();
            if (needed > kColumnWidth)
                SetColumnWidth(col, needed);
        }
    }

    const int passed = iteration_->GetPassedDayCount();
    const int workDays = iteration_->GetWorkDayCount();
    for (int i = 0; i < count; ++i)
        FillPerson(i + 1, names[i], passed, workDays);

    // Cells hold formatted text, so sorting must compare them as numbers rather than as strings.
    SetCompareFunction(&CGridCtrl::CompareCellNumbers);
    SetSortOnHeaderClick(true);
}

void WorkloadGrid::FillPerson(int row, const std::string& name, int passed, int workDays) {
    SetItemText(row, 0, Utf8ToWide(name));
    // The not-assigned label is only display text; the iteration is queried with an empty name for
    // that row.
    const std::string person = name == kNotAssigned ? std::string() : name;
    const float done = iteration_->GetAssigneeDone(person);
    const float todo = iteration_->GetAssigneeToDo(person);
    const float lastDay = iteration_->GetAssigneeDoneOnLastDay(person);
    SetItemText(row, 2, Figure(done));
    SetItemText(row, 3, Average(done, passed));
    SetItemText(row, 4, Figure(todo));
    SetItemText(row, 5, Average(todo, workDays - passed));
    SetItemText(row, 6, Figure(lastDay));
    SetItemText(row, 1, Figure(done + todo));
}

}  // namespace km
