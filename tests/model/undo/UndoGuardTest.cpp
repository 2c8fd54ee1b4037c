// The check the window tests run after every command: the top step of each
// stack must still apply to its object, and a step that no longer does is
// reported once, naming the command.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/ProjectGenerator.h"
#include "model/Project.h"
#include "model/UndoHistory.h"
#include "model/undo/UndoGuard.h"
#include "platform/ScriptedPrompt.h"

namespace km {
namespace {

std::unique_ptr<Project> SmallProject() {
    bench::GeneratorOptions options;
    options.iterations = 2;
    options.storiesPerIteration = 2;
    options.tasksPerStory = 2;
    options.workDays = 5;
    return bench::GenerateProject(options);
}

// Steps of each kind whose top step the check must follow through undo,
// redo and a save, and stop trusting after a change outside a step.
TEST(UndoGuard, TheTopStepsApplyUntilTheModelChangesOutsideAStep) {
    auto project = SmallProject();
    UndoHistory& history = *project->undoHistory;
    Story& story = *project->iterations[0]->stories[1];
    Task& task = *story.tasks[0];
    history.TakeStorySnapshot(story);
    story.name = "Renamed";
    ASSERT_TRUE(history.RecordStoryChange(story, 1, false, true, UndoChanged, Guid{}));
    history.TakeProjectSnapshot(*project);
    project->name = "Renamed project";
    ASSERT_TRUE(history.RecordProjectChange(*project, 3, false, true, UndoChanged, Guid{}));
    int32_t page = 0, action = 0;
    Guid child;
    ASSERT_TRUE(history.Apply(false, *project, page, action, child));
    EXPECT_TRUE(history.TopStepApplies(false, *project));
    EXPECT_TRUE(history.TopStepApplies(true, *project));

    // A save changes the state against the saved copy and where the project
    // is stored, the tree its selection and the sheets their last tabs:
    // none of it counts, and the check leaves all of it as it was.
    project->MarkAllSynchronized();
    project->serverTimestamp = 4000000000;
    project->serverDocumentName = "Elsewhere";
    project->selectedNode = {"Renamed project", "Iteration"};
    project->projectLastActiveIndex = 2;
    EXPECT_TRUE(history.TopStepApplies(false, *project));
    EXPECT_TRUE(history.TopStepApplies(true, *project));
    EXPECT_EQ(project->selectedNode, (std::vector<std::string>{"Renamed project", "Iteration"}));
    EXPECT_EQ(project->projectLastActiveIndex, 2);
    EXPECT_EQ(project->serverTimestamp, 4000000000);
    EXPECT_EQ(project->serverDocumentName, "Elsewhere");
    EXPECT_EQ(task.syncStatus, SyncSynchronized);

    // A display that writes a task of the story breaks the story's step and
    // the project's (its image holds every task).
    task.estimation += 0.25f;
    EXPECT_FALSE(history.TopStepApplies(false, *project));
    EXPECT_FALSE(history.TopStepApplies(true, *project));
    history.ClearUndo();
    history.ClearRedo();
    EXPECT_TRUE(history.TopStepApplies(false, *project));
}

TEST(UndoGuard, ReportsEachBrokenStepOnceNamingTheCommand) {
    std::vector<std::string> reports;
    const UndoGuardReport before =
        SetUndoGuardReport([&](const std::string& message) { reports.push_back(message); });
    auto project = SmallProject();
    UndoHistory& history = *project->undoHistory;
    Task& task = *project->iterations[1]->stories[0]->tasks[1];
    history.TakeTaskSnapshot(task);
    task.name = "Recorded";
    ASSERT_TRUE(history.RecordTaskChange(task, 0, false, true, UndoChanged, Guid{}));
    CheckUndoGuard(*project, "Apply");
    EXPECT_TRUE(reports.empty());

    task.name = "Not recorded";
    CheckUndoGuard(*project, "Showing the page 'Tasks'");
    CheckUndoGuard(*project, "Undo");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("After Showing the page 'Tasks'"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("undo stack (task in iteration"), std::string::npos) << reports[0];

    // Off, nothing is checked.
    SetUndoGuardReport(nullptr);
    EXPECT_FALSE(UndoGuardIsOn());
    history.TakeTaskSnapshot(task);
    task.name = "Recorded again";
    ASSERT_TRUE(history.RecordTaskChange(task, 0, false, true, UndoChanged, Guid{}));
    task.name = "Not recorded again";
    CheckUndoGuard(*project, "Apply");
    EXPECT_EQ(reports.size(), 1u);
    SetUndoGuardReport(before);
}

}  // namespace
}  // namespace km
