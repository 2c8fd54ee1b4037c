#include <gtest/gtest.h>

#include <stdexcept>

#include "model/ModelTestTools.h"
#include "model/TaskText.h"

namespace km {
namespace {

using test::ProjectWithIteration;
using test::WorkDate;

TEST(TaskTest, NewTaskHasTwoEmptySlotsAndNoRecords) {
    Task task;
    EXPECT_EQ(task.assignedTo.size(), 2u);
    EXPECT_FALSE(task.IsDone());
    task.estimation = 6.0f;
    EXPECT_FLOAT_EQ(task.GetToDoAt(0, -1), 6.0f);
    task.ResizeDays(3);
    ASSERT_EQ(task.days.size(), 3u);
    for (const auto& record : task.days)
        EXPECT_EQ(record, (TaskDayRecord{0.0f, 0.0f, 6.0f}));
    EXPECT_THROW(task.GetAssignee(2), std::out_of_range);
}

// The sum through day 2 is the running total 5, day 2 alone is 5-2 = 3, and the to-do is 8-5 = 3.
TEST(TaskTest, XpRecordsHoldARunningTotal) {
    ProjectWithIteration p(ProjectTypeXP, 5, 3);
    TaskPtr task = p.AddTask(8.0f);
    task->days = {{2, 0, 0}, {5, 0, 0}, {8, 0, 0}};

    EXPECT_FLOAT_EQ(task->GetDoneSum(ScopeAll, -1, 0), 0.0f);
    EXPECT_FLOAT_EQ(task->GetDoneSum(ScopeAll, -1, 2), 5.0f);
    EXPECT_FLOAT_EQ(task->GetDoneOnDay(1), 2.0f);
    EXPECT_FLOAT_EQ(task->GetDoneOnDay(2), 3.0f);
    EXPECT_FLOAT_EQ(task->GetToDoAt(2, -1), 3.0f);
    EXPECT_FLOAT_EQ(task->GetEstimateForScope(ScopeAll, -1, 2), 8.0f);
    EXPECT_TRUE(task->IsDone());
    // IsDone compares the last total with the estimate exactly, so going over the estimate is not
    // done.
    task->days[2].done = 9.0f;  // equality is exact
    EXPECT_FALSE(task->IsDone());
}

TEST(TaskTest, ScrumRecordsHoldTheDayAndWhatIsLeft) {
    ProjectWithIteration p(ProjectTypeScrum, 5, 2);
    TaskPtr task = p.AddTask(8.0f);
    task->days = {{0, 2, 7}, {0, 3, 4}};

    EXPECT_FLOAT_EQ(task->GetDoneSum(ScopeAll, -1, 2), 5.0f);
    EXPECT_FLOAT_EQ(task->GetEstimateForScope(ScopeAll, -1, 2), 9.0f);
    EXPECT_FLOAT_EQ(task->GetToDoAt(2, -1), 4.0f);
    EXPECT_FLOAT_EQ(task->GetDoneOnDay(2), 3.0f);
    EXPECT_FALSE(task->IsDone());
    task->days[1].todo = 0.0f;
    EXPECT_TRUE(task->IsDone());
}

// A filter on work type 1 skips this type-2 task, and ScopeChanges skips a task that is not a
// change request.
TEST(TaskTest, FiltersByWorkTypeAndScope) {
    ProjectWithIteration p(ProjectTypeXP, 5, 1);
    TaskPtr task = p.AddTask(8.0f, 2);
    task->days = {{3, 0, 0}};
    EXPECT_FLOAT_EQ(task->GetDoneSum(ScopeAll, 1, 1), 0.0f);
    EXPECT_FLOAT_EQ(task->GetDoneSum(ScopeAll, 2, 1), 3.0f);
    EXPECT_FLOAT_EQ(task->GetDoneSum(ScopeChanges, -1, 1), 0.0f);
    EXPECT_FLOAT_EQ(task->GetDoneSum(ScopeInitial, -1, 1), 3.0f);
    EXPECT_FLOAT_EQ(task->GetToDoAt(1, 1), 0.0f);
}

// Issued after day 3, the change request shows no estimate or to-do on days 1..3, while its done
// sum still grows by 1 each day. From day 4 its 6 counts.
TEST(TaskTest, ChangeRequestCountsOnlyOnceIssuedButItsDoneWorkAlways) {
    ProjectWithIteration p(ProjectTypeScrum, 5, 4);
    TaskPtr task = p.AddTask(6.0f);
    task->change = true;
    task->changeDate = WorkDate(3) + 86400;  // the day after work day 3
    task->days = {{0, 1, 5}, {0, 1, 4}, {0, 1, 3}, {0, 1, 2}};
    for (int day = 1; day <= 3; ++day) {
        EXPECT_FLOAT_EQ(task->GetEstimateForScope(ScopeAll, -1, day), 0.0f) << day;
        EXPECT_FLOAT_EQ(task->GetToDoAt(day, -1), 0.0f) << day;
        EXPECT_FLOAT_EQ(task->GetDoneSum(ScopeAll, -1, day), static_cast<float>(day)) << day;
    }
    EXPECT_FLOAT_EQ(task->GetEstimateForScope(ScopeAll, -1, 4), 6.0f);
    EXPECT_TRUE(task->IsIssuedBy(WorkDate(4)));
    // An issue time later on the same calendar day still counts as issued.
    task->changeDate = WorkDate(2) + 3600 * 20;
    EXPECT_TRUE(task->IsIssuedBy(WorkDate(2)));
}

// Asking about 2 days, or day 7, with a single record gives zero, as does day -1.
TEST(TaskTest, DaysTheRecordsDoNotReachAnswerZero) {
    ProjectWithIteration p(ProjectTypeScrum, 5, 2);
    TaskPtr task = p.AddTask(8.0f);
    task->days = {{0, 2, 6}};  // fewer records than passed days
    EXPECT_FLOAT_EQ(task->GetDoneSum(ScopeAll, -1, 2), 0.0f);
    EXPECT_FLOAT_EQ(task->GetToDoAt(2, -1), 0.0f);
    EXPECT_FLOAT_EQ(task->GetEstimateForScope(ScopeAll, -1, 2), 0.0f);
    EXPECT_FLOAT_EQ(task->GetDoneOnDay(7), 0.0f);
    EXPECT_FLOAT_EQ(task->GetToDoAt(-1, -1), 0.0f);
}

TEST(TaskTest, ResizeKeepingDoneCarriesTheStateWithNothingDone) {
    ProjectWithIteration scrum(ProjectTypeScrum, 5, 1);
    TaskPtr task = scrum.AddTask(8.0f);
    task->days = {{0, 3, 4}};
    task->ResizeDaysKeepingDone(2);
    EXPECT_EQ(task->days[1], (TaskDayRecord{0, 0, 4}));

    ProjectWithIteration xp(ProjectTypeXP, 5, 1);
    TaskPtr xpTask = xp.AddTask(8.0f);
    xpTask->days = {{5, 0, 0}};
    xpTask->ResizeDaysKeepingDone(3);
    EXPECT_FLOAT_EQ(xpTask->days[2].done, 5.0f);

    xpTask->syncStatus = SyncSynchronized;
    xpTask->ResizeDaysKeepingDone(3);  // no change, no mark
    EXPECT_EQ(xpTask->syncStatus, SyncSynchronized);
}

TEST(TaskTest, InsertedDayRecordDoesNotRepeatTheDaysWork) {
    ProjectWithIteration p(ProjectTypeScrum, 5, 2);
    TaskPtr task = p.AddTask(8.0f);
    task->days = {{0, 2, 6}, {0, 3, 3}};
    task->InsertDayRecord(2);
    ASSERT_EQ(task->days.size(), 3u);
    EXPECT_EQ(task->days[1], (TaskDayRecord{0, 0, 6}));
    EXPECT_FLOAT_EQ(task->GetDoneSum(ScopeAll, -1, 3), 5.0f);
    task->InsertDayRecord(1);
    EXPECT_EQ(task->days[0], (TaskDayRecord{0, 0, 8}));
}

TEST(TaskTest, ResetTodoOnlyWhenNothingWasReported) {
    Task task;
    task.estimation = 5.0f;
    task.days.assign(2, TaskDayRecord{});
    task.ResetTodo();
    EXPECT_FLOAT_EQ(task.days[1].todo, 5.0f);
    task.estimation = 7.0f;
    task.ResetTodo();  // todo values are no longer zero
    EXPECT_FLOAT_EQ(task.days[1].todo, 5.0f);
}

TEST(TaskTest, MovedTaskStartsOverInTheOtherStoryButNotInItsOwn) {
    ProjectWithIteration p(ProjectTypeScrum, 5, 2);
    TaskPtr source = p.AddTask(8.0f, 1, "A");
    source->days = {{0, 2, 6}, {0, 2, 4}};
    source->change = true;
    source->assignedTo = {"ann", "bob"};
    TaskPtr sibling = p.AddTask(3.0f, 1, "B");
    sibling->assignedTo = {"carl", ""};

    StoryPtr target = p.iteration->FindStoryById("B");
    TaskPtr moved = target->InsertTaskCopy(*source, 5, true, false);
    EXPECT_EQ(moved->owner, target.get());
    EXPECT_EQ(moved->assignedTo, (std::vector<std::string>{"carl", ""}));
    EXPECT_EQ(moved->days, (std::vector<TaskDayRecord>(2, TaskDayRecord{0, 0, 8})));
    EXPECT_FALSE(moved->change);
    EXPECT_NE(moved->id, source->id);

    StoryPtr own = p.iteration->FindStoryById("A");
    TaskPtr copy = own->InsertTaskCopy(*source, 5, true, false);
    EXPECT_EQ(copy->assignedTo, source->assignedTo);
    EXPECT_EQ(copy->days, source->days);
    EXPECT_TRUE(copy->change);
}

// The done work is the last running total, 6. Two distinct names split it 3 and 3. A single name,
// whether the other slot is empty, the same name or blank, gets all 6. An empty name gets the
// unassigned work only, and any other name gets 0.
TEST(TaskTest, WorkloadShares) {
    ProjectWithIteration p(ProjectTypeXP, 5, 2);
    TaskPtr task = p.AddTask(10.0f);
    task->days = {{2, 0, 0}, {6, 0, 0}};
    struct Case {
        std::string a, b, who;
        float done;
    } cases[] = {
        {"ann", "bob", "ann", 3.0f}, {"ann", "bob", "bob", 3.0f}, {"ann", "", "ann", 6.0f},
        {"ann", "ann", "ann", 6.0f}, {"ann", " ", "ann", 6.0f},   {"ann", "bob", "", 0.0f},
        {"", "", "", 6.0f},          {"", "", "ann", 0.0f},       {"ann", "bob", "carl", 0.0f},
    };
    for (const Case& c : cases) {
        task->assignedTo = {c.a, c.b};
        EXPECT_FLOAT_EQ(task->GetAssignedDone(c.who), c.done) << c.a << "/" << c.b << " " << c.who;
    }
    task->assignedTo = {"ann", "bob"};
    // To-do 10-6 = 4 and last-day work 6-2 = 4 are each split in two.
    EXPECT_FLOAT_EQ(task->GetAssignedToDo("ann"), 2.0f);
    EXPECT_FLOAT_EQ(task->GetAssignedDoneOnLastDay("bob"), 2.0f);
    std::vector<std::string> names{"bob"};
    // Only names not yet listed are appended, after the ones already there.
    task->CollectAssigneeNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"bob", "ann"}));
}

// Whole numbers print without a decimal part, and fractions keep only the digits they need.
TEST(TaskTest, FormatEstimateDropsTrailingZeros) {
    Task task;
    for (auto [value, text] : {std::pair{0.25f, u"0.25"}, {10.0f, u"10"}, {12.5f, u"12.5"}}) {
        task.estimation = value;
        EXPECT_EQ(task.FormatEstimate(0), text);
    }
    task.no = 4;
    task.name = "Löschen";
    EXPECT_EQ(task.GetDisplayText(), u"4: Löschen");
}

// The empty text and "-" count as numbers, a comma works as the decimal point and surrounding
// spaces are ignored. A sign, a second separator or inner spaces are rejected; only the money
// check accepts a leading "$".
TEST(TaskTextTest, NumberTexts) {
    struct Case {
        std::u16string text;
        bool number, money;
    } cases[] = {
        {u"", true, true},      {u"-", true, true},       {u"1,5", true, true},   {u" 12.5 ", true, true},
        {u"-3", false, false},  {u"1.2.3", false, false}, {u"1 2", false, false}, {u"$40", false, true},
        {u"abc", false, false}, {u"1,2.3", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsNumberText(c.text), c.number) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(IsMoneyText(c.text), c.money) << std::string(c.text.begin(), c.text.end());
    }
}

// Values are rounded to one significant digit; zero stays zero.
TEST(TaskTextTest, RoundToOneDigit) {
    EXPECT_FLOAT_EQ(RoundToOneDigit(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(RoundToOneDigit(123.0f), 100.0f);
    EXPECT_FLOAT_EQ(RoundToOneDigit(0.0372f), 0.04f);
    EXPECT_FLOAT_EQ(RoundToOneDigit(-870.0f), -900.0f);
    // Exact halves go away from zero, where printf's "%.0e" goes to even:
    // 2.5 gives 3 (printf 2), 4.5 gives 5 (printf 4), 0.25 gives 0.3.
    // 0.35 is stored just below the half and keeps 0.3.
    EXPECT_FLOAT_EQ(RoundToOneDigit(2.5f), 3.0f);
    EXPECT_FLOAT_EQ(RoundToOneDigit(4.5f), 5.0f);
    EXPECT_FLOAT_EQ(RoundToOneDigit(-4.5f), -5.0f);
    EXPECT_FLOAT_EQ(RoundToOneDigit(0.25f), 0.3f);
    EXPECT_FLOAT_EQ(RoundToOneDigit(0.35f), 0.3f);
    EXPECT_FLOAT_EQ(RoundToOneDigit(9.5f), 10.0f);
    EXPECT_FLOAT_EQ(RoundToOneDigit(450000.0f), 500000.0f);
    // A value this small comes back unchanged.
    EXPECT_FLOAT_EQ(RoundToOneDigit(1e-30f), 1e-30f);
    EXPECT_EQ(GetAllFilterName(), u"----ALL----");
}

}  // namespace
}  // namespace km
