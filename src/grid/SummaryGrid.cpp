/*
 * Builds and fills a fixed 9-by-4 read-only table that sums up one iteration. Setup empties the
 * grid, writes the header row and the label column, and marks every cell read-only. Fill then
 * writes the days-left cell and one value column per work type: ids -1, 1 and 2 go to the
 * Implementation, Coding and Testing columns. Setup has to run first, because Fill only writes
 * into cells that Setup created. Fill does nothing without an iteration, and every figure comes
 * from the iteration's own sums.
 */
#include "grid/SummaryGrid.h"

#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "grid/GridRebuild.h"
#include "grid/ReportNumbers.h"
#include "grid/control/CGridCellBase.h"
#include "grid/control/GridValueHelpers.h"
#include "model/Project.h"

#include <QString>

namespace km {
namespace {

constexpr const char* kContext = "SummaryGrid";

// Odd columns get the slightly darker shade, so neighbouring value columns alternate: column 1
// uses (235,235,250) and column 2 uses (240,240,255).
COLORREF ColumnBackground(int col) {
    return col % 2 == 1 ? RGB(235, 235, 250) : RGB(240, 240, 255);
}

// Recolours only a cell that exists, because GetCell may find no cell at that position.
void SetBack(CGridCtrl& grid, int row, int col) {
    if (CGridCellBase* cell = grid.GetCell(row, col))
        cell->SetBackColor(ColumnBackground(col));
}

}  // namespace

SummaryGrid::SummaryGrid(Iteration* iteration, QWidget* parent, std::shared_ptr<const TextMeasurer> measurer)
    : CGridCtrl(parent, std::move(measurer)), iteration_(iteration) {}

void SummaryGrid::Setup() {
    // The counts go to zero before the rebuild, so the 9-by-4 layout is built up from an empty
    // grid.
    SetRowCount(0);
    SetColumnCount(0);
    SetFixedRowCount(0);
    SetFixedColumnCount(0);
    StartGridRebuild(*this, true, true);
    SetRowCount(9);
    SetColumnCount(4);
    // Every cell is made read-only, headers included, so no part of the report can be edited.
    for (int row = 0; row < 9; ++row) {
        for (int col = 0; col < 4; ++col)
            SetItemState(row, col, GetItemState(row, col) | GVIS_READONLY);
    }
    SetFixedRowCount(1);
    SetFixedColumnCount(1);

    std::u16string units;
    // Without an iteration or owner the units stay empty, and the %1% placeholders below are
    // filled with an empty string.
    if (iteration_ && iteration_->owner)
        units = QString::fromStdU16String(iteration_->owner->GetUnitsName()).toLower().toStdU16String();
    SetItemTextPlain(0, 1, Translator::Translate(kContext, "Implementation"));
    SetItemTextPlain(0, 2, Translator::Translate(kContext, "Coding"));
    SetItemTextPlain(0, 3, Translator::Translate(kContext, "Testing"));
    SetItemTextPlain(1, 0, Translator::Translate(kContext, "Work days left:"));
    SetItemTextPlain(2, 0, FormatTranslatedMessage(kContext, "Total done for now (%1%):", units));
    SetItemTextPlain(3, 0, FormatTranslatedMessage(kContext, "Done during the last day (%1%):", units));
    SetItemTextPlain(4, 0, Translator::Translate(kContext, "Overall done %:"));
    SetItemTextPlain(5, 0,
                     FormatTranslatedMessage(kContext, "Scope to do daily to be on track (%1%):", units));
    SetItemTextPlain(
        6, 0, Translator::Translate(kContext, "Average Load Factor (if resources with types defined):"));
    SetItemTextPlain(7, 0, Translator::Translate(kContext, "Average Team Velocity:"));
    SetItemTextPlain(8, 0, Translator::Translate(kContext, "Predicted deviation from deadline (days):"));
}

// Walks the work days in order and returns the 1-based number of the first day that issues some
// task. For example, with 5 days and the first issued task on the third, it returns 3. It reads
// iteration_ without a check, so the caller must already have ruled out null.
int SummaryGrid::FirstDayInScope() const {
    const int count = iteration_->GetWorkDayCount();
    for (int day = 1; day <= count; ++day) {
        if (iteration_->HasTaskIssuedBy(iteration_->workDay[day - 1]))
            return day;
    }
    return count + 1;
}

void SummaryGrid::Fill() {
    if (!iteration_)
        return;
    const int passed = iteration_->GetPassedDayCount();
    // For example, 10 work days with 4 passed gives 6 days left.
    const int daysLeft = iteration_->GetWorkDayCount() - passed;
    SetItemText(1, 1, Utf8ToWide(std::to_string(daysLeft)));
    SetBack(*this, 1, 1);

    const int firstInScope = FirstDayInScope();
    // The order matches the header columns: -1 (all work) for Implementation, 1 for Coding, 2 for
    // Testing.
    static constexpr int32_t kWorkTypes[] = {-1, 1, 2};
    for (int col = 1; col <= 3; ++col)
        FillColumn(col, kWorkTypes[col - 1], passed, daysLeft, firstInScope);
    // Sizing runs after all four columns are written, so the widths fit the final texts.
    AutoSize(GetAutoSizeStyle());
}

void SummaryGrid::FillColumn(int col, int32_t workType, int passed, int daysLeft, int firstInScope) {
    const float estimate = iteration_->GetEstimateSum(passed, workType, ScopeAll);
    // With no passed day, done is taken as 0 and the done sum is not queried.
    const float done = passed > 0 ? iteration_->GetDoneSum(workType, passed, ScopeAll) : 0.0f;
    // The whole done sum is also the last day's work when only one day has passed.
    float lastDay = done;
    if (passed > 1) {
        // In XP the done sum is cumulative, so the last day is the difference between the sums
        // after passed and passed-1 days. Otherwise each story reports its own work on the last
        // passed day, and those figures are added up.
        if (iteration_->IsXP()) {
            lastDay = done - iteration_->GetDoneSum(workType, passed - 1, ScopeAll);
        } else {
            lastDay = 0.0f;
            for (const auto& story : iteration_->stories)
                lastDay += story->GetDoneOnDay(passed, workType);
        }
    }
    SetItemText(2, col, FormatNumber(done));
    SetItemText(3, col, FormatNumber(lastDay));
    // The percentage appears only once the passed days reach the first day with a task in scope.
    // With firstInScope 3 and 2 passed days, the cell is cleared instead.
    if (passed >= firstInScope)
        SetPercentCell(this, 4, col, done, estimate, true);
    else
        ClearCell(this, 4, col);

    const float left = estimate - done;
    // Gives the daily pace needed: what is left divided by the days left. For example, estimate
    // 40, done 25 and 5 days left gives 3.00. With no days left, the whole remainder is shown.
    SetItemText(5, col, FormatFixed(daysLeft > 0 ? left / static_cast<float>(daysLeft) : left, 2));

    const std::u16string loadFactor = iteration_->FormatLoadFactor(workType);
    // Only the exact text "n/a" from the iteration is translated; any other load-factor text is
    // shown as given.
    SetItemText(6, col, loadFactor == u"n/a" ? Translator::Translate(kContext, "n/a") : loadFactor);
    SetItemText(7, col, iteration_->FormatAverageDailyDone(workType));

    const std::u16string deviation = FormatFixed(iteration_->GetPredictedDeviation(workType), 2);
    SetItemText(8, col, deviation);
    // On-time is judged on the formatted text: any minus sign or exactly "0.00" turns the cell
    // green, and every other value turns it red.
    const bool onTime = deviation.find(u'-') != std::u16string::npos || deviation == u"0.00";
    if (CGridCellBase* cell = GetCell(8, col))
        cell->SetTextColor(onTime ? RGB(0, 192, 0) : RGB(255, 0, 0));
    SetItemBold(this, 8, col, true);

    for (int row : {2, 3, 5, 7, 8})
        SetBack(*this, row, col);
    // The load-factor cell gets the column background only when it holds a real value.
    if (loadFactor != u"n/a")
        SetBack(*this, 6, col);
}

}  // namespace km
