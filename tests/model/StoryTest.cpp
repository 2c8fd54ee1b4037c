/*
 * Tests of Story: task numbering and removal, number moves and a stable sort, the common-assignee
 * query, XP and SCRUM figures, copies, and the three-way merge of task presence. StoryWithTasks
 * relies on AddTask filing every task under story "S1" when no story id is given. Numbers lists
 * the task numbers in storage order, so moves can be checked before sorting.
 */
#include <gtest/gtest.h>

#include "model/ModelTestTools.h"

namespace km {
namespace {

using test::ProjectWithIteration;
using test::WorkDate;

std::vector<int32_t> Numbers(const Story& story) {
    std::vector<int32_t> numbers;
    for (const auto& task : story.tasks)
        numbers.push_back(task->no);
    return numbers;
}

// Every added task goes into the same story, which is then looked up and returned.
StoryPtr StoryWithTasks(ProjectWithIteration& p, int count) {
    for (int i = 0; i < count; ++i)
        p.AddTask(1.0f);
    return p.iteration->FindStoryById("S1");
}

// Each query on a story without tasks gives zero or false, and GetCommonAssignee also clears its
// output name.
TEST(StoryTest, EmptyStoryAnswersZeroAndFalse) {
    Story story;
    EXPECT_FLOAT_EQ(story.GetInitialEstimate(-1), 0.0f);
    EXPECT_FLOAT_EQ(story.GetRemainingAt(-1, 0), 0.0f);
    EXPECT_EQ(story.GetFirstChangeDate(), 0);
    EXPECT_FALSE(story.HasReportOnDay(1));
    std::string name = "x";
    EXPECT_FALSE(story.GetCommonAssignee(name, 0, -1));
    EXPECT_EQ(name, "");
}

// Removing index 1 of three leaves the numbers 1 and 3, and an out-of-range index returns false.
// AddTask then gives 3, the count plus one rather than the highest number plus one, so two tasks
// share that number.
TEST(StoryTest, RemovedNumbersLeaveGapsAndNewTasksMayRepeat) {
    ProjectWithIteration p(ProjectTypeXP, 3, 1);
    StoryPtr story = StoryWithTasks(p, 3);
    EXPECT_TRUE(story->RemoveTaskAt(1));
    EXPECT_FALSE(story->RemoveTaskAt(5));
    EXPECT_EQ(Numbers(*story), (std::vector<int32_t>{1, 3}));
    TaskPtr added = story->AddTask();
    EXPECT_EQ(added->no, 3);
    EXPECT_EQ(added->days.size(), 1u);  // sized to the passed days
    // By identity the right one goes, whatever its number.
    EXPECT_TRUE(story->RemoveTask(added.get()));
    EXPECT_EQ(story->tasks.size(), 2u);
    EXPECT_EQ(story->tasks[1]->no, 3);
    EXPECT_NE(story->tasks[1], added);
}

// The same moving rule as for iterations. Moving up, 2 to 5 puts the task just before 5 (it takes
// 4, while 3 and 4 shift down). Moving down, 4 to 2 takes 2 and shifts 2 and 3 up. With no task at
// 6, the task takes 6. Moving to itself changes nothing.
TEST(StoryTest, MoveTaskNumberTable) {
    struct Case {
        int32_t from, to;
        std::vector<int32_t> expected;  // new numbers of the old tasks 1..5
    } cases[] = {
        {2, 5, {1, 4, 2, 3, 5}},
        {4, 2, {1, 3, 4, 2, 5}},
        {2, 6, {1, 6, 2, 3, 4}},
        {1, 1, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        ProjectWithIteration p(ProjectTypeXP, 3, 1);
        StoryPtr story = StoryWithTasks(p, 5);
        for (auto& task : story->tasks)
            task->syncStatus = SyncSynchronized;
        story->MoveTaskNumber(c.from, c.to);
        EXPECT_EQ(Numbers(*story), c.expected) << c.from << "->" << c.to;
        // After a move numbers may jump, so only non-decreasing order is checked.
        story->SortTasksByNumber();
        for (size_t i = 1; i < story->tasks.size(); ++i)
            EXPECT_LE(story->tasks[i - 1]->no, story->tasks[i]->no);
    }
}

TEST(StoryTest, SortKeepsEqualNumbersInOrder) {
    ProjectWithIteration p(ProjectTypeXP, 3, 1);
    StoryPtr story = StoryWithTasks(p, 4);
    std::vector<TaskPtr> before = story->tasks;
    for (auto& task : story->tasks)
        task->no = 7 - static_cast<int32_t>(task->no) / 3;  // 7, 7, 6, 6
    story->SortTasksByNumber();
    // A stable sort keeps each tied pair in its earlier order.
    EXPECT_EQ(story->tasks, (std::vector<TaskPtr>{before[2], before[3], before[0], before[1]}));
}

// A freshly added task is left out of the common-assignee check. Slot 0 is "ann" on both counted
// tasks; slot 1 differs, which clears the name; filtering on work type 2 matches no task.
TEST(StoryTest, CommonAssigneeIgnoresNewTasks) {
    ProjectWithIteration p(ProjectTypeXP, 3, 1);
    StoryPtr story = StoryWithTasks(p, 2);
    story->tasks[0]->assignedTo = {"ann", ""};
    story->tasks[1]->assignedTo = {"ann", "bob"};
    TaskPtr fresh = story->AddTask();  // new: not counted
    fresh->assignedTo = {"zed", ""};
    std::string name;
    EXPECT_TRUE(story->GetCommonAssignee(name, 0, -1));
    EXPECT_EQ(name, "ann");
    EXPECT_FALSE(story->GetCommonAssignee(name, 1, -1));
    EXPECT_EQ(name, "");
    EXPECT_FALSE(story->GetCommonAssignee(name, 0, 2));

    // Setting an assignee for all tasks does reach the fresh task, and with no task of type 2 it
    // returns false.
    EXPECT_TRUE(story->SetAssigneeForAll(1, -1, "carl"));
    EXPECT_EQ(fresh->assignedTo[1], "carl");
    EXPECT_FALSE(story->SetAssigneeForAll(1, 2, "carl"));
}

// The initial estimate leaves out the change request, so it is 5. Day 2's work is 4-1 = 3 from the
// running total of the first task plus 2 from the second, 5 in all. To-do is 5-4 plus 3-2.
// Remaining subtracts the 6 done from the full 8.
TEST(StoryTest, FiguresPerMode) {
    ProjectWithIteration xp(ProjectTypeXP, 3, 2);
    StoryPtr story = StoryWithTasks(xp, 2);
    story->tasks[0]->estimation = 5.0f;
    story->tasks[0]->days = {{1, 0, 0}, {4, 0, 0}};
    story->tasks[1]->estimation = 3.0f;
    story->tasks[1]->workType = 2;
    story->tasks[1]->change = true;
    story->tasks[1]->changeDate = WorkDate(1);
    story->tasks[1]->days = {{0, 0, 0}, {2, 0, 0}};
    EXPECT_FLOAT_EQ(story->GetInitialEstimate(-1), 5.0f);
    EXPECT_FLOAT_EQ(story->GetDoneOnDay(1, -1), 1.0f);
    EXPECT_FLOAT_EQ(story->GetDoneOnDay(2, -1), 5.0f);
    EXPECT_FLOAT_EQ(story->GetDoneOnDay(2, 2), 2.0f);
    EXPECT_FLOAT_EQ(story->GetToDoAt(2), 1.0f + 1.0f);
    EXPECT_FLOAT_EQ(story->GetRemainingAt(-1, 2), 8.0f - 6.0f);
    EXPECT_FLOAT_EQ(story->GetRemainingAt(-1, 0), 8.0f);
    EXPECT_TRUE(story->HasReportOnDay(1));
    EXPECT_FLOAT_EQ(story->GetScopeChangeBetween(-1, WorkDate(1), WorkDate(2)), 3.0f - 2.0f);
    EXPECT_FLOAT_EQ(story->GetScopeChangeBetween(1, WorkDate(1), WorkDate(2)), 0.0f);
    EXPECT_FLOAT_EQ(story->GetScopeChangeBetween(-1, WorkDate(2), WorkDate(3)), 0.0f);
    EXPECT_EQ(story->GetFirstChangeDate(), 0);
    story->tasks[0]->change = true;
    story->tasks[0]->changeDate = WorkDate(3);
    EXPECT_EQ(story->GetFirstChangeDate(), WorkDate(1));

    ProjectWithIteration scrum(ProjectTypeScrum, 3, 1);
    StoryPtr scrumStory = StoryWithTasks(scrum, 1);
    scrumStory->tasks[0]->days = {{0, 1, 2}};
    EXPECT_FALSE(scrumStory->HasReportOnDay(1));
    EXPECT_FLOAT_EQ(scrumStory->GetDoneOnDay(1, -1), 1.0f);
}

// With these flags the copy gets new task ids but keeps assignees and day records. Its tasks are
// owned by the copy, and it is marked SyncModified.
TEST(StoryTest, CopyKeepsEveryTasksPeopleAndRecords) {
    ProjectWithIteration p(ProjectTypeScrum, 4, 2);
    StoryPtr source = StoryWithTasks(p, 2);
    source->tasks[0]->assignedTo = {"ann", ""};
    source->tasks[1]->assignedTo = {"bob", "carl"};
    source->tasks[1]->days = {{0, 1, 0.5f}, {0, 0.5f, 0}};
    source->syncStatus = SyncSynchronized;

    Story copy;
    copy.owner = p.iteration.get();
    copy.CopyFrom(*source, true, false);
    ASSERT_EQ(copy.tasks.size(), 2u);
    EXPECT_EQ(copy.tasks[0]->assignedTo, source->tasks[0]->assignedTo);
    EXPECT_EQ(copy.tasks[1]->assignedTo, source->tasks[1]->assignedTo);
    EXPECT_EQ(copy.tasks[1]->days, source->tasks[1]->days);
    EXPECT_EQ(copy.tasks[1]->owner, &copy);
    EXPECT_NE(copy.tasks[1]->id, source->tasks[1]->id);
    EXPECT_EQ(copy.syncStatus, SyncModified);

    Story exact;
    // With the flags swapped, the task ids are kept.
    exact.CopyFrom(*source, false, true);
    EXPECT_EQ(exact.tasks[1]->id, source->tasks[1]->id);
}

// Four distinct task ids give four map entries. goneLocal exists in base and other but not
// locally, so it is deleted. newOther and newLocal are added, and newLocal keeps the name from the
// local side.
TEST(StoryTest, TaskPresenceTable) {
    ProjectWithIteration p(ProjectTypeXP, 3, 1);
    auto make = [&](const std::string& id) { return p.iteration->AddStory(id); };
    StoryPtr base = make("base"), other = make("other"), local = make("local");
    Guid inAll = NewGuid(), goneLocal = NewGuid(), newOther = NewGuid(), newLocal = NewGuid();
    for (auto* s : {&base, &other, &local}) {
        (*s)->AddTaskWithGuid(inAll);
    }
    base->AddTaskWithGuid(goneLocal);
    other->AddTaskWithGuid(goneLocal);
    other->AddTaskWithGuid(newOther)->name = "from other";
    local->AddTaskWithGuid(newLocal)->name = "from local";

    GuidPresenceMap map;
    Story::BuildTaskPresence(map, *local, *base, *other);
    EXPECT_EQ(map.size(), 4u);
    Story result;
    result.AddTaskWithGuid(inAll);
    ASSERT_TRUE(Story::ApplyTaskPresence(map, *local, *other, result));
    EXPECT_EQ(result.deletedTask, (std::vector<Guid>{goneLocal}));
    ASSERT_EQ(result.tasks.size(), 3u);
    EXPECT_TRUE(result.FindTaskByGuid(newOther));
    EXPECT_EQ(result.FindTaskByGuid(newLocal)->name, "from local");

    // The same new task on both sides cannot be told apart: conflict.
    local->AddTaskWithGuid(newOther);
    Story::BuildTaskPresence(map, *local, *base, *other);
    EXPECT_FALSE(Story::ApplyTaskPresence(map, *local, *other, result));
}

}  // namespace
}  // namespace km
