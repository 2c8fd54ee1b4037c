/*
 * Tests of the project model. Each test builds a Project, either directly or through
 * ProjectWithIteration, calls one group of methods, and checks the resulting fields, numbers, sync
 * states and owner links. The local Numbers helper turns iteration numbering into a plain vector,
 * so moves, sorts and removals can be compared in one expectation. The presence test shows the
 * call order that merging needs: MarkIterationPresence runs on each of the three versions to fill
 * one GuidPresenceMap, and only then does ApplyIterationPresence read that map.
 */
#include <gtest/gtest.h>

#include <climits>

#include "model/ModelTestTools.h"

namespace km {
namespace {

using test::Day;
using test::ProjectWithIteration;
using test::WorkDate;

// Lists each iteration's no in storage order, not sorted, so a test sees a renumbering before any
// sort reorders the vector.
std::vector<int32_t> Numbers(const Project& project) {
    std::vector<int32_t> numbers;
    for (const auto& iteration : project.iterations)
        numbers.push_back(iteration->no);
    return numbers;
}

// Reset is expected to restore the defaults (empty name, INT32_MIN hash, -1 type and units, 50
// percent) and to draw a new id. isNew, the work types and the undo stack must keep what they held
// before the call.
TEST(ProjectTest, ResetGivesTheDefaultsAndKeepsWorkTypesAndHistory) {
    Project project;
    project.name = "x";
    project.passwordHash = 7;
    project.type = 0;
    project.estimatedPercent = 80;
    project.isNew = false;
    project.workTypes->Add({"Design", 1}, 3);
    project.undoHistory->undoStack.emplace_back();
    const Guid before = project.id;
    project.Reset();
    EXPECT_EQ(project.name, "");
    EXPECT_EQ(project.passwordHash, INT32_MIN);
    EXPECT_EQ(project.type, -1);
    EXPECT_EQ(project.units, -1);
    EXPECT_EQ(project.estimatedPercent, 50);
    EXPECT_NE(project.id, before);
    EXPECT_FALSE(project.isNew);
    EXPECT_EQ(project.workTypes->GetCount(), 4);
    EXPECT_EQ(project.undoHistory->undoStack.size(), 1u);
}

// CopyFrom keeps ids, the server timestamp and the undo history, but sets estimatedPercent back to
// 50. The copied iteration is SyncModified even though its source was SyncSynchronized.
TEST(ProjectTest, CopyIsExactButForTheEstimatedPercent) {
    ProjectWithIteration p(ProjectTypeXP, 3, 2);
    p.AddTask(5.0f)->assignedTo = {"ann", ""};
    p.project->estimatedPercent = 70;
    p.project->serverTimestamp = 42;
    p.project->undoHistory->undoStack.emplace_back().storyId = "S1";
    p.iteration->syncStatus = SyncSynchronized;

    Project copy;
    copy.CopyFrom(*p.project);
    EXPECT_EQ(copy.estimatedPercent, 50);
    EXPECT_EQ(copy.id, p.project->id);
    EXPECT_EQ(copy.serverTimestamp, 42);
    ASSERT_EQ(copy.undoHistory->undoStack.size(), 1u);
    EXPECT_EQ(copy.undoHistory->undoStack[0].storyId, "S1");
    ASSERT_EQ(copy.iterations.size(), 1u);
    const Iteration& iteration = *copy.iterations[0];
    EXPECT_EQ(iteration.id, p.iteration->id);
    // Every owner link in the copy must point into the copy, from iteration to project, task to
    // project and resource list to iteration, never back into the source.
    EXPECT_EQ(iteration.owner, &copy);
    EXPECT_EQ(iteration.syncStatus, SyncModified);
    const Task& task = *iteration.stories[0]->tasks[0];
    EXPECT_EQ(task.id, p.iteration->stories[0]->tasks[0]->id);
    EXPECT_EQ(task.assignedTo[0], "ann");
    EXPECT_EQ(task.GetProject(), &copy);
    EXPECT_EQ(iteration.resources->owner, &iteration);
}

// The move table traces the renumbering rule. Moving up, the iteration lands just before the one
// numbered `to`: 0 to 2 gives a=1, b=0. Moving down, it takes `to` and the numbers in between
// shift up: 3 to 1 gives d=1, b=2, c=3. If no iteration holds `to`, the moved one takes `to`
// itself: 1 to 4 gives b=4, leaving a gap.
TEST(ProjectTest, MoveAndSortTables) {
    struct Case {
        int32_t from, to;
        std::vector<int32_t> afterMove;
    } cases[] = {
        {0, 2, {1, 0, 2, 3}},
        {3, 1, {0, 2, 3, 1}},
        {1, 4, {0, 4, 1, 2}},
    };
    for (const Case& c : cases) {
        Project project;
        for (const char* name : {"a", "b", "c", "d"})
            project.AddIteration(name);
        project.MoveIterationNumber(c.from, c.to);
        EXPECT_EQ(Numbers(project), c.afterMove) << c.from << "->" << c.to;
        project.SortIterationsByNumber();
        // Sorting and then renumbering must close any gap, such as the 4 from the third case, back
        // to 0..3.
        project.RenumberIterations();
        EXPECT_EQ(Numbers(project), (std::vector<int32_t>{0, 1, 2, 3}));
    }
}

// Until serverTimestamp is set, a removed iteration leaves no id in deletedIteration. Removal by
// name renumbers the survivors to 0 and 1, and a second removal of the same name returns false.
TEST(ProjectTest, RemovalIsRememberedOnlyOnTheServer) {
    Project project;
    IterationPtr a = project.AddIteration("a");
    IterationPtr b = project.AddIteration("b");
    IterationPtr c = project.AddIteration("c");
    EXPECT_TRUE(project.RemoveIteration("a"));
    EXPECT_TRUE(project.deletedIteration.empty());
    EXPECT_EQ(Numbers(project), (std::vector<int32_t>{0, 1}));
    EXPECT_FALSE(project.RemoveIteration("a"));

    project.serverTimestamp = 9;
    c->name = "b";  // names may repeat after a merge
    // Removal by pointer must take c itself, even though b now carries the same name.
    EXPECT_TRUE(project.RemoveIteration(c.get()));
    EXPECT_EQ(project.iterations, (std::vector<IterationPtr>{b}));
    EXPECT_EQ(project.deletedIteration, (std::vector<Guid>{c->id}));

    // With a server timestamp set, removing stories and tasks records their ids, and
    // MarkAllSynchronized empties those lists again.
    StoryPtr story = b->AddStory("S");
    EXPECT_TRUE(b->RemoveStory("S"));
    EXPECT_EQ(b->deletedStory, (std::vector<Guid>{story->id}));
    TaskPtr task = b->AddStory("T")->AddTask();
    b->stories[0]->RemoveTaskAt(0);
    EXPECT_EQ(b->stories[0]->deletedTask, (std::vector<Guid>{task->id}));
    project.MarkAllSynchronized();
    EXPECT_TRUE(b->deletedStory.empty());
    EXPECT_TRUE(b->stories[0]->deletedTask.empty());
}

// A moving copy inserted at number 0 gets a "_" prefix because its name is taken, shifts the other
// iterations up (the source from 0 to 1, Other to 2) and marks the renumbered source SyncModified.
// It gets fresh ids and SyncNew throughout, with stories owned by the copy.
TEST(ProjectTest, InsertIterationCopyGetsFreshIdentityAndAUniqueName) {
    ProjectWithIteration p(ProjectTypeXP, 3, 1);
    p.AddTask(2.0f);
    p.project->AddIteration("Other");
    p.project->MarkAllSynchronized();

    IterationPtr copy = p.project->InsertIterationCopy(*p.iteration, 0, true);
    EXPECT_EQ(copy->name, "_Sprint 1");
    EXPECT_EQ(copy->no, 0);
    EXPECT_EQ(Numbers(*p.project), (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(copy->syncStatus, SyncNew);
    EXPECT_NE(copy->id, p.iteration->id);
    EXPECT_NE(copy->stories[0]->id, p.iteration->stories[0]->id);
    EXPECT_NE(copy->stories[0]->tasks[0]->id, p.iteration->stories[0]->tasks[0]->id);
    EXPECT_EQ(copy->stories[0]->tasks[0]->syncStatus, SyncNew);
    EXPECT_EQ(copy->stories[0]->owner, copy.get());
    EXPECT_EQ(copy->workDay, p.iteration->workDay);
    EXPECT_EQ(p.iteration->syncStatus, SyncModified);

    // Without the moving flag no prefix is added, so two iterations share a name.
    IterationPtr plain = p.project->InsertIterationCopy(*p.iteration, 3, false);
    EXPECT_EQ(plain->name, "Sprint 1");  // without moving names may repeat
    p.project->SortIterationsByNumber();
    // The copy holds number 0, so sorting brings it to the front.
    EXPECT_EQ(p.project->iterations.front(), copy);
}

// Story ids are compared without regard to case. "Login" and "_login" are both taken, so the copy
// needs two underscores. Inserting at 1 pushes "_login" from 1 to 2, and a non-moving copy keeps
// the change flag.
TEST(ProjectTest, InsertStoryCopyPrefixesTakenStoryIds) {
    ProjectWithIteration p(ProjectTypeScrum, 3, 2);
    p.AddTask(2.0f, 1, "Login");
    p.AddTask(2.0f, 1, "_login");
    StoryPtr source = p.iteration->FindStoryById("Login");
    source->tasks[0]->change = true;

    StoryPtr copy = p.iteration->InsertStoryCopy(*source, 1, false);
    EXPECT_EQ(copy->shortName, "__Login");
    EXPECT_EQ(copy->no, 1);
    EXPECT_EQ(p.iteration->FindStoryById("_login")->no, 2);
    EXPECT_EQ(copy->syncStatus, SyncNew);
    EXPECT_TRUE(copy->tasks[0]->change);

    IterationPtr next = p.project->AddIteration("Sprint 2");
    next->workDay = {WorkDate(10), WorkDate(11)};
    next->SetTrackDate(WorkDate(11));
    source->tasks[0]->days = {{0, 1, 1}, {0, 0.5f, 0.5f}};
    StoryPtr moved = next->InsertStoryCopy(*source, 0, true);
    EXPECT_EQ(moved->shortName, "Login");
    EXPECT_FALSE(moved->tasks[0]->change);
    EXPECT_EQ(moved->tasks[0]->days, (std::vector<TaskDayRecord>(2, TaskDayRecord{0, 0, 0.5f})));
}

// FindObject walks the path. An empty iteration name yields the project, whatever the rest; an
// empty story yields the iteration; task number -1 yields the story; any other number yields the
// task with that no. Any missing step gives nullptr.
TEST(ProjectTest, FindObjectFollowsThePath) {
    ProjectWithIteration p(ProjectTypeXP, 3, 1);
    TaskPtr task = p.AddTask(1.0f);
    Project& project = *p.project;
    EXPECT_EQ(project.FindObject("", "S1", 1), &project);
    EXPECT_EQ(project.FindObject("Sprint 1", "", 1), p.iteration.get());
    EXPECT_EQ(project.FindObject("Sprint 1", "S1", -1), p.iteration->stories[0].get());
    EXPECT_EQ(project.FindObject("Sprint 1", "S1", 1), task.get());
    EXPECT_EQ(project.FindObject("Sprint 1", "S1", 2), nullptr);
    EXPECT_EQ(project.FindObject("Missing", "", -1), nullptr);
    EXPECT_EQ(project.FindObject("Sprint 1", "S9", -1), nullptr);
}

// An iteration carrying kProductBacklog is left out of scope, start date and last tracked day,
// which fall back to 0, INT32_MAX and INT32_MIN. The budget still counts it: 3 work days at one
// man-day, rate 10 times 8, give 240.
TEST(ProjectTest, ProductBacklogIsLeftOutOfTheTotalsButNotTheBudget) {
    ProjectWithIteration p(ProjectTypeXP, 3, 2);
    p.iteration->name = Project::kProductBacklog;
    p.AddTask(5.0f);
    p.iteration->resources->AddResource("ann", 1, 10.0f);
    EXPECT_FLOAT_EQ(p.project->GetTotalScope(-1), 0.0f);
    EXPECT_EQ(p.project->GetStartDate(), INT32_MAX);
    EXPECT_EQ(p.project->GetLastTrackedDay(), INT32_MIN);
    EXPECT_DOUBLE_EQ(p.project->GetTotalBudget(), 3 * 80.0);

    p.iteration->name = "Product Backlog";
    EXPECT_FLOAT_EQ(p.project->GetTotalScope(-1), 5.0f);
    EXPECT_EQ(p.project->GetStartDate(), WorkDate(1));
    EXPECT_EQ(p.project->GetLastTrackedDay(), WorkDate(2));
    p.iteration->SetTrackDate(Day(2026, 1, 1));
    EXPECT_EQ(p.project->GetLastTrackedDay(), WorkDate(1));
}

// Unit indexes outside the table, the default -1 and 6, give empty names; 5 is a known entry.
TEST(ProjectTest, UnitNames) {
    Project project;
    EXPECT_EQ(project.GetUnitsName(), u"");
    project.units = 5;
    EXPECT_EQ(project.GetUnitsName(), u"Story Points");
    EXPECT_EQ(project.GetUnitsShortName(), u"st.p.");
    project.units = 6;
    EXPECT_EQ(project.GetUnitsShortName(), u"");
}

// The six GUIDs cover the presence cases across base, other and local: in all three, removed by
// one side, removed by both, or new on one side. The result starts with only `all`.
TEST(ProjectTest, IterationPresenceTable) {
    auto make = [](std::initializer_list<Guid> ids) {
        auto project = std::make_unique<Project>();
        for (const Guid& id : ids)
            project->AddIterationWithGuid(id)->name = "from version";
        return project;
    };
    Guid all = NewGuid(), goneOther = NewGuid(), goneLocal = NewGuid(), goneBoth = NewGuid(),
         newOther = NewGuid(), newLocal = NewGuid();
    auto base = make({all, goneOther, goneLocal, goneBoth});
    auto other = make({all, goneLocal, newOther});
    auto local = make({all, goneOther, newLocal});

    GuidPresenceMap map;
    Project result;
    result.AddIterationWithGuid(all);
    for (auto [version, project] :
         {std::pair{PresenceOther, other.get()}, {PresenceLocal, local.get()}, {PresenceBase, base.get()}})
        project->MarkIterationPresence(map, version);
    // The expectations are three deletions (goneOther, goneLocal, goneBoth) and the two new
    // iterations added, numbered 1 and 2 behind `all`, owned by result.
    ASSERT_TRUE(result.ApplyIterationPresence(*local, *other, map));
    EXPECT_EQ(result.deletedIteration.size(), 3u);
    ASSERT_EQ(result.iterations.size(), 3u);
    // Index 0 is the pre-existing `all`; only the added iterations are checked.
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(result.iterations[i]->no, static_cast<int32_t>(i));
        EXPECT_EQ(result.iterations[i]->owner, &result);
    }

    // Once newOther is also present locally, the same new id appears on both sides, and the apply
    // must report failure.
    local->AddIterationWithGuid(newOther);
    map.clear();
    other->MarkIterationPresence(map, PresenceOther);
    local->MarkIterationPresence(map, PresenceLocal);
    base->MarkIterationPresence(map, PresenceBase);
    EXPECT_FALSE(result.ApplyIterationPresence(*local, *other, map));
}

}  // namespace
}  // namespace km
