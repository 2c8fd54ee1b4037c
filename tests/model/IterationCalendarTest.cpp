/*
 * Tests how an Iteration maps dates onto its calendar of work days, no-work days and not-tracked
 * days. It covers look-ups on an empty calendar and between days, and the track date that decides
 * how many work days have passed. It also checks how inserting or removing a day keeps the per-day
 * vectors of tasks, passedDays and resources in step with that calendar.
 */
#include <gtest/gtest.h>

#include <climits>

#include "model/ModelTestTools.h"

namespace km {
namespace {

using test::Day;
using test::ProjectWithIteration;
using test::WorkDate;

TEST(IterationCalendarTest, EmptyCalendar) {
    Iteration iteration;
    // An empty calendar falls back to today for both its start date and its end date.
    EXPECT_EQ(CompareDates(iteration.GetStartDate(), TodayDate()), 0);
    EXPECT_EQ(CompareDates(iteration.GetEndDate(), TodayDate()), 0);
    // A day the calendar does not hold gives index 0 and no work day, -1.
    EXPECT_EQ(iteration.GetDayIndex(Day(2026, 3, 3)), 0);
    EXPECT_EQ(iteration.FindWorkDay(Day(2026, 3, 3)), -1);
    // The empty budget range has its first date at INT32_MAX, above its last at INT32_MIN.
    EXPECT_EQ(iteration.GetFirstBudgetDate(), INT32_MAX);
    EXPECT_EQ(iteration.GetLastBudgetDate(), INT32_MIN);
    EXPECT_EQ(iteration.GetFirstDayAfterTrackDate(), -1);
    EXPECT_EQ(iteration.GetPassedDayCount(), 0);
    EXPECT_EQ(iteration.FormatWorkDay(1), u"");
}

TEST(IterationCalendarTest, LookUpsAroundDaysWithoutWork) {
    Iteration iteration;
    // The second work day is stored 36000 seconds (10 hours) after Day's 02:00, at 12:00, so the
    // look-ups below must match calendar days rather than exact times.
    iteration.workDay = {Day(2026, 3, 2), Day(2026, 3, 5) + 36000};
    iteration.noWorkDay = {Day(2026, 3, 1), Day(2026, 3, 3)};
    iteration.notTrackedDay = {Day(2026, 2, 27)};
    struct Case {
        int day, find, index;
    } cases[] = {{1, -1, 0}, {2, 1, 0}, {3, 1, 1}, {4, 1, 1}, {5, 2, 1}, {6, -1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(iteration.FindWorkDay(Day(2026, 3, c.day)), c.find) << c.day;
        EXPECT_EQ(iteration.GetDayIndex(Day(2026, 3, c.day)), c.index) << c.day;
    }
    // The start is the no-work day of March 1, before the first work day. The not-tracked day of
    // February 27 does not move it.
    EXPECT_EQ(iteration.GetStartDate(), Day(2026, 3, 1));
    EXPECT_EQ(iteration.GetEndDate(), Day(2026, 3, 5) + 36000);
    // The budget range, unlike the start date, reaches back to the not-tracked day.
    EXPECT_EQ(iteration.GetFirstBudgetDate(), Day(2026, 2, 27));
    EXPECT_EQ(iteration.GetLastBudgetDate(), Day(2026, 3, 5) + 36000);
    EXPECT_EQ(iteration.FormatWorkDay(2), u"Mar 05");
}

TEST(IterationCalendarTest, TrackDateBeforeFirstAndAfterLastWorkDay) {
    // Four work days, March 2 to 5, tracked through the second of them.
    ProjectWithIteration p(ProjectTypeScrum, 4, 2);
    TaskPtr task = p.AddTask(5.0f);
    p.iteration->passedDays->openedBugs = {1, 3};
    p.iteration->passedDays->Resize(2);

    // A track date before the first work day leaves no passed day and empties the task days and
    // passedDays. The first day after the track date is then work day 1.
    p.iteration->SetTrackDate(Day(2026, 2, 20));
    EXPECT_EQ(p.iteration->GetPassedDayCount(), 0);
    EXPECT_TRUE(task->days.empty());
    EXPECT_EQ(p.iteration->passedDays->GetCount(), 0);
    EXPECT_EQ(p.iteration->GetFirstDayAfterTrackDate(), WorkDate(1));

    // A track date after the last work day counts all four days as passed and grows each vector to
    // 4 entries.
    p.iteration->SetTrackDate(Day(2026, 4, 20));
    EXPECT_EQ(p.iteration->GetPassedDayCount(), 4);
    EXPECT_EQ(task->days.size(), 4u);
    EXPECT_EQ(p.iteration->passedDays->GetCount(), 4);
    EXPECT_EQ(p.iteration->GetFirstDayAfterTrackDate(), -1);
    // The same calendar day counts as passed whatever the hour.
    p.iteration->SetTrackDate(WorkDate(3) - 2 * 3600);
    EXPECT_EQ(p.iteration->GetPassedDayCount(), 3);
}

TEST(IterationCalendarTest, MovingTheTrackDateForwardCarriesTheLastDay) {
    ProjectWithIteration p(ProjectTypeScrum, 4, 2);
    TaskPtr task = p.AddTask(8.0f);
    // Two passed days of records; the second holds remaining 3.
    task->days = {{0, 2, 6}, {0, 3, 3}};
    p.iteration->passedDays->openedBugs = {1, 4};
    p.iteration->passedDays->openedChanges = {0, 2};
    p.iteration->passedDays->closedBugs = {0, 1};
    p.iteration->passedDays->closedChanges = {0, 0};
    ResourcePtr empty = p.iteration->resources->AddResource("ann", 1, 10.0f);
    empty->workDayManDays.clear();

    p.iteration->syncStatus = SyncSynchronized;
    // Going from 2 to 3 passed days adds one entry to each vector. The task record copies the last
    // remaining value, 3, with its first two fields zeroed, and each counter repeats its last
    // value, so openedBugs goes from {1,4} to {1,4,4}.
    p.iteration->SetTrackDate(WorkDate(3));
    // Changing the track date marks a synchronized iteration as modified.
    EXPECT_EQ(p.iteration->syncStatus, SyncModified);
    ASSERT_EQ(task->days.size(), 3u);
    EXPECT_EQ(task->days[2], (TaskDayRecord{0, 0, 3}));
    EXPECT_EQ(p.iteration->passedDays->openedBugs, (std::vector<int32_t>{1, 4, 4}));
    EXPECT_EQ(p.iteration->passedDays->openedChanges, (std::vector<int32_t>{0, 2, 2}));
    // A resource whose man-days were cleared is refilled with 1.0 for each of the four work days.
    EXPECT_EQ(empty->workDayManDays, std::vector<float>(4, 1.0f));
}

TEST(IterationCalendarTest, InsertedDaysAreStoredAtNoonInOrder) {
    Iteration iteration;
    // Inserting the same date twice keeps both copies. A time of 22:00 (02:00 plus 20 hours) is
    // stored as 12:00, like the others.
    iteration.InsertWorkDay(Day(2026, 3, 5), iteration.noWorkDay);
    iteration.InsertWorkDay(Day(2026, 3, 2) + 3600 * 20, iteration.noWorkDay);
    iteration.InsertWorkDay(Day(2026, 3, 5), iteration.noWorkDay);
    ASSERT_EQ(iteration.noWorkDay.size(), 3u);
    EXPECT_EQ(iteration.noWorkDay[0], Day(2026, 3, 2) + 10 * 3600);
    EXPECT_EQ(iteration.noWorkDay[2], Day(2026, 3, 5) + 10 * 3600);

    // The list from the page: a day already present changes nothing.
    iteration.AddDaysFromList({Day(2026, 3, 2), Day(2026, 3, 9)}, iteration.noWorkDay);
    // Only March 9 is added, since March 2 is already present; that makes 4 entries.
    EXPECT_EQ(iteration.noWorkDay.size(), 4u);
    // Only the listed entries survive, the first March 2 and March 9, so both March 5 entries go.
    iteration.RemoveDaysNotInList({iteration.noWorkDay[0], iteration.noWorkDay[3]}, iteration.noWorkDay);
    EXPECT_EQ(iteration.noWorkDay, (std::vector<Date>{Day(2026, 3, 2) + 36000, Day(2026, 3, 9) + 36000}));
}

TEST(IterationCalendarTest, InsertingAPassedWorkDayShiftsEveryPerDayValue) {
    // Four work days with three passed. The lines below move three of the dates so that March 3 is
    // free.
    ProjectWithIteration p(ProjectTypeScrum, 4, 3);
    TaskPtr task = p.AddTask(8.0f);
    task->days = {{0, 2, 6}, {0, 3, 3}, {0, 1, 2}};
    p.iteration->passedDays->Resize(3);
    p.iteration->passedDays->closedBugs = {1, 2, 3};
    ResourcePtr ann = p.iteration->resources->AddResource("ann", 1, 10.0f);
    ann->workDayManDays = {1.0f, 0.5f, 0.25f, 0.75f};

    // Work day 1 is March 2; a new day between work days 1 and 2 becomes day 2.
    p.iteration->workDay[1] = test::Day(2026, 3, 4);
    p.iteration->workDay[2] = test::Day(2026, 3, 5);
    p.iteration->workDay[3] = test::Day(2026, 3, 6);
    // With work days on March 2, 4, 5 and 6, this track date keeps three days passed. After the
    // insert, March 5 is work day 4.
    p.iteration->SetTrackDate(test::Day(2026, 3, 5));
    p.iteration->InsertWorkDay(test::Day(2026, 3, 3), p.iteration->workDay);

    EXPECT_EQ(p.iteration->GetPassedDayCount(), 4);
    ASSERT_EQ(task->days.size(), 4u);
    // The new day copies the remaining 6 of the day before it, with nothing done. The done values
    // stay 2 + 3 + 1 = 6.
    EXPECT_EQ(task->days[1], (TaskDayRecord{0, 0, 6}));
    EXPECT_EQ(task->days[2], (TaskDayRecord{0, 3, 3}));
    EXPECT_FLOAT_EQ(task->GetDoneSum(ScopeAll, -1, 4), 6.0f);  // nothing counted twice
    // The counter repeats its previous value 1 at the new index. Man-days, which cover all five
    // work days, repeat the 1.0 of work day 1.
    EXPECT_EQ(p.iteration->passedDays->closedBugs, (std::vector<int32_t>{1, 1, 2, 3}));
    EXPECT_EQ(ann->workDayManDays, (std::vector<float>{1.0f, 1.0f, 0.5f, 0.25f, 0.75f}));

    // Work day number 3, now March 4, is removed. Index 2 drops from the task days, closedBugs and
    // man-days, and three passed days remain.
    p.iteration->RemoveWorkDay(p.iteration->workDay, 3);
    EXPECT_EQ(p.iteration->GetPassedDayCount(), 3);
    EXPECT_EQ(task->days, (std::vector<TaskDayRecord>{{0, 2, 6}, {0, 0, 6}, {0, 1, 2}}));
    EXPECT_EQ(p.iteration->passedDays->closedBugs, (std::vector<int32_t>{1, 1, 3}));
    EXPECT_EQ(ann->workDayManDays, (std::vector<float>{1.0f, 1.0f, 0.25f, 0.75f}));
}

TEST(IterationCalendarTest, NotTrackedDaysShiftTheirManDays) {
    ProjectWithIteration p(ProjectTypeXP, 2, 1);
    p.iteration->notTrackedDay = {Day(2026, 2, 20), Day(2026, 2, 24)};
    ResourcePtr ann = p.iteration->resources->AddResource("ann", 1, 10.0f);
    ann->notTrackedManDays = {0.5f, 0.25f};
    // February 22 falls between the two not-tracked days, so it takes index 1 and copies the 0.5
    // before it.
    p.iteration->InsertWorkDay(Day(2026, 2, 22), p.iteration->notTrackedDay);
    EXPECT_EQ(ann->notTrackedManDays, (std::vector<float>{0.5f, 0.5f, 0.25f}));
    p.iteration->RemoveWorkDay(p.iteration->notTrackedDay, 1);
    EXPECT_EQ(ann->notTrackedManDays, (std::vector<float>{0.5f, 0.25f}));
    // A day after the track date gets no task record but a man-days value.
    p.iteration->InsertWorkDay(Day(2026, 3, 20), p.iteration->workDay);
    // March 20 lies after the track date of March 2, so the passed count stays 1 while the
    // man-days grow to one value per work day.
    EXPECT_EQ(ann->workDayManDays.size(), 3u);
    EXPECT_EQ(p.iteration->GetPassedDayCount(), 1);
}

TEST(IterationCalendarTest, ShortRecordsAreSizedToTheCalendar) {
    // Five work days with four passed. The vectors cut short below are padded back to 4 task
    // records and 5 man-day values.
    ProjectWithIteration p(ProjectTypeXP, 5, 4);
    TaskPtr task = p.AddTask(4.0f);
    ResourcePtr ann = p.iteration->resources->AddResource("ann", 1, 10.0f);
    task->days.resize(1);  // as a short file may hold
    ann->workDayManDays.resize(2);
    p.iteration->ConformDayData();
    EXPECT_EQ(task->days.size(), 4u);
    EXPECT_EQ(ann->workDayManDays.size(), 5u);
    // Day 9 lies past the five work days, and both availability and budget read 0 there.
    EXPECT_FLOAT_EQ(p.iteration->resources->GetAvailability(-1, 9), 0.0f);
    EXPECT_FLOAT_EQ(p.iteration->resources->GetDayBudget(9, 0), 0.0f);
}

}  // namespace
}  // namespace km
