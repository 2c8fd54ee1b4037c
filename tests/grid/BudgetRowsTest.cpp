// The four header rows of the resources-and-budget grid: dates and numbers
// of the not-tracked budget days and then the work days, the money of each
// day and its running sum.
#include "grid/BudgetDailyRow.h"
#include "grid/BudgetDateRow.h"
#include "grid/BudgetDayRow.h"
#include "grid/BudgetSumRow.h"
#include "grid/RowsTestTools.h"

#include <gtest/gtest.h>

namespace km {
namespace {

using test::BackColour;
using test::Day;
using test::ProjectWithIteration;
using test::RowTexts;

// Puts the date, day and sum rows, fed from the iteration, and the daily row on one grid, in grid
// rows 0 to 3. The first three rows are filled for every budget day. The daily row is filled for
// the work days alone.
struct BudgetRows {
    explicit BudgetRows(Iteration& iteration)
        : date(u"Date:", &grid, &iteration),
          day(u"Day:", &grid, &iteration),
          sum(u"Budget sum:", &grid, iteration.resources.get()),
          daily(u"Daily budget:", &grid, iteration.resources.get()) {
        // This counts not-tracked days plus work days. The second test has 2 + 3 = 5.
        const int days = static_cast<int>(iteration.notTrackedDay.size() + iteration.workDay.size());
        date.Fill(days);
        day.Fill(days);
        sum.Fill(days);
        daily.Fill(static_cast<int>(iteration.workDay.size()));
    }
    // grid is declared before the rows, so it is built before they take its address.
    GridStore grid{test::MakeMeasurer()};
    BudgetDateRow date;
    BudgetDayRow day;
    BudgetSumRow sum;
    BudgetDailyRow daily;
};

TEST(BudgetRows, WorkDaysAloneAreNumberedFromOne) {
    ProjectWithIteration p(ProjectTypeXP, 3, 1);
    BudgetRows rows(*p.iteration);
    // Labels fill columns 0 to 2, so values start at column 3. Three days give 6 columns.
    EXPECT_EQ(rows.grid.GetColumnCount(), 6);
    EXPECT_EQ(rows.grid.GetItemText(0, 2), u"Date:");
    EXPECT_EQ(RowTexts(rows.grid, 0, 3), (std::vector<std::u16string>{u"Mar 02", u"Mar 03", u"Mar 04"}));
    EXPECT_EQ(RowTexts(rows.grid, 1, 3), (std::vector<std::u16string>{u"1", u"2", u"3"}));
    // No resources: nothing spent.
    EXPECT_EQ(RowTexts(rows.grid, 2, 3), (std::vector<std::u16string>{u"-", u"-", u"-"}));
    for (int col = 0; col <= 5; ++col)
        EXPECT_TRUE(test::IsReadOnly(rows.grid, 0, col)) << col;
}

// Not-tracked days lead the dates and the numbering, and 1 to 5 run on across both kinds of day.
// The day with 0 man-days shows "-". Money scales with man-days, so 0.5 gives 40 and 0.25 gives
// 20. The sum runs 40, 80, 120, then 140.
TEST(BudgetRows, BudgetDaysComeFirstAndTheSumRunsOnIntoTheWorkDays) {
    ProjectWithIteration p(ProjectTypeScrum, 3, 0);
    p.iteration->notTrackedDay = {Day(2026, 2, 26), Day(2026, 2, 27)};
    ResourcePtr person = p.iteration->resources->AddResource("Ann", 1, 10.0f);
    person->notTrackedManDays = {0.0f, 0.5f};
    person->workDayManDays = {0.5f, 0.5f, 0.25f};
    BudgetRows rows(*p.iteration);

    EXPECT_EQ(rows.grid.GetColumnCount(), 8);
    EXPECT_EQ(RowTexts(rows.grid, 0, 3),
              (std::vector<std::u16string>{u"Feb 26", u"Feb 27", u"Mar 02", u"Mar 03", u"Mar 04"}));
    EXPECT_EQ(RowTexts(rows.grid, 1, 3), (std::vector<std::u16string>{u"1", u"2", u"3", u"4", u"5"}));
    EXPECT_EQ(RowTexts(rows.grid, 2, 3),
              (std::vector<std::u16string>{u"-", u"40.0", u"80.0", u"120.0", u"140.0"}));
    EXPECT_EQ(RowTexts(rows.grid, 3, 3), (std::vector<std::u16string>{u"-", u"40", u"40", u"40", u"20"}));
    for (int col = 3; col <= 7; ++col) {
        EXPECT_EQ(BackColour(rows.grid, 2, col), RGB(0, 255, 0)) << col;
        EXPECT_EQ(BackColour(rows.grid, 3, col), RGB(255, 204, 153)) << col;
        EXPECT_EQ(rows.grid.GetItemFont(3, col).lfWeight, 700) << col;
        EXPECT_TRUE(rows.grid.GetCell(2, col)->IsRightAligned()) << col;
    }
    // The sum row's label is bold, while the date label keeps normal weight 400.
    EXPECT_EQ(rows.grid.GetItemFont(2, 2).lfWeight, 700);
    EXPECT_EQ(rows.grid.GetItemFont(0, 2).lfWeight, 400);
    // Built for the work days only, the daily row has grown to every budget column.
    EXPECT_EQ(rows.daily.GetLastColumn(), 7);
}

// At rate 12.5 each work day costs 100. Inserting Mar 10 and calling only FillValues adds column
// 5, and the sum runs to 300.
TEST(BudgetRows, ARefillFollowsAChangedCalendar) {
    ProjectWithIteration p(ProjectTypeXP, 2, 0);
    p.iteration->resources->AddResource("Bo", 1, 12.5f);
    BudgetRows rows(*p.iteration);
    EXPECT_EQ(RowTexts(rows.grid, 3, 3), (std::vector<std::u16string>{u"100", u"100"}));
    p.iteration->InsertWorkDay(Day(2026, 3, 10), p.iteration->workDay);
    for (BaseRow* row : std::initializer_list<BaseRow*>{&rows.date, &rows.day, &rows.sum, &rows.daily})
        row->FillValues();
    EXPECT_EQ(rows.grid.GetColumnCount(), 6);
    EXPECT_EQ(rows.grid.GetItemText(0, 5), u"Mar 10");
    EXPECT_EQ(RowTexts(rows.grid, 2, 3), (std::vector<std::u16string>{u"100.0", u"200.0", u"300.0"}));
    // The daily row's new cell is read-only, although only FillValues ran on it.
    EXPECT_TRUE(test::IsReadOnly(rows.grid, 3, 5));
}

}  // namespace
}  // namespace km
