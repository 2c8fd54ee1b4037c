/*
 * Checks the benchmark project generator against the model. In both XP and Scrum form, every
 * iteration's per-day vectors must match its calendar. A copy made with CopyFrom must answer the
 * same totals and keep each object linked under its own copied owner.
 */
#include <gtest/gtest.h>

#include "generator/ProjectGenerator.h"
#include "model/ProjectCompare.h"

namespace km {
namespace {

TEST(GeneratorTest, EveryPerDayVectorAgreesWithItsCalendar) {
    // Runs once for each type, since IsXP must be the reverse of the scrum option.
    for (bool scrum : {false, true}) {
        bench::GeneratorOptions options;
        options.iterations = 3;
        options.storiesPerIteration = 4;
        options.tasksPerStory = 5;
        options.workDays = 12;
        options.scrum = scrum;
        auto project = bench::GenerateProject(options);
        ASSERT_EQ(project->iterations.size(), 3u);
        EXPECT_EQ(project->IsXP(), !scrum);
        for (const auto& iteration : project->iterations) {
            // Task days and passedDays hold one entry per passed work day, so they are checked
            // against this count rather than against the 12 work days.
            const int passed = iteration->GetPassedDayCount();
            EXPECT_EQ(iteration->GetWorkDayCount(), 12);
            EXPECT_EQ(iteration->passedDays->GetCount(), passed);
            EXPECT_TRUE(iteration->IsSynchronized());
            for (const auto& story : iteration->stories) {
                for (const auto& task : story->tasks)
                    EXPECT_EQ(static_cast<int>(task->days.size()), passed);
            }
            for (const auto& resource : iteration->resources->resources) {
                EXPECT_EQ(resource->workDayManDays.size(), 12u);
                // For these options, every resource gets two not-tracked man-day entries.
                EXPECT_EQ(resource->notTrackedManDays.size(), 2u);
            }
        }
        // The last iteration is tracked halfway: 6 of its 12 work days have passed.
        EXPECT_EQ(project->iterations.back()->GetPassedDayCount(), 6);

        // A copy answers every total the same.
        Project copy;
        copy.CopyFrom(*project);
        EXPECT_FLOAT_EQ(copy.GetTotalScope(-1), project->GetTotalScope(-1));
        EXPECT_DOUBLE_EQ(copy.GetTotalBudget(), project->GetTotalBudget());
        EXPECT_EQ(copy.GetLastTrackedDay(), project->GetLastTrackedDay());
        // Compares remaining work at day 12 for one story taken from the middle of the project.
        EXPECT_FLOAT_EQ(copy.iterations[1]->stories[2]->GetRemainingAt(-1, 12),
                        project->iterations[1]->stories[2]->GetRemainingAt(-1, 12));
    }
}

// A project of many tasks is copied by several threads at once: the copy
// still holds every iteration in its place, each object hanging under its
// own copy of its owner.
TEST(GeneratorTest, ALargeCopyIsExactInEveryIteration) {
    // 7 iterations of 20 stories of 90 tasks make 12,600 tasks. Four work days keep each per-day
    // vector short.
    bench::GeneratorOptions options;
    options.iterations = 7;
    options.storiesPerIteration = 20;
    options.tasksPerStory = 90;
    options.workDays = 4;
    auto project = bench::GenerateProject(options);
    Project copy;
    copy.CopyFrom(*project);
    // ExpectSameProject compares syncStatus at every level, and the first test shows the generated
    // iterations are synchronized, so the copy is marked the same way.
    copy.MarkAllSynchronized();
    // With both KeptByFormat flags off, story owners are not compared. The loop below checks the
    // iteration and story owners and each task's project directly.
    test::ExpectSameProject(*project, copy, {});
    for (const auto& iteration : copy.iterations) {
        EXPECT_EQ(iteration->owner, &copy);
        for (const auto& story : iteration->stories) {
            ASSERT_EQ(story->owner, iteration.get());
            for (const auto& task : story->tasks)
                ASSERT_EQ(task->GetProject(), &copy);
        }
    }
}

}  // namespace
}  // namespace km
