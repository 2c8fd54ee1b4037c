// The undo history: undo and redo of every kind and action, and the steps
// it must refuse rather than damage a project.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "generator/ProjectGenerator.h"
#include "model/Project.h"
#include "model/UndoHistory.h"
#include "model/undo/BinaryDelta.h"
#include "model/undo/UndoStep.h"
#include "platform/ScriptedPrompt.h"

namespace km {
namespace {

using Image = std::vector<uint8_t>;

// An undo marks what it changed modified; starting from modified objects
// lets images be compared byte for byte.
void MarkEverythingModified(Project& project) {
    // Only the iterations, stories and tasks are marked; the project object itself keeps its own
    // status. An undo marks what it changed modified, so if everything is already modified, an
    // undone object's image differs from the original only by the edit and can be compared byte
    // for byte.
    for (auto& iteration : project.iterations) {
        iteration->syncStatus = SyncModified;
        for (auto& story : iteration->stories) {
            story->syncStatus = SyncModified;
            for (auto& task : story->tasks)
                task->syncStatus = SyncModified;
        }
    }
}

// Three iterations of three stories of four tasks each, over ten work days. That is enough for
// every index the edit cases use, such as iterations[2]->stories[2] or tasks[2], while keeping
// images small. Every child object starts modified.
std::unique_ptr<Project> SmallProject() {
    bench::GeneratorOptions options;
    options.iterations = 3;
    options.storiesPerIteration = 3;
    options.tasksPerStory = 4;
    options.workDays = 10;
    auto project = bench::GenerateProject(options);
    MarkEverythingModified(*project);
    return project;
}

// Serializes one object under the given snapshot kind. A failed save becomes a test failure
// through EXPECT_TRUE, but the function still returns whatever was written, so the caller's
// comparison still runs.
Image ImageOf(SnapshotKind kind, ModelObject& object) {
    Image image;
    EXPECT_TRUE(UndoHistory::SaveSnapshot(image, kind, object));
    return image;
}

// What an edit case recorded: the object the step belongs to, the action code passed to the Record
// call, and the child GUID, which is Guid{} for a plain change.
struct Step {
    ModelObject* object;
    int32_t action;
    Guid child;
};

// The name is only used in SCOPED_TRACE. The kind must match the Take/Record pair the edit uses,
// because the image tests serialize the stepped object under it.
struct EditCase {
    const char* name;
    SnapshotKind kind;
    // Takes the snapshot, edits, records with page index 2; returns what
    // was recorded.
    std::function<Step(Project&, UndoHistory&)> edit;
};

// Ten cases over the four snapshot kinds. Tasks only have a plain change; stories, iterations and
// the project each have a change, an added child and a deleted child. Each case takes the snapshot
// before editing, because that snapshot is the step's only record of the object before the edit.
std::vector<EditCase> EditCases() {
    return {
        {"task changed", SnapshotKind::Task,
         [](Project& p, UndoHistory& h) {
             Task& task = *p.iterations[1]->stories[0]->tasks[2];
             h.TakeTaskSnapshot(task);
             task.name = "Renamed task";
             task.estimation += 3.0f;
             // Writing into a container field checks that the step covers nested values, not only
             // top-level strings and numbers.
             task.assignedTo[1] = "Zoë";
             EXPECT_TRUE(h.RecordTaskChange(task, 2, false, true, UndoChanged, Guid{}));
             return Step{&task, UndoChanged, Guid{}};
         }},
        {"story changed", SnapshotKind::Story,
         [](Project& p, UndoHistory& h) {
             Story& story = *p.iterations[0]->stories[1];
             h.TakeStorySnapshot(story);
             story.name = "A longer story name than before";
             story.description = "Why it matters";
             EXPECT_TRUE(h.RecordStoryChange(story, 2, false, true, UndoChanged, Guid{}));
             return Step{&story, UndoChanged, Guid{}};
         }},
        {"task added to a story", SnapshotKind::Story,
         [](Project& p, UndoHistory& h) {
             Story& story = *p.iterations[0]->stories[0];
             h.TakeStorySnapshot(story);
             TaskPtr task = story.AddTask();
             task->name = "New task";
             // An addition is recorded as UndoRemovesChild with the new task's id, since undoing
             // it must take that task out again.
             EXPECT_TRUE(h.RecordStoryChange(story, 2, false, true, UndoRemovesChild, task->id));
             return Step{&story, UndoRemovesChild, task->id};
         }},
        {"task deleted from a story", SnapshotKind::Story,
         [](Project& p, UndoHistory& h) {
             Story& story = *p.iterations[2]->stories[2];
             h.TakeStorySnapshot(story);
             // The id is read before RemoveTaskAt, because index 1 names a different task after
             // the removal.
             Guid gone = story.tasks[1]->id;
             story.RemoveTaskAt(1);
             // A deletion is recorded as UndoBringsChild: undoing it must put the task with this
             // id back.
             EXPECT_TRUE(h.RecordStoryChange(story, 2, false, true, UndoBringsChild, gone));
             return Step{&story, UndoBringsChild, gone};
         }},
        {"iteration changed", SnapshotKind::Iteration,
         [](Project& p, UndoHistory& h) {
             Iteration& iteration = *p.iterations[1];
             h.TakeIterationSnapshot(iteration);
             iteration.name = "Sprint renamed";
             // Changes reach into the iteration's resources and passed days, so the iteration
             // image must hold both.
             iteration.resources->resources[0]->rate = 99.5f;
             // All opened-bug counts are replaced with 4 while the vector keeps its length.
             iteration.passedDays->openedBugs.assign(iteration.passedDays->openedBugs.size(), 4);
             EXPECT_TRUE(h.RecordIterationChange(iteration, 2, false, true, UndoChanged, Guid{}));
             return Step{&iteration, UndoChanged, Guid{}};
         }},
        {"story added to an iteration", SnapshotKind::Iteration,
         [](Project& p, UndoHistory& h) {
             Iteration& iteration = *p.iterations[2];
             h.TakeIterationSnapshot(iteration);
             StoryPtr story = iteration.AddStory("NEW-1");
             EXPECT_TRUE(h.RecordIterationChange(iteration, 2, false, true, UndoRemovesChild, story->id));
             return Step{&iteration, UndoRemovesChild, story->id};
         }},
        {"story deleted from an iteration", SnapshotKind::Iteration,
         [](Project& p, UndoHistory& h) {
             Iteration& iteration = *p.iterations[0];
             h.TakeIterationSnapshot(iteration);
             // The pointer is taken before RemoveStory so the removed story's id can still be read
             // for the step.
             StoryPtr story = iteration.stories[0];
             iteration.RemoveStory(story.get());
             EXPECT_TRUE(h.RecordIterationChange(iteration, 2, false, true, UndoBringsChild, story->id));
             return Step{&iteration, UndoBringsChild, story->id};
         }},
        {"project changed", SnapshotKind::Project,
         [](Project& p, UndoHistory& h) {
             h.TakeProjectSnapshot(p);
             p.name = "Renamed project";
             p.units = 5;
             p.workTypes->Add(WorkType{"Review", 1}, 7);
             EXPECT_TRUE(h.RecordProjectChange(p, 2, false, true, UndoChanged, Guid{}));
             return Step{&p, UndoChanged, Guid{}};
         }},
        {"iteration added to the project", SnapshotKind::Project,
         [](Project& p, UndoHistory& h) {
             h.TakeProjectSnapshot(p);
             // The iteration returned by AddIteration supplies the id that undoing the step must
             // remove.
             IterationPtr iteration = p.AddIteration("Sprint added");
             EXPECT_TRUE(h.RecordProjectChange(p, 2, false, true, UndoRemovesChild, iteration->id));
             return Step{&p, UndoRemovesChild, iteration->id};
         }},
        {"iteration deleted from the project", SnapshotKind::Project,
         [](Project& p, UndoHistory& h) {
             h.TakeProjectSnapshot(p);
             // The pointer is held across RemoveIteration so the deleted iteration's id is still
             // available to the Record call.
             IterationPtr iteration = p.iterations[1];
             p.RemoveIteration(iteration.get());
             EXPECT_TRUE(h.RecordProjectChange(p, 2, false, true, UndoBringsChild, iteration->id));
             return Step{&p, UndoBringsChild, iteration->id};
         }},
    };
}

// Sets the last active tab of each of the four sheets. Tests pass 1, 2, 3, 4, so a swapped field
// shows up as a wrong number.
void SetIndices(Project& project, int32_t task, int32_t story, int32_t iteration, int32_t whole) {
    project.taskLastActiveIndex = task;
    project.storyLastActiveIndex = story;
    project.iterationLastActiveIndex = iteration;
    project.projectLastActiveIndex = whole;
}

// Checks the four last-active indices against the given values, in the same order as SetIndices.
void ExpectIndices(const Project& project, int32_t task, int32_t story, int32_t iteration, int32_t whole) {
    EXPECT_EQ(project.taskLastActiveIndex, task);
    EXPECT_EQ(project.storyLastActiveIndex, story);
    EXPECT_EQ(project.iterationLastActiveIndex, iteration);
    EXPECT_EQ(project.projectLastActiveIndex, whole);
}

// Runs every edit case through undo, redo and undo again. This proves that each direction
// reproduces the exact image of the other, and that the stack contents, page, action and child
// come back as recorded.
TEST(UndoHistory, UndoThenRedoGivesTheImagesBackByteForByte) {
    for (const EditCase& c : EditCases()) {
        SCOPED_TRACE(c.name);
        auto project = SmallProject();
        UndoHistory& history = *project->undoHistory;
        SetIndices(*project, 1, 2, 3, 4);

        // The lambda only wraps the case's edit, so the snapshot, edit and Record all happen
        // inside the case.
        Step step = [&] {
            // The image before the edit is taken inside the case.
            return c.edit(*project, history);
        }();
        // Exactly one step must exist, or the later redo-stack and image checks would compare the
        // wrong step.
        ASSERT_EQ(history.undoStack.size(), 1u);
        Image after = ImageOf(c.kind, *step.object);
        // Clearing the history's own buffer shows that Apply works from the step's stored data
        // alone.
        history.snapshot.clear();  // the image before the edit lives on only in the step

        // The user moves between tabs before undoing.
        SetIndices(*project, 0, 0, 0, 0);
        SnapshotKind kind{};
        // PeekTop only reports the object the top step would apply to and its kind. Nothing
        // changes yet.
        ASSERT_EQ(history.PeekTop(false, *project, kind), step.object);
        EXPECT_EQ(kind, c.kind);
        int32_t page = -1, action = -1;
        Guid child;
        ASSERT_TRUE(history.Apply(false, *project, page, action, child));
        // The page given back is the page index 2 every edit case passed to its Record call.
        EXPECT_EQ(page, 2);
        EXPECT_EQ(action, step.action);
        EXPECT_EQ(child, step.child);
        ExpectIndices(*project, 1, 2, 3, 4);
        EXPECT_TRUE(history.undoStack.empty());
        ASSERT_EQ(history.redoStack.size(), 1u);
        // A plain change stays a plain change when reversed. The two child actions swap through 3
        // - action, so this test assumes UndoRemovesChild and UndoBringsChild have codes summing
        // to 3. An undone addition becomes a redo step that brings the child back.
        int32_t inverse = step.action == UndoChanged ? UndoChanged : 3 - step.action;
        EXPECT_EQ(history.redoStack[0].action, inverse);
        Image undone = ImageOf(c.kind, *step.object);
        // The images must differ, so the edit changed bytes and the round trip below is not
        // trivially equal.
        EXPECT_NE(undone, after);

        SetIndices(*project, 0, 0, 0, 0);
        ASSERT_EQ(history.PeekTop(true, *project, kind), step.object);
        ASSERT_TRUE(history.Apply(true, *project, page, action, child));
        EXPECT_EQ(action, inverse);
        EXPECT_EQ(child, step.child);
        ExpectIndices(*project, 1, 2, 3, 4);
        // Redo must give back the image right after the edit, byte for byte. This works because
        // all syncStatus values were already modified.
        EXPECT_EQ(ImageOf(c.kind, *step.object), after);

        // Undoing again from the step that redo made must reproduce the first undo's image,
        // proving the reversed step is exact too.
        ASSERT_TRUE(history.Apply(false, *project, page, action, child));
        EXPECT_EQ(ImageOf(c.kind, *step.object), undone);
    }
}

// Checks that an undo restores the edited story in place: its name, its cleared task list and the
// owner links of every restored task.
TEST(UndoHistory, UndoRestoresTheFieldsOfTheEditedObject) {
    auto project = SmallProject();
    UndoHistory& history = *project->undoHistory;
    Story& story = *project->iterations[0]->stories[0];
    const std::string oldName = story.name;
    const size_t oldTasks = story.tasks.size();
    history.TakeStorySnapshot(story);
    story.name = "Edited";
    // Clearing the task list makes the step restore children, not only scalar fields.
    story.tasks.clear();
    ASSERT_TRUE(history.RecordStoryChange(story, 0, false, true, UndoChanged, Guid{}));

    int32_t page = 0, action = 0;
    Guid child;
    ASSERT_TRUE(history.Apply(false, *project, page, action, child));
    // The same Story object stays at the same position, so references such as `story` stay valid
    // after the undo.
    EXPECT_EQ(project->iterations[0]->stories[0].get(), &story);  // the same object, in place
    EXPECT_EQ(story.name, oldName);
    ASSERT_EQ(story.tasks.size(), oldTasks);
    // Every restored task must point back to this story, and the story to its iteration: undo
    // rebuilds owner links.
    for (const auto& task : story.tasks)
        EXPECT_EQ(task->owner, &story);
    EXPECT_EQ(story.owner, project->iterations[0].get());
}

// With both stacks empty, PeekTop returns null in both directions and Apply reports nothing
// applied. Its result is tested as a bool here and through its result field elsewhere.
TEST(UndoHistory, EmptyStacksOfferNothing) {
    auto project = SmallProject();
    SnapshotKind kind{};
    EXPECT_EQ(project->undoHistory->PeekTop(false, *project, kind), nullptr);
    EXPECT_EQ(project->undoHistory->PeekTop(true, *project, kind), nullptr);
    int32_t page = 0, action = 0;
    Guid child;
    EXPECT_FALSE(project->undoHistory->Apply(false, *project, page, action, child));
}

// Records two steps, undoes one, then records twice more: once with the redo-clearing flag off and
// once with it on.
TEST(UndoHistory, NewStepsEmptyTheRedoStackUnlessAskedNotTo) {
    auto project = SmallProject();
    UndoHistory& history = *project->undoHistory;
    Task& task = *project->iterations[0]->stories[0]->tasks[0];
    for (int i = 0; i < 2; ++i) {
        history.TakeTaskSnapshot(task);
        task.estimation += 1.0f;
        ASSERT_TRUE(history.RecordTaskChange(task, 0, false, true, UndoChanged, Guid{}));
    }
    int32_t page = 0, action = 0;
    Guid child;
    ASSERT_TRUE(history.Apply(false, *project, page, action, child));
    ASSERT_EQ(history.redoStack.size(), 1u);
    history.TakeTaskSnapshot(task);
    task.name = "x";
    // The fifth argument false keeps the waiting redo step.
    ASSERT_TRUE(history.RecordTaskChange(task, 0, false, false, UndoChanged, Guid{}));
    EXPECT_EQ(history.redoStack.size(), 1u);
    history.TakeTaskSnapshot(task);
    task.name = "y";
    // With the flag true, the new step empties the redo stack.
    ASSERT_TRUE(history.RecordTaskChange(task, 0, false, true, UndoChanged, Guid{}));
    EXPECT_TRUE(history.redoStack.empty());
    // 2 recorded, minus 1 undone, plus 2 new gives 3 steps on the undo stack.
    EXPECT_EQ(history.undoStack.size(), 3u);
}

// Runs the same check for undo and for redo: a change made without a step must make Apply refuse.
TEST(UndoHistory, AnUnrecordedEditSinceTheStepIsRefusedAndTold) {
    for (bool redo : {false, true}) {
        SCOPED_TRACE(redo ? "redo" : "undo");
        auto project = SmallProject();
        UndoHistory& history = *project->undoHistory;
        Task& task = *project->iterations[0]->stories[0]->tasks[0];
        history.TakeTaskSnapshot(task);
        task.estimation = 40.0f;
        ASSERT_TRUE(history.RecordTaskChange(task, 0, false, true, UndoChanged, Guid{}));
        int32_t page = 0, action = 0;
        Guid child;
        if (redo) {
            // In the redo case, undoing first makes the step under test the one on the redo stack.
            ASSERT_TRUE(history.Apply(false, *project, page, action, child));
        }
        // A change that recorded no step, of the same length.
        task.estimation = 41.0f;
        Image present = ImageOf(SnapshotKind::Task, task);

        // The history refuses and tells its caller, never the user.
        ScriptedPrompt prompt;
        EXPECT_EQ(history.Apply(redo, *project, page, action, child).result, UndoApplyOutcome::Refused);
        // A refused step leaves the object exactly as it was.
        EXPECT_EQ(ImageOf(SnapshotKind::Task, task), present);
        // A refusal empties both stacks, not only the stack that was applied.
        EXPECT_TRUE(history.undoStack.empty());
        EXPECT_TRUE(history.redoStack.empty());
        EXPECT_TRUE(prompt.shown.empty());
    }
}

// A large image is hashed on another thread, and Apply skips the hash
// when the object is as the last step left it: both must still refuse an
// object changed without a step, and apply the step otherwise.
TEST(UndoHistory, ALargeImagesDigestStillStopsAnUnrecordedChange) {
    // 6 × 20 × 20 = 2400 tasks over 40 days. This makes the project image large enough to pass the
    // 1 MiB check below.
    const std::unique_ptr<Project> project = bench::GenerateProject(
        {.iterations = 6, .storiesPerIteration = 20, .tasksPerStory = 20, .workDays = 40});
    UndoHistory& history = *project->undoHistory;
    int32_t page = 0, action = 0;
    Guid child;
    // Both cases run on one project in turn. The first undo moves its step to the redo stack, and
    // the next Record with the flag true clears that stack, so each pass tests a fresh step.
    for (bool changedSince : {false, true}) {
        SCOPED_TRACE(changedSince ? "changed since" : "as left");
        history.TakeProjectSnapshot(*project);
        const std::string name = project->name;
        project->name = name + "!";
        ASSERT_TRUE(history.RecordProjectChange(*project, 0, false, true, UndoChanged, Guid{}));
        // 1 << 20 is 1048576 bytes. A larger image takes the large-image path this test is about.
        ASSERT_GT(history.undoStack.back().imageLength, size_t{1} << 20);
        if (changedSince)
            project->iterations[1]->stories[2]->tasks[3]->estimation += 1.0f;
        EXPECT_EQ(history.Apply(false, *project, page, action, child).result,
                  changedSince ? UndoApplyOutcome::Refused : UndoApplyOutcome::Applied);
        // A refused step keeps the appended "!", while an applied one restores the name saved
        // before the step.
        EXPECT_EQ(project->name, changedSince ? name + "!" : name);
    }
}

// When two stories share a short name, their tasks can share a path. The step must still find its
// object by GUID.
TEST(UndoHistory, StepsFindTheirObjectByGuidWhenPathsRepeat) {
    auto project = SmallProject();
    UndoHistory& history = *project->undoHistory;
    Iteration& iteration = *project->iterations[0];
    // After a merge two stories can share an ID.
    iteration.stories[1]->shortName = iteration.stories[0]->shortName;
    Task& first = *iteration.stories[0]->tasks[0];
    Task& second = *iteration.stories[1]->tasks[0];
    // Precondition: both tasks have the same number, so a lookup by path alone could not tell them
    // apart.
    ASSERT_EQ(first.no, second.no);
    const Image firstBefore = ImageOf(SnapshotKind::Task, first);
    const Image secondBefore = ImageOf(SnapshotKind::Task, second);

    history.TakeTaskSnapshot(second);
    second.name = "Only the second";
    ASSERT_TRUE(history.RecordTaskChange(second, 0, false, true, UndoChanged, Guid{}));
    SnapshotKind kind{};
    // PeekTop picks the second task, the one the step was recorded on, not the first with the same
    // path.
    EXPECT_EQ(history.PeekTop(false, *project, kind), &second);
    int32_t page = 0, action = 0;
    Guid child;
    ASSERT_TRUE(history.Apply(false, *project, page, action, child));
    // The other task must be untouched and the edited one restored.
    EXPECT_EQ(ImageOf(SnapshotKind::Task, first), firstBefore);
    EXPECT_EQ(ImageOf(SnapshotKind::Task, second), secondBefore);
}

// A task is removed without a step and a new task takes its number. The step must not fall back on
// the newcomer.
TEST(UndoHistory, AStepWhoseObjectIsGoneIsRefusedEvenIfAnotherTakesItsPlace) {
    auto project = SmallProject();
    UndoHistory& history = *project->undoHistory;
    Story& story = *project->iterations[0]->stories[0];
    Task& task = *story.tasks[1];
    history.TakeTaskSnapshot(task);
    task.estimation = 12.0f;
    ASSERT_TRUE(history.RecordTaskChange(task, 0, false, true, UndoChanged, Guid{}));
    // The task goes without a step and another gets its number.
    const int32_t number = task.no;
    story.RemoveTaskAt(1);
    TaskPtr other = story.AddTask();
    // The newcomer gets the removed task's number, so a lookup by path would match it.
    other->no = number;
    const Image otherBefore = ImageOf(SnapshotKind::Task, *other);

    SnapshotKind kind{};
    // PeekTop returns null because no object carries the recorded GUID.
    EXPECT_EQ(history.PeekTop(false, *project, kind), nullptr);
    int32_t page = 0, action = 0;
    Guid child;
    // Refusing must leave the newcomer as it was and empty the undo stack.
    EXPECT_EQ(history.Apply(false, *project, page, action, child).result, UndoApplyOutcome::Refused);
    EXPECT_EQ(ImageOf(SnapshotKind::Task, *other), otherBefore);
    EXPECT_TRUE(history.undoStack.empty());
}

// A patch that yields a truncated image must fail without touching the project or dropping the
// step.
TEST(UndoHistory, AnImageThatCannotBeReadLeavesTheProjectAndTheStacksAlone) {
    auto project = SmallProject();
    UndoHistory& history = *project->undoHistory;
    history.TakeProjectSnapshot(*project);
    project->name = "Renamed";
    ASSERT_TRUE(history.RecordProjectChange(*project, 0, false, true, UndoChanged, Guid{}));
    // A step whose patch yields a cut-off image, as a damaged one would.
    Image present = ImageOf(SnapshotKind::Project, *project);
    // Keeps the first half of the current image; the cast to long is for iterator arithmetic.
    Image cut(present.begin(), present.begin() + static_cast<long>(present.size() / 2));
    // Replaces the top step's patch so that applying it against the present image yields the
    // cut-off image.
    ASSERT_TRUE(MakeBinaryPatch(present, cut, history.undoStack.back().patch));

    int32_t page = 0, action = 0;
    Guid child;
    // Failed is a different outcome from Refused: here the project and the undo stack both stay as
    // they were, and the step is kept.
    EXPECT_EQ(history.Apply(false, *project, page, action, child).result, UndoApplyOutcome::Failed);
    EXPECT_EQ(ImageOf(SnapshotKind::Project, *project), present);
    EXPECT_EQ(project->name, "Renamed");
    EXPECT_EQ(project->iterations.size(), 3u);
    EXPECT_EQ(history.undoStack.size(), 1u);
}

// Sets a password hash and an encrypted rate on one resource before the snapshot, then checks that
// undoing an iteration step keeps that exact string.
TEST(UndoHistory, UndoKeepsTheEncryptedRatesOfAProtectedProject) {
    auto project = SmallProject();
    project->passwordHash = Project::PasswordHash(u"secret");
    Iteration& iteration = *project->iterations[0];
    Resource& resource = *iteration.resources->resources[0];
    resource.encryptedRate = "00112233445566778899aabbccddeeff0a0b0c0d";
    UndoHistory& history = *project->undoHistory;
    history.TakeIterationSnapshot(iteration);
    iteration.name = "Renamed";
    ASSERT_TRUE(history.RecordIterationChange(iteration, 0, false, true, UndoChanged, Guid{}));

    int32_t page = 0, action = 0;
    Guid child;
    ASSERT_TRUE(history.Apply(false, *project, page, action, child));
    EXPECT_EQ(iteration.resources->resources[0]->encryptedRate, "00112233445566778899aabbccddeeff0a0b0c0d");
}

// Undoing a project step resets the password, estimatedPercent (to 50) and selectedNode, but keeps
// the email list and restores the iteration owner links.
TEST(UndoHistory, UndoingAProjectStepResetsWhatNoImageHoldsButTheAddresses) {
    auto project = SmallProject();
    project->email = {"team@example.org"};
    project->password = u"secret";
    project->estimatedPercent = 80;
    project->selectedNode = {"Task 1", "Story 1", "Sprint 1", "Generated project"};
    UndoHistory& history = *project->undoHistory;
    history.TakeProjectSnapshot(*project);
    project->name = "Renamed";
    ASSERT_TRUE(history.RecordProjectChange(*project, 0, false, true, UndoChanged, Guid{}));
    int32_t page = 0, action = 0;
    Guid child;
    ASSERT_TRUE(history.Apply(false, *project, page, action, child));
    // The name set by the generator is what the step saved before the rename.
    EXPECT_EQ(project->name, "Generated project");
    EXPECT_TRUE(project->password.empty());
    EXPECT_EQ(project->estimatedPercent, 50);
    EXPECT_TRUE(project->selectedNode.empty());
    EXPECT_EQ(project->email, std::vector<std::string>{"team@example.org"});
    for (const auto& iteration : project->iterations)
        EXPECT_EQ(iteration->owner, project.get());
}

// Saving marks every object synchronized and forgets the deleted lists; the
// steps made before still undo and redo, and what they change counts as
// changed against the saved copy.
TEST(UndoHistory, StepsSurviveASave) {
    // For every case: record, save, undo, redo, save again. The result must equal the image taken
    // right after the first save.
    for (const EditCase& c : EditCases()) {
        SCOPED_TRACE(c.name);
        auto project = SmallProject();
        UndoHistory& history = *project->undoHistory;
        Step step = c.edit(*project, history);
        // MarkAllSynchronized runs after the step is recorded, so the step's images predate the
        // save.
        project->MarkAllSynchronized();
        const Image saved = ImageOf(c.kind, *step.object);

        int32_t page = 0, action = 0;
        Guid child;
        ASSERT_TRUE(history.Apply(false, *project, page, action, child));
        // An undone task counts as changed against the saved copy.
        if (c.kind == SnapshotKind::Task) {
            EXPECT_EQ(static_cast<Task*>(step.object)->syncStatus, SyncModified);
        }
        // Undoing a deletion brings the task back as new, and the story's deleted list is empty.
        if (c.kind == SnapshotKind::Story && step.action == UndoBringsChild) {
            auto* story = static_cast<Story*>(step.object);
            EXPECT_TRUE(story->deletedTask.empty());
            for (const auto& task : story->tasks) {
                if (task->id == step.child) {
                    EXPECT_EQ(task->syncStatus, SyncNew);  // the saved copy has no such task
                }
            }
        }
        // Undoing an addition puts the removed task's id in the story's deleted list, so the next
        // save knows it is gone.
        if (c.kind == SnapshotKind::Story && step.action == UndoRemovesChild) {
            const auto& deleted = static_cast<Story*>(step.object)->deletedTask;
            EXPECT_NE(std::find(deleted.begin(), deleted.end(), step.child), deleted.end());
        }
        // After redo and another save, the image must match the saved one. The undo stack holds
        // the single step again.
        ASSERT_TRUE(history.Apply(true, *project, page, action, child));
        project->MarkAllSynchronized();
        EXPECT_EQ(ImageOf(c.kind, *step.object), saved);
        EXPECT_EQ(history.undoStack.size(), 1u);
    }
}

// Undo and redo never move the project to where it was stored when a step
// was made: after an undo that put an older server revision in the image
// for a moment, the redo step made from that image must not bring it back.
TEST(UndoHistory, UndoAndRedoKeepWhereTheProjectIsStoredNow) {
    // The stored location is changed after the step is recorded. Undo and redo, applied twice
    // each, must keep the newer timestamp and document name.
    auto project = SmallProject();
    UndoHistory& history = *project->undoHistory;
    project->serverTimestamp = 1186;
    project->serverDocumentName = "Apollo";
    history.TakeProjectSnapshot(*project);
    project->name = "Renamed project";
    ASSERT_TRUE(history.RecordProjectChange(*project, 0, false, true, UndoChanged, Guid{}));
    // Stored since: the window took the server's revision in.
    project->serverTimestamp = 1187;
    project->serverDocumentName = "Apollo 2";
    int32_t page = 0, action = 0;
    Guid child;
    for (const bool redo : {false, true, false, true}) {
        SCOPED_TRACE(redo ? "redo" : "undo");
        ASSERT_TRUE(history.Apply(redo, *project, page, action, child));
        EXPECT_EQ(project->name, redo ? "Renamed project" : "Generated project");
        EXPECT_EQ(project->serverTimestamp, 1187);
        EXPECT_EQ(project->serverDocumentName, "Apollo 2");
    }
}

// A change made after a save, without a step, still refuses the step. Because nothing was applied,
// the task stays synchronized rather than modified.
TEST(UndoHistory, AChangeAfterASaveStillStopsTheStep) {
    auto project = SmallProject();
    UndoHistory& history = *project->undoHistory;
    Task& task = *project->iterations[0]->stories[0]->tasks[0];
    history.TakeTaskSnapshot(task);
    task.name = "Recorded";
    ASSERT_TRUE(history.RecordTaskChange(task, 0, false, true, UndoChanged, Guid{}));
    project->MarkAllSynchronized();
    task.name = "Not recorded";
    int32_t page = 0, action = 0;
    Guid child;
    EXPECT_EQ(history.Apply(false, *project, page, action, child).result, UndoApplyOutcome::Refused);
    EXPECT_EQ(task.name, "Not recorded");
    EXPECT_EQ(task.syncStatus, SyncSynchronized);
}

// Each step keeps its own image: two steps open at once record each its
// own change, and a step never committed records nothing.
TEST(UndoStep, StepsKeepTheirOwnImagesAndUncommittedOnesAreDropped) {
    // The scopes below show that each UndoStep keeps its own image, that Commit works once, and
    // that an uncommitted step records nothing and leaves the redo stack alone.
    auto project = SmallProject();
    UndoHistory& history = *project->undoHistory;
    Task& first = *project->iterations[0]->stories[0]->tasks[0];
    Task& second = *project->iterations[0]->stories[0]->tasks[1];
    const std::string firstName = first.name, secondName = second.name;
    {
        UndoStep outer(history, first);
        first.name = "First renamed";
        // The inner step opens while the outer one is still uncommitted; each keeps its own image.
        UndoStep inner(history, second);
        second.name = "Second renamed";
        // The inner step is committed first, so the outer step ends on top. The first undo gives
        // page 0 and the first task's name.
        ASSERT_TRUE(inner.Commit(1));
        ASSERT_TRUE(outer.Commit(0));
        // A second Commit on the same step returns false and adds nothing.
        EXPECT_FALSE(outer.Commit(0));  // once only
    }
    {
        // Dropped without Commit; the value is changed and then restored inside the scope.
        UndoStep abandoned(history, first);
        const float estimation = first.estimation;
        first.estimation = 77;
        first.estimation = estimation;
    }
    // An empty placeholder on the redo stack shows whether an abandoned step clears it.
    history.redoStack.push_back({});
    {
        UndoStep abandoned(history, second);  // dropped: the redo stack stays
    }
    EXPECT_EQ(history.redoStack.size(), 1u);
    // The placeholder is cleared before the undo stack is checked and applied.
    history.ClearRedo();
    // Only the two committed steps remain.
    ASSERT_EQ(history.undoStack.size(), 2u);
    int32_t page = -1, action = 0;
    Guid child;
    ASSERT_TRUE(history.Apply(false, *project, page, action, child));
    EXPECT_EQ(page, 0);
    EXPECT_EQ(first.name, firstName);
    ASSERT_TRUE(history.Apply(false, *project, page, action, child));
    EXPECT_EQ(page, 1);
    EXPECT_EQ(second.name, secondName);
}

// A held addition is committed later on its parent story, and only on that story.
TEST(UndoStep, AHeldAdditionIsRecordedOnItsParentAtTheFirstApply) {
    auto project = SmallProject();
    UndoHistory& history = *project->undoHistory;
    Story& story = *project->iterations[1]->stories[1];
    const size_t tasks = story.tasks.size();
    TaskPtr task;
    {
        UndoStep step(history, story);
        task = story.AddTask();
        // The step is held under the new task's id instead of being committed when the scope ends.
        step.HoldUntilApplied(task->id);
    }
    // Another change in between takes the history's buffer.
    history.TakeTaskSnapshot(*project->iterations[0]->stories[0]->tasks[0]);
    task->name = "Applied";
    // TakeAddition hands the held step over once; the second call returns null.
    std::unique_ptr<UndoStep> held = history.TakeAddition(task->id);
    ASSERT_TRUE(held);
    EXPECT_FALSE(history.TakeAddition(task->id));
    // Committing on a different story fails, and the held step stays usable for the right parent.
    EXPECT_FALSE(held->CommitOn(*project->iterations[1]->stories[0], 0, UndoRemovesChild, task->id));
    ASSERT_TRUE(held->CommitOn(story, 0, UndoRemovesChild, task->id));
    int32_t page = 0, action = 0;
    Guid child;
    // The undo removes the added task, so the count returns to its value from before the addition.
    ASSERT_TRUE(history.Apply(false, *project, page, action, child));
    EXPECT_EQ(action, UndoRemovesChild);
    EXPECT_EQ(story.tasks.size(), tasks);

    // A deleted, never-applied child drops its held step.
    {
        UndoStep step(history, story);
        step.HoldUntilApplied(story.AddTask()->id);
    }
    // DropAdditions discards held steps, so a later TakeAddition for that task finds nothing.
    history.DropAdditions();
    EXPECT_FALSE(history.TakeAddition(story.tasks.back()->id));
}

}  // namespace
}  // namespace km
