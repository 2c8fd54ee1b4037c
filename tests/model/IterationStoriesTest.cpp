/*
 * Covers story bookkeeping in an iteration: renumbering and sorting by number, and removing by
 * object when short names repeat. It also tests finding where a work type is used, and how sync
 * marks and new GUIDs reach stories and tasks.
 */
#include <gtest/gtest.h>

#include "model/ModelTestTools.h"

namespace km {
namespace {

using test::ProjectWithIteration;

TEST(IterationStoriesTest, MoveSortAndRemoveByIdentity) {
    ProjectWithIteration p(ProjectTypeXP, 3, 1);
    Iteration& iteration = *p.iteration;
    for (const char* id : {"A", "B", "C", "D"})
        iteration.AddStory(id);
    std::vector<StoryPtr> before = iteration.stories;
    // Only the numbers change, not the vector order. A becomes 1 and B becomes 0, while C and D
    // keep 2 and 3.
    iteration.MoveStoryNumber(0, 2);
    std::vector<int32_t> numbers;
    for (const auto& story : iteration.stories)
        numbers.push_back(story->no);
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 0, 2, 3}));
    // Sorting then reorders the vector to match, putting B before A.
    iteration.SortStoriesByNumber();
    EXPECT_EQ(iteration.stories, (std::vector<StoryPtr>{before[1], before[0], before[2], before[3]}));

    before[3]->shortName = "A";  // story IDs may repeat after a merge
    // Removal goes by pointer, so D is removed although it shares A's short name, and a look-up of
    // "A" still finds the original A. A second removal of D fails.
    EXPECT_TRUE(iteration.RemoveStory(before[3].get()));
    EXPECT_EQ(iteration.FindStoryById("A"), before[0]);
    EXPECT_EQ(iteration.stories.back()->no, 2);
    EXPECT_FALSE(iteration.RemoveStory(before[3].get()));
}

TEST(IterationStoriesTest, WorkTypeUseAndUnsynchronizedCounts) {
    ProjectWithIteration p(ProjectTypeXP, 3, 1);
    p.AddTask(1.0f, 1, "A")->name = "code it";
    p.AddTask(1.0f, 2, "B")->name = "test it";
    std::string iterationName, storyId, taskName;
    // Work type 2 is used only by the task "test it" under story B.
    ASSERT_TRUE(p.iteration->FindWorkTypeUse(2, iterationName, storyId, taskName));
    EXPECT_EQ(storyId + "/" + taskName, "B/test it");
    // With -1 the search reports "code it" and the iteration's name. With 0, which no task uses,
    // it fails.
    ASSERT_TRUE(p.iteration->FindWorkTypeUse(-1, iterationName, storyId, taskName));
    EXPECT_EQ(taskName, "code it");
    EXPECT_EQ(iterationName, "Sprint 1");
    EXPECT_FALSE(p.iteration->FindWorkTypeUse(0, iterationName, storyId, taskName));

    p.project->MarkAllSynchronized();
    EXPECT_TRUE(p.iteration->IsSynchronized());
    EXPECT_EQ(p.project->GetIterationCount(true), 0);
    // One modified task makes its story count as unsynchronized and its iteration count in
    // GetIterationCount(true). The iteration's own syncStatus stays synchronized.
    p.iteration->stories[1]->tasks[0]->MarkModified();
    EXPECT_EQ(CountStories(p.iteration->stories, true), 1);
    EXPECT_EQ(CountStories(p.iteration->stories, false), 2);
    EXPECT_EQ(p.project->GetIterationCount(true), 1);
    EXPECT_EQ(p.iteration->syncStatus, SyncSynchronized);

    // MarkAllNew sets tasks to SyncNew and clears the story's rtfSynchronized flag.
    p.project->MarkAllNew();
    EXPECT_EQ(p.iteration->stories[0]->tasks[0]->syncStatus, SyncNew);
    EXPECT_FALSE(p.iteration->stories[0]->rtfSynchronized);
    const Guid old = p.iteration->stories[0]->tasks[0]->id;
    // Checks that the first task gets a new id.
    p.iteration->RegenerateGuids();
    EXPECT_NE(p.iteration->stories[0]->tasks[0]->id, old);
}

}  // namespace
}  // namespace km
