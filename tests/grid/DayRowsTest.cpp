// The date, day-number, done-percent and done-per-day rows of the
// time-reporting grids, with all passed days or only the last one.
#include "core/Dates.h"
#include "grid/DateRow.h"
#include "grid/DayColumns.h"
#include "grid/DayRow.h"
#include "grid/DonePerDayRow.h"
#include "grid/DonePercentRow.h"
#include "grid/GridDocumentSettings.h"
#include "grid/RowsTestTools.h"

#include <gtest/gtest.h>

namespace km {
namespace {

using test::BackColour;
using test::ProjectWithIteration;
using test::RowTexts;
using test::TextColour;
using test::WorkDate;

// Short names for the two project types; the tests show XP days as running totals and SCRUM days
// as done-during-day and to-do pairs.
constexpr int32_t kXP = ProjectTypeXP;
constexpr int32_t kScrum = ProjectTypeScrum;

// The four rows of a task grid, built as the grid builds them.
struct TaskDayRows {
    // The tests find the four rows at grid rows 0 to 3 in this order, each with its label in
    // column 0 and its day values from column 1.
    TaskDayRows(Iteration* iteration, Task* task, const GridDocumentSettings* settings)
        : date(iteration, 0, u"Date:", &grid, settings),
          day(iteration, u"Work day:", &grid, settings),
          percent(iteration->GetPassedDayCount(), u"Done %:", &grid, task, settings),
          perDay(iteration->GetPassedDayCount(), u"Done/delta:", &grid, task, settings) {
        // A null settings pointer counts as normal mode, as the null-settings tests below show
        // with every passed day in its own column.
        const int k = ShownDayCount(settings, iteration->GetPassedDayCount());
        // Every row is filled with the same count, so all four rows show the same day in the same
        // column.
        for (BaseRow* row : std::initializer_list<BaseRow*>{&date, &day, &percent, &perDay})
            row->Fill(k);
    }
    // Members are initialised in declaration order, so the grid is built before the row
    // initialisers above are given its address.
    GridStore grid{test::MakeMeasurer()};
    DateRow date;
    DayRow day;
    DonePercentRow percent;
    DonePerDayRow perDay;
};

// FirstVisibleDayIndex is zero-based: with 5 passed days, last-day-only mode starts at index 4,
// the fifth day. With no passed day it still returns 0, not -1, and a null settings pointer means
// normal mode.
TEST(DayColumns, LastDayOnlyShowsOneColumnForTheLastPassedDay) {
    // The constructor flag turns last-day-only mode on.
    FixedGridSettings all(false), last(true);
    EXPECT_EQ(FirstVisibleDayIndex(&all, 5), 0);
    EXPECT_EQ(FirstVisibleDayIndex(&last, 5), 4);
    EXPECT_EQ(FirstVisibleDayIndex(&last, 0), 0);
    EXPECT_EQ(FirstVisibleDayIndex(nullptr, 5), 0);
    EXPECT_EQ(ShownDayCount(&all, 5), 5);
    EXPECT_EQ(ShownDayCount(&last, 5), 1);
    EXPECT_EQ(ShownDayCount(&last, 0), 0);
}

// With no passed day, ShownDayCount is 0, so the rows write only their labels.
TEST(DayRows, NoPassedDayWritesNoValueCell) {
    ProjectWithIteration p(kXP, 5, 0);
    TaskPtr task = p.AddTask(10);
    TaskDayRows rows(p.iteration.get(), task.get(), nullptr);
    // Only the label column exists, because no value column is added for zero days.
    EXPECT_EQ(rows.grid.GetColumnCount(), 1);
    EXPECT_EQ(rows.grid.GetItemText(0, 0), u"Date:");
    EXPECT_EQ(rows.grid.GetItemText(3, 0), u"Done/delta:");
}

TEST(DayRows, AllPassedDaysInNormalModeAndOnlyTheLastInLastDayOnlyMode) {
    // Estimate 10 with the totals 1, 2, 4, 4 and 7 gives the percentages 10% to 70% as total
    // divided by estimate. The done/delta row shows each total with its increase over the day
    // before: 1-0, 2-1, 4-2 and 7-4. The fourth day, with an increase of 0, shows the plain total
    // "4".
    ProjectWithIteration p(kXP, 8, 5);
    TaskPtr task = p.AddTask(10);
    const float totals[] = {1, 2, 4, 4, 7};
    for (int i = 0; i < 5; ++i)
        task->days[i].done = totals[i];

    FixedGridSettings normal(false);
    TaskDayRows all(p.iteration.get(), task.get(), &normal);
    EXPECT_EQ(RowTexts(all.grid, 0, 1),
              (std::vector<std::u16string>{u"Mar 02", u"Mar 03", u"Mar 04", u"Mar 05", u"Mar 06"}));
    EXPECT_EQ(RowTexts(all.grid, 1, 1), (std::vector<std::u16string>{u"1", u"2", u"3", u"4", u"5"}));
    EXPECT_EQ(RowTexts(all.grid, 2, 1),
              (std::vector<std::u16string>{u"10%", u"20%", u"40%", u"40%", u"70%"}));
    EXPECT_EQ(RowTexts(all.grid, 3, 1), (std::vector<std::u16string>{u"1/1", u"2/1", u"4/2", u"4", u"7/3"}));

    FixedGridSettings lastDay(true);
    TaskDayRows last(p.iteration.get(), task.get(), &lastDay);
    // One label column and one value column for the last passed day.
    EXPECT_EQ(last.grid.GetColumnCount(), 2);
    EXPECT_EQ(last.grid.GetItemText(0, 1), u"Mar 06");
    EXPECT_EQ(last.grid.GetItemText(1, 1), u"5");
    EXPECT_EQ(last.grid.GetItemText(2, 1), u"70%");
    // The day's increase still counts from the day before, which is not shown.
    EXPECT_EQ(last.grid.GetItemText(3, 1), u"7/3");
}

// An iteration of six consecutive work days whose fourth is `fourth`.
ProjectWithIteration AroundDay(Date fourth) {
    // The project starts with no work days, so the six pushed days are the only ones, from three
    // days before `fourth` to two days after it.
    ProjectWithIteration p(kXP, 0, 0);
    for (int k = -3; k <= 2; ++k)
        p.iteration->workDay.push_back(fourth + k * kSecondsPerDay);
    // Tracking up to the sixth day makes all six days passed, so Fill(6) shows every one of them.
    p.iteration->SetTrackDate(fourth + 2 * kSecondsPerDay);
    return p;
}

TEST(DateRow, HighlightsTodayOnlyOnItsCalendarDay) {
    const Date today = TodayDate();
    const COLORREF highlight = RGB(255, 192, 192);
    {
        ProjectWithIteration p = AroundDay(today);
        GridStore grid(test::MakeMeasurer());
        // The values fill columns 5 to 10, so the fourth day, today, is at index 3 and in column
        // 8.
        DateRow row(p.iteration.get(), 4, u"Estimation\\Date:", &grid);
        row.Fill(6);
        for (int i = 0; i < 6; ++i) {
            const bool isToday = i == 3;
            // A LOGFONT weight of 700 is bold and 400 is normal. Only today's cell is bold and
            // pink.
            EXPECT_EQ(grid.GetItemFont(0, 5 + i).lfWeight, isToday ? 700 : 400) << i;
            EXPECT_EQ(BackColour(grid, 0, 5 + i) == highlight, isToday) << i;
        }
        EXPECT_EQ(grid.GetItemText(0, 8), FormatShortDate(today, "%b %d"));
    }
    {
        // The same month and day a year earlier is another day.
        SystemTime st = DateToSystemTime(today);
        // The year before a leap year is never a leap year, so a Feb 29 today has no same-dated
        // day one year back.
        if (st.wMonth == 2 && st.wDay == 29)
            GTEST_SKIP() << "no Feb 29 a year ago";
        // Same month and day, one year earlier. The highlight must compare the whole calendar
        // date, not only what the cell shows.
        st.wYear = static_cast<uint16_t>(st.wYear - 1);
        ProjectWithIteration p = AroundDay(SystemTimeToDate(st));
        GridStore grid(test::MakeMeasurer());
        DateRow row(p.iteration.get(), 4, u"Date:", &grid);
        row.Fill(6);
        // The cell text reads exactly like today's, so only the weight and the colour tell the two
        // days apart.
        EXPECT_EQ(grid.GetItemText(0, 8), FormatShortDate(today, "%b %d"));
        for (int col = 5; col < 11; ++col) {
            EXPECT_EQ(grid.GetItemFont(0, col).lfWeight, 400) << col;
            EXPECT_NE(BackColour(grid, 0, col), highlight) << col;
        }
    }
}

TEST(DateRow, WidensTheGridOnARefillAfterMoreDaysPassed) {
    ProjectWithIteration p(kXP, 6, 2);
    GridStore grid(test::MakeMeasurer());
    DateRow row(p.iteration.get(), 4, u"Date:", &grid);
    row.Fill(2);
    // With the values starting at column 5, two passed days need 7 columns.
    EXPECT_EQ(grid.GetColumnCount(), 7);
    // WorkDate counts from 1, so WorkDate(4) makes four days passed.
    p.iteration->SetTrackDate(WorkDate(4));
    // FillValues alone adds the columns for the new days: 5 + 4 = 9, and column 8 shows the fourth
    // day.
    row.FillValues();
    EXPECT_EQ(grid.GetColumnCount(), 9);
    EXPECT_EQ(grid.GetItemText(0, 8), u"Mar 05");
}

TEST(DonePercentRow, ChangeRequestDaysBeforeItsDateAreEmptyWhiteAndReadOnly) {
    ProjectWithIteration p(kXP, 5, 4);
    TaskPtr task = p.AddTask(8);
    task->change = true;
    // With changeDate at the third work day, days index 0 and 1 (columns 1 and 2) lie before the
    // change request.
    task->changeDate = WorkDate(3);
    task->days[2].done = 2;
    task->days[3].done = 8;
    TaskDayRows rows(p.iteration.get(), task.get(), nullptr);
    for (int col : {1, 2}) {
        EXPECT_EQ(rows.grid.GetItemText(2, col), u"") << col;
        EXPECT_EQ(BackColour(rows.grid, 2, col), RGB(255, 255, 255)) << col;
        EXPECT_EQ(rows.grid.GetItemState(2, col), GVIS_READONLY) << col;
    }
    // 2 of estimate 8 is 25%. Day index 3 reaches 8 of 8, which is 100%, shown bold with image 0.
    EXPECT_EQ(rows.grid.GetItemText(2, 3), u"25%");
    EXPECT_EQ(rows.grid.GetItemText(2, 4), u"100%");
    EXPECT_EQ(rows.grid.GetCell(2, 4)->GetImage(), 0);
    EXPECT_EQ(rows.grid.GetItemFont(2, 4).lfWeight, 700);
}

TEST(DonePercentRow, ScrumShowsTheRunningDoneAgainstDonePlusToDo) {
    ProjectWithIteration p(kScrum, 5, 3);
    TaskPtr task = p.AddTask(8);
    task->days[0] = {0, 2, 6};
    task->days[1] = {0, 3, 4};
    task->days[2] = {0, 1, 4};
    for (const bool lastOnly : {false, true}) {
        FixedGridSettings settings(lastOnly);
        TaskDayRows rows(p.iteration.get(), task.get(), &settings);
        // Total: 2 + 3 + 1 done and 4 left.
        const std::vector<std::u16string> all{u"20% (2)", u"50% (5)", u"60% (6)"};
        EXPECT_EQ(RowTexts(rows.grid, 2, 1), lastOnly ? std::vector<std::u16string>{all.back()} : all);
        // SCRUM percentages stay at normal weight in both modes.
        EXPECT_EQ(rows.grid.GetItemFont(2, 1).lfWeight, 400);
    }
}

TEST(DonePercentRow, AnXPTaskWithoutEstimateIsNotApplicable) {
    ProjectWithIteration p(kXP, 5, 3);
    TaskPtr task = p.AddTask(0);
    TaskDayRows rows(p.iteration.get(), task.get(), nullptr);
    // An estimate of 0 leaves nothing to divide by, so every day reads "n/a".
    EXPECT_EQ(RowTexts(rows.grid, 2, 1), (std::vector<std::u16string>{u"n/a", u"n/a", u"n/a"}));
}

TEST(DonePerDayRow, RedWhereSomethingWasDone) {
    const COLORREF black = RGB(0, 0, 0), red = RGB(255, 0, 0);
    {
        ProjectWithIteration p(kXP, 5, 4);
        TaskPtr task = p.AddTask(10);
        const float totals[] = {0, 2, 2, 5};
        for (int i = 0; i < 4; ++i)
            task->days[i].done = totals[i];
        TaskDayRows rows(p.iteration.get(), task.get(), nullptr);
        // A total of 0 shows "-", and a day with no increase shows the bare total: 2 after 2 gives
        // "2", while 5 after 2 gives "5/3".
        EXPECT_EQ(RowTexts(rows.grid, 3, 1), (std::vector<std::u16string>{u"-", u"2/2", u"2", u"5/3"}));
        // Red marks exactly the days whose increase is above zero.
        const COLORREF colours[] = {black, red, black, red};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(TextColour(rows.grid, 3, 1 + i), colours[i]) << i;
        EXPECT_TRUE(rows.grid.GetCell(3, 1)->IsRightAligned());
    }
    {
        ProjectWithIteration p(kScrum, 5, 3);
        TaskPtr task = p.AddTask(8);
        task->days[0] = {0, 0, 8};
        task->days[1] = {0, 3, 5};
        task->days[2] = {0, 0, 5};
        TaskDayRows rows(p.iteration.get(), task.get(), nullptr);
        EXPECT_EQ(RowTexts(rows.grid, 3, 1), (std::vector<std::u16string>{u"0/8", u"3/5", u"0/5"}));
        const COLORREF colours[] = {black, red, black};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(TextColour(rows.grid, 3, 1 + i), colours[i]) << i;
    }
}

}  // namespace
}  // namespace km
