// Day records kept as the time grids show them: amounts rounded as a cell
// writes them, a change request's days before its change date emptied (in
// SCRUM with the work left they imply), and nothing else touched.
#include <gtest/gtest.h>

#include <cmath>

#include "model/ModelTestTools.h"
#include "model/ShownDayRecords.h"

namespace km {
namespace {

using test::ProjectWithIteration;
using test::WorkDate;

TEST(ShownDayRecordsTest, AmountsAreRoundedAsACellShowsThem) {
    struct Case {
        float stored, kept;
    } cases[] = {
        {0.3333f, 0.333f},
        {1.23456f, 1.235f},
        {2.5f, 2.5f},
        {7.0f, 7.0f},
        {0.0f, 0.0f},
        {0.0004f, 0.0f},
        {1.00004f, 1.00004f},  // within the tolerance of an unchanged
                               // cell
        {-1.5f, -1.5f},        // a cell shows it as no number: left alone
    };
    for (const Case& c : cases) {
        ProjectWithIteration xp(ProjectTypeXP, 3, 2);
        TaskPtr task = xp.AddTask(10);
        task->days = {{c.stored, 0, 0}, {c.stored, 0, 0}};
        NormaliseDayRecords(*xp.project, false);
        EXPECT_EQ(task->days[1].done, c.kept) << c.stored;

        ProjectWithIteration scrum(ProjectTypeScrum, 3, 2);
        task = scrum.AddTask(10);
        task->days = {{0, c.stored, 2}, {0, 1, c.stored}};
        NormaliseDayRecords(*scrum.project, false);
        EXPECT_EQ(task->days[0].doneDuringDay, c.kept) << c.stored;
        EXPECT_EQ(task->days[1].todo, c.kept) << c.stored;
    }

    // A pair the cell cannot show as numbers stays whole.
    ProjectWithIteration scrum(ProjectTypeScrum, 3, 1);
    TaskPtr task = scrum.AddTask(10);
    task->days = {{0, -2, 0.3333f}};
    NormaliseDayRecords(*scrum.project, false);
    EXPECT_EQ(task->days[0], (TaskDayRecord{0, -2, 0.3333f}));
}

TEST(ShownDayRecordsTest, DaysBeforeAChangeRequestsDateHoldNothingAndTheImpliedToDo) {
    ProjectWithIteration scrum(ProjectTypeScrum, 5, 4);
    TaskPtr task = scrum.AddTask(6);
    task->change = true;
    task->changeDate = WorkDate(3);
    task->days = {{0, 1, 1}, {0, 0, 6}, {0, 2, 4.00001f}, {0, 1, 3}};
    EXPECT_TRUE(NormaliseDayRecords(*task, false));
    // The first day follows the initial estimate; the second, not issued
    // and with nothing left the day before, has nothing to do.
    EXPECT_EQ(task->days[0], (TaskDayRecord{0, 0, 6}));
    EXPECT_EQ(task->days[1], (TaskDayRecord{0, 0, 0}));
    EXPECT_FALSE(std::signbit(task->days[1].todo));
    EXPECT_EQ(task->days[2], (TaskDayRecord{0, 2, 4.00001f}));

    ProjectWithIteration xp(ProjectTypeXP, 5, 3);
    task = xp.AddTask(6);
    task->change = true;
    task->changeDate = WorkDate(2);
    task->days = {{1, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    NormaliseDayRecords(*xp.iteration, false);
    EXPECT_EQ(task->days, (std::vector<TaskDayRecord>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
}

TEST(ShownDayRecordsTest, OnlyAChangedTaskIsMarkedAndOnlyWhenAsked) {
    ProjectWithIteration p(ProjectTypeXP, 3, 2);
    TaskPtr precise = p.AddTask(10, 1, "S1");
    TaskPtr plain = p.AddTask(10, 1, "S2");
    precise->days = {{0.3333f, 0, 0}, {1, 0, 0}};
    plain->days = {{0.5f, 0, 0}, {1, 0, 0}};
    for (TaskPtr task : {precise, plain})
        task->syncStatus = SyncSynchronized;

    EXPECT_FALSE(NormaliseDayRecords(*plain, true));
    EXPECT_EQ(plain->syncStatus, SyncSynchronized);
    EXPECT_TRUE(NormaliseDayRecords(*precise->owner, false));
    EXPECT_EQ(precise->syncStatus, SyncSynchronized);

    precise->days[0].done = 0.3333f;
    EXPECT_TRUE(NormaliseDayRecords(*p.project, true));
    EXPECT_EQ(precise->syncStatus, SyncModified);
    EXPECT_EQ(plain->syncStatus, SyncSynchronized);
    // Once as shown, always as shown.
    EXPECT_FALSE(NormaliseDayRecords(*p.project, true));
}

}  // namespace
}  // namespace km
