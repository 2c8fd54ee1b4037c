// What an undo leaves behind besides the content: each object's state
// against the server copy, the objects' addresses, and the size of what a
// step keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "generator/ProjectGenerator.h"
#include "model/Project.h"
#include "model/UndoHistory.h"
#include "model/undo/BinaryDelta.h"
#include "platform/MemoryPages.h"

namespace km {
namespace {

using Image = std::vector<uint8_t>;

// As a document holds a project it has just opened: everything synchronized.
std::unique_ptr<Project> OpenedProject(int iterations = 4) {
    bench::GeneratorOptions options;
    options.iterations = iterations;
    options.storiesPerIteration = 5;
    options.tasksPerStory = 6;
    options.workDays = 20;
    auto project = bench::GenerateProject(options);
    project->MarkAllSynchronized();
    return project;
}

Image ImageOf(Project& project) {
    Image image;
    EXPECT_TRUE(UndoHistory::SaveSnapshot(image, SnapshotKind::Project, project));
    return image;
}

std::vector<Task*> ModifiedTasks(Project& project) {
    std::vector<Task*> modified;
    for (auto& iteration : project.iterations) {
        EXPECT_EQ(iteration->syncStatus, SyncSynchronized) << iteration->name;
        for (auto& story : iteration->stories) {
            EXPECT_EQ(story->syncStatus, SyncSynchronized) << story->name;
            for (auto& task : story->tasks) {
                if (task->syncStatus != SyncSynchronized)
                    modified.push_back(task.get());
            }
        }
    }
    return modified;
}

// Every story and task is held once, by the iteration or story its owner
// names.
void ExpectOwnersHold(Project& project) {
    std::set<const Story*> seen;
    for (auto& iteration : project.iterations) {
        EXPECT_EQ(iteration->owner, &project);
        for (auto& story : iteration->stories) {
            EXPECT_EQ(story->owner, iteration.get()) << story->name;
            EXPECT_TRUE(seen.insert(story.get()).second) << story->name;
            for (auto& task : story->tasks)
                EXPECT_EQ(task->owner, story.get()) << task->name;
        }
    }
}

bool Listed(const std::vector<ModelObject*>& objects, const ModelObject* object) {
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

bool Undo(Project& project, bool redo = false) {
    int32_t page = 0, action = 0;
    Guid child;
    return static_cast<bool>(project.undoHistory->Apply(redo, project, page, action, child));
}

// A project step that renames the project and one task, undone straight
// after the open and after a save: the project is the opened one again
// field for field, the objects keep their addresses, and only the task the
// step touched counts as modified (before, every object did, and the next
// upload sent the whole project).
TEST(UndoState, UndoOfAProjectStepMarksOnlyWhatItTouched) {
    for (bool savedBetween : {false, true}) {
        SCOPED_TRACE(savedBetween ? "saved between" : "straight after the open");
        auto project = OpenedProject();
        const Image opened = ImageOf(*project);
        Task* touched = project->iterations[2]->stories[3]->tasks[4].get();
        Task* untouched = project->iterations[1]->stories[0]->tasks[0].get();
        UndoHistory& history = *project->undoHistory;

        ASSERT_TRUE(history.TakeProjectSnapshot(*project));
        project->name += "!";
        touched->name = "Renamed";
        touched->MarkModified();
        ASSERT_TRUE(history.RecordProjectChange(*project, 0, false, true, UndoChanged, Guid{}));
        if (savedBetween)
            project->MarkAllSynchronized();
        ASSERT_TRUE(Undo(*project));

        EXPECT_EQ(project->iterations[2]->stories[3]->tasks[4].get(), touched);
        EXPECT_EQ(project->iterations[1]->stories[0]->tasks[0].get(), untouched);
        EXPECT_EQ(ModifiedTasks(*project), std::vector<Task*>{touched});
        EXPECT_EQ(touched->syncStatus, SyncModified);
        touched->syncStatus = SyncSynchronized;
        EXPECT_EQ(ImageOf(*project), opened);
    }
}

TEST(UndoState, UndoOfADeletedIterationBringsItBackWithItsIdsDaysAndState) {
    auto project = OpenedProject();
    Iteration& first = *project->iterations[0];
    Image before;
    ASSERT_TRUE(UndoHistory::SaveSnapshot(before, SnapshotKind::Iteration, first));
    const Guid id = first.id;
    UndoHistory& history = *project->undoHistory;

    ASSERT_TRUE(history.TakeProjectSnapshot(*project));
    project->RemoveIteration(&first);
    ASSERT_TRUE(history.RecordProjectChange(*project, 0, false, true, UndoBringsChild, id));
    ASSERT_TRUE(Undo(*project));

    IterationPtr back = project->FindIterationByGuid(id);
    ASSERT_TRUE(back);
    Image after;
    ASSERT_TRUE(UndoHistory::SaveSnapshot(after, SnapshotKind::Iteration, *back));
    EXPECT_EQ(after, before);  // names, ids, days, resources and sync state
    EXPECT_EQ(back->owner, project.get());
    EXPECT_TRUE(project->deletedIteration.empty());
    const auto& added = history.LastApplied().added;
    EXPECT_NE(std::find(added.begin(), added.end(), back.get()), added.end());

    // And redo deletes it again, listed for the server.
    ASSERT_TRUE(Undo(*project, true));
    EXPECT_FALSE(project->FindIterationByGuid(id));
}

bool Names(const std::vector<Guid>& deleted, const Guid& id) {
    return std::find(deleted.begin(), deleted.end(), id) != deleted.end();
}

// Adds a story to the iteration as a step of the iteration, marked new.
Guid AddStoryStep(Project& project, Iteration& iteration, const std::string& name) {
    UndoHistory& history = *project.undoHistory;
    EXPECT_TRUE(history.TakeIterationSnapshot(iteration));
    const StoryPtr story = iteration.AddStory(name);
    story->MarkNew();
    EXPECT_TRUE(history.RecordIterationChange(iteration, 0, false, true, UndoRemovesChild, story->id));
    return story->id;
}

// The copy the state is measured against moves while the marks stay as they
// are (a document goes on from its own upload, found stored later, and
// marks only what it holds otherwise): a step made before names deleted
// what its undo takes back and marks new what its undo brings back, which
// the copy holds and lacks. Its images hold the marks of the copy before,
// where the story was new, or the deletion already named.
TEST(UndoState, AStepMadeBeforeTheCopyMovedSendsWhatItsUndoChanges) {
    for (const bool added : {true, false}) {
        SCOPED_TRACE(added ? "a story added" : "a story deleted");
        auto project = OpenedProject(1);
        Iteration& iteration = *project->iterations[0];
        UndoHistory& history = *project->undoHistory;
        Guid story;
        if (added) {
            story = AddStoryStep(*project, iteration, "NEW-1");
        } else {
            ASSERT_TRUE(history.TakeIterationSnapshot(iteration));
            story = iteration.stories[2]->id;
            iteration.RemoveStory(iteration.stories[2].get());
            iteration.deletedStory.push_back(story);
            iteration.MarkModified();
            ASSERT_TRUE(history.RecordIterationChange(iteration, 0, false, true, UndoBringsChild, story));
        }
        history.MeasureAgainstNewCopy();
        ASSERT_TRUE(Undo(*project));
        if (added) {
            EXPECT_TRUE(Names(iteration.deletedStory, story));
            EXPECT_NE(iteration.syncStatus, SyncSynchronized);
        } else {
            ASSERT_NE(iteration.FindStoryByGuid(story), nullptr);
            EXPECT_EQ(iteration.FindStoryByGuid(story)->syncStatus, SyncNew);
            EXPECT_FALSE(Names(iteration.deletedStory, story));
        }
    }
}

// After a save, an undo names deleted a story that the saved copy holds;
// a second undo, of a step made before the save, and its redo keep that
// name: the redo's image holds the marks the second step was made with,
// before the first story was stored, not those it undid.
TEST(UndoState, ARedoOfAStepMadeBeforeASaveKeepsWhatAnUndoSinceNamedDeleted) {
    auto project = OpenedProject(1);
    Iteration& iteration = *project->iterations[0];
    const Guid first = AddStoryStep(*project, iteration, "NEW-1");
    const Guid second = AddStoryStep(*project, iteration, "NEW-2");
    project->MarkAllSynchronized();
    ASSERT_TRUE(Undo(*project));
    ASSERT_TRUE(Undo(*project));
    EXPECT_TRUE(Names(iteration.deletedStory, first));
    EXPECT_TRUE(Names(iteration.deletedStory, second));
    ASSERT_TRUE(Undo(*project, true));
    ASSERT_NE(iteration.FindStoryByGuid(first), nullptr);
    EXPECT_FALSE(Names(iteration.deletedStory, first));
    EXPECT_TRUE(Names(iteration.deletedStory, second));
    EXPECT_NE(iteration.syncStatus, SyncSynchronized);
}

// An undo keeps a story whose record the step left byte for byte instead of
// reading it anew, but only under the iteration that holds it: stories
// swapped between two iterations unchanged (the same bytes, elsewhere) come
// back as objects of their own, and a renamed one is read anew and listed.
TEST(UndoState, AnUnchangedStoryIsKeptOnlyUnderItsOwnIteration) {
    auto project = OpenedProject();
    const Image opened = ImageOf(*project);
    Iteration& a = *project->iterations[1];
    Iteration& b = *project->iterations[2];
    Story* kept = project->iterations[3]->stories[1].get();
    Story* renamed = project->iterations[0]->stories[4].get();
    UndoHistory& history = *project->undoHistory;

    ASSERT_TRUE(history.TakeProjectSnapshot(*project));
    std::swap(a.stories[0], b.stories[0]);
    a.stories[0]->owner = &a;
    b.stories[0]->owner = &b;
    renamed->name = "Renamed";
    ASSERT_TRUE(history.RecordProjectChange(*project, 0, false, true, UndoChanged, Guid{}));
    const Image stepped = ImageOf(*project);

    for (bool redo : {false, true}) {
        SCOPED_TRACE(redo ? "redo" : "undo");
        std::set<const ModelObject*> present;
        for (auto& iteration : project->iterations) {
            for (auto& story : iteration->stories)
                present.insert(story.get());
        }
        ASSERT_TRUE(Undo(*project, redo));
        ExpectOwnersHold(*project);
        EXPECT_EQ(project->iterations[3]->stories[1].get(), kept);
        EXPECT_EQ(project->iterations[0]->stories[4].get(), renamed);
        const ImageChanges& applied = history.LastApplied();
        EXPECT_TRUE(Listed(applied.changed, renamed));
        EXPECT_FALSE(Listed(applied.changed, kept));
        EXPECT_TRUE(Listed(applied.added, a.stories[0].get()));
        EXPECT_TRUE(Listed(applied.added, b.stories[0].get()));
        // What is listed as new is new: the tree makes nodes for it and
        // drops those of the objects that went.
        for (const ModelObject* object : applied.added)
            EXPECT_FALSE(present.count(object));
        // What went is listed with the kept parent it left, and held until
        // the changes are let go, so that whoever showed it can still find it.
        ASSERT_EQ(applied.removed.size(), 2u);
        for (const ImageChanges::Removal& removal : applied.removed) {
            const auto* story = dynamic_cast<const Story*>(removal.object.get());
            ASSERT_TRUE(story);
            EXPECT_TRUE(present.count(story));
            EXPECT_EQ(story->id, removal.guid);
            EXPECT_EQ(static_cast<ModelObject*>(story->owner), removal.parent);
        }
        // The content, whatever the state against the server.
        project->MarkAllSynchronized();
        EXPECT_EQ(ImageOf(*project), redo ? stepped : opened);
    }
}

// A step's digest holds its image only while it hashes it: every step on
// the stacks keeps its digest, and held images would add up to one image
// per step.
TEST(UndoState, ADigestLetsItsImageGoOnceHashed) {
    auto image = std::make_shared<const std::vector<uint8_t>>(size_t{2} << 20, uint8_t{7});
    std::weak_ptr<const std::vector<uint8_t>> watch = image;
    const ImageDigest digest = ImageDigest::Start(std::move(image));
    EXPECT_EQ(digest.Hex().size(), 32u);
    EXPECT_TRUE(watch.expired());
}

// A copy of a project (the merger's base after every save, a project taken
// in) takes the steps but not the history's image buffers, which after a
// project step hold two images of the whole project.
TEST(UndoState, ACopyTakesTheStepsButNotTheImageBuffers) {
    auto project = OpenedProject();
    UndoHistory& history = *project->undoHistory;
    ASSERT_TRUE(history.TakeProjectSnapshot(*project));
    project->name = "Renamed";
    ASSERT_TRUE(history.RecordProjectChange(*project, 0, false, true, UndoChanged, Guid{}));
    const Project fresh;
    const size_t freshRoom = fresh.undoHistory->snapshot.capacity() + fresh.undoHistory->work.capacity();
    ASSERT_GT(history.snapshot.size() + history.work.size(), 0u);

    Project copy;
    copy.CopyFrom(*project);
    EXPECT_EQ(copy.undoHistory->undoStack.size(), 1u);
    EXPECT_TRUE(copy.undoHistory->snapshot.empty());
    EXPECT_TRUE(copy.undoHistory->work.empty());
    EXPECT_LE(copy.undoHistory->snapshot.capacity() + copy.undoHistory->work.capacity(), freshRoom);
}

// The buffers an open prepares take the first project step's images, and
// without a spare beside them its Undo and Redo come out right both at a
// user's pace (the Undo takes the step's image, its digest done) and
// straight after the step (the digest still running).
TEST(UndoState, TheFirstStepAfterTheOpensBuffersUndoesAndRedoesAtEitherPace) {
    for (bool userPace : {true, false}) {
        SCOPED_TRACE(userPace ? "at a user's pace" : "straight after the step");
        auto project = OpenedProject();
        const std::string opened = project->name;
        UndoHistory& history = *project->undoHistory;
        history.PrepareImageBuffers(*project);
        const uint8_t* prepared = history.snapshot.data();
        ASSERT_NE(prepared, nullptr);
        ASSERT_GE(history.work.capacity(), ImageOf(*project).size());
        const auto digestsDone = [&] {
            if (userPace) {
                for (const auto* stack : {&history.undoStack, &history.redoStack}) {
                    for (const UndoRecord& record : *stack)
                        record.imageMd5.Wait();
                }
            }
        };

        ASSERT_TRUE(history.TakeProjectSnapshot(*project));
        EXPECT_EQ(history.snapshot.data(), prepared);
        project->name += "!";
        ASSERT_TRUE(history.RecordProjectChange(*project, 0, false, true, UndoChanged, Guid{}));
        digestsDone();
        ASSERT_TRUE(Undo(*project));
        EXPECT_EQ(project->name, opened);
        digestsDone();
        ASSERT_TRUE(Undo(*project, true));
        EXPECT_EQ(project->name, opened + "!");
        EXPECT_EQ(history.snapshot.data(), prepared);
    }
}

// An image its digest lets go last, on the digest's thread, comes back as
// room for the next image instead of going back to the system; a buffer
// that had to grow gets room to spare, its pages put in place without
// touching what it holds.
TEST(UndoState, AnImageLetGoByItsDigestServesTheNextImage) {
    ImageBufferPool pool;
    std::vector<uint8_t> bytes(size_t{2} << 20, uint8_t{7});
    const uint8_t* where = bytes.data();
    {
        const ImageDigest digest = ImageDigest::Start(pool.Share(std::move(bytes)));
        digest.Wait();
    }
    EXPECT_GE(pool.SpareCapacity(), size_t{2} << 20);

    std::vector<uint8_t> next;
    pool.Refill(next, size_t{1} << 20);
    EXPECT_EQ(next.data(), where);
    EXPECT_TRUE(next.empty());
    EXPECT_EQ(pool.SpareCapacity(), 0u);

    std::vector<uint8_t> larger(size_t{3} << 20, uint8_t{9});
    pool.Refill(larger, size_t{4} << 20);
    EXPECT_GE(larger.capacity(), (size_t{4} << 20) + (size_t{4} << 20) / 8);

    std::vector<uint8_t> kept(size_t{3} << 20);
    for (size_t i = 0; i < kept.size(); ++i)
        kept[i] = static_cast<uint8_t>(i * 31);
    PreparePagesForWriting(kept.data(), kept.capacity());
    for (size_t i = 0; i < kept.size(); i += 4093)
        ASSERT_EQ(kept[i], static_cast<uint8_t>(i * 31)) << i;
}

// Between steps the history holds its two images and the buffer the next
// image is written into: an image its digest lets go once the history has
// that buffer in hand goes back to the system instead of being kept beside
// it, and so does a spare kept while one was wanted.
TEST(UndoState, ASpareIsKeptOnlyWhileTheHistoryIsShortOfABuffer) {
    ImageBufferPool pool;
    const auto letGo = [&pool] {
        std::vector<uint8_t> bytes(size_t{2} << 20, uint8_t{7});
        ImageDigest::Start(pool.Share(std::move(bytes))).Wait();
    };
    letGo();
    EXPECT_GE(pool.SpareCapacity(), size_t{2} << 20);
    pool.WantSpare(false);
    EXPECT_EQ(pool.SpareCapacity(), 0u);
    letGo();
    EXPECT_EQ(pool.SpareCapacity(), 0u);
    pool.WantSpare(true);
    letGo();
    EXPECT_GE(pool.SpareCapacity(), size_t{2} << 20);
}

// A step keeps the changed bytes, not the image: one name in a project of
// hundreds of kilobytes, and a deleted iteration about its own size.
TEST(UndoState, AStepKeepsBytesInProportionToWhatChanged) {
    auto project = OpenedProject(30);
    const size_t imageBytes = ImageOf(*project).size();
    ASSERT_GT(imageBytes, 256u * 1024);  // long enough for the block alignment
    UndoHistory& history = *project->undoHistory;

    ASSERT_TRUE(history.TakeProjectSnapshot(*project));
    project->iterations[5]->stories[2]->name = "Another name";
    ASSERT_TRUE(history.RecordProjectChange(*project, 0, false, true, UndoChanged, Guid{}));
    EXPECT_LT(history.undoStack.back().patch.StoredBytes(), 1024u);

    Iteration& third = *project->iterations[2];
    Image iterationImage;
    ASSERT_TRUE(UndoHistory::SaveSnapshot(iterationImage, SnapshotKind::Iteration, third));
    const Image whole = ImageOf(*project);
    ASSERT_TRUE(history.TakeProjectSnapshot(*project));
    const Guid id = third.id;
    project->RemoveIteration(&third);
    ASSERT_TRUE(history.RecordProjectChange(*project, 0, false, true, UndoBringsChild, id));
    const PackedPatch& patch = history.undoStack.back().patch;
    EXPECT_LT(patch.StoredBytes(), iterationImage.size() + iterationImage.size() / 4);

    // The packed step is the same patch as the layout holds it.
    const Image layout = patch.Unpack();
    Image rebuilt;
    ASSERT_TRUE(ApplyBinaryPatch(rebuilt, ImageOf(*project), layout));
    EXPECT_EQ(rebuilt, whole);
    PackedPatch repacked;
    ASSERT_TRUE(PackedPatch::Pack(layout, repacked));
    EXPECT_EQ(repacked.Unpack(), layout);
    ASSERT_TRUE(Undo(*project));
    EXPECT_EQ(ImageOf(*project).size(), whole.size());
}

// An undo makes its inverse step from the image it has just read instead
// of writing the object again: that holds only while an image read back
// writes the same bytes, states of every kind and lists of deleted objects
// included, whatever the object held before the read.
TEST(UndoState, AnImageReadBackWritesTheSameBytes) {
    auto project = OpenedProject();
    Iteration& iteration = *project->iterations[1];
    Story& story = *iteration.stories[2];
    Task& task = *story.tasks[3];
    task.MarkModified();
    story.syncStatus = SyncNew;
    story.deletedTask.push_back(NewGuid());
    iteration.deletedStory.push_back(NewGuid());
    project->deletedIteration.push_back(NewGuid());
    const std::vector<std::pair<SnapshotKind, ModelObject*>> objects = {
        {SnapshotKind::Task, &task},
        {SnapshotKind::Story, &story},
        {SnapshotKind::Iteration, &iteration},
        {SnapshotKind::Project, project.get()}};
    for (const auto& [kind, object] : objects) {
        SCOPED_TRACE(static_cast<int>(kind));
        Image image;
        ASSERT_TRUE(UndoHistory::SaveSnapshot(image, kind, *object));
        // What an edit and a save would have changed since.
        task.name += "?";
        task.syncStatus = SyncSynchronized;
        story.tasks.pop_back();
        iteration.syncStatus = SyncModified;
        ASSERT_TRUE(UndoHistory::LoadSnapshot(kind, *object, image));
        Image again;
        ASSERT_TRUE(UndoHistory::SaveSnapshot(again, kind, *object));
        EXPECT_EQ(again, image);
    }
}

}  // namespace
}  // namespace km
