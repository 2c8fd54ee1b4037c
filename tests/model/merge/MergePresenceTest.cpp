// Objects added and deleted on one side or both, and the order of the
// merged lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "model/merge/MergeTestTools.h"

namespace km {
namespace {

using test::It;
using test::OrderedGuid;
using test::St;
using test::Tk;
using test::Versions;

std::vector<std::string> IterationNames(const Project& p) {
    std::vector<std::string> names;
    for (const auto& it : p.iterations)
        names.push_back(it->name);
    return names;
}

std::vector<std::string> StoryIds(const Iteration& it) {
    std::vector<std::string> ids;
    for (const auto& s : it.stories)
        ids.push_back(s->shortName);
    return ids;
}

bool HasGuid(const Project& p, const Guid& g) {
    return std::any_of(p.iterations.begin(), p.iterations.end(),
                       [&](const IterationPtr& it) { return it->id == g; });
}

TEST(MergePresence, CommonObjectsInLocalOrderThenAdditionsInGuidOrder) {
    Versions v;
    // Identities chosen so that their order is known.
    for (Project* p : {v.base.get(), v.other.get(), v.local.get()}) {
        It(*p, 0).id = OrderedGuid(0x50);
        It(*p, 1).id = OrderedGuid(0x60);
    }
    std::swap(v.local->iterations[0], v.local->iterations[1]);
    v.other->AddIterationWithGuid(OrderedGuid(0x40))->name = "O-40";
    v.local->AddIterationWithGuid(OrderedGuid(0x30))->name = "L-30";
    v.other->AddIterationWithGuid(OrderedGuid(0x10))->name = "O-10";
    ASSERT_TRUE(v.Merge());
    EXPECT_EQ((std::vector<std::string>{"It1", "It0", "O-10", "L-30", "O-40"}), IterationNames(*v.result));
    for (size_t i = 0; i < v.result->iterations.size(); ++i)
        EXPECT_EQ(static_cast<int32_t>(i), v.result->iterations[i]->no);
}

TEST(MergePresence, AnIterationAddedOnOneSideArrivesAsANewCopyWithItsIdentity) {
    Versions v;
    IterationPtr added = v.other->AddIteration("Sprint 9");
    added->workDay = {test::WorkDate(1), test::WorkDate(2)};
    added->SetTrackDate(test::WorkDate(1));
    StoryPtr story = added->AddStory("N1");
    TaskPtr task = story->AddTask();
    added->MarkSynchronized();
    ASSERT_TRUE(v.Merge());

    ASSERT_EQ(3u, v.result->iterations.size());
    Iteration& copy = It(*v.result, 2);
    EXPECT_EQ("Sprint 9", copy.name);
    EXPECT_EQ(2, copy.no);
    EXPECT_EQ(added->id, copy.id);
    EXPECT_EQ(SyncNew, copy.syncStatus);
    EXPECT_EQ(added->workDay, copy.workDay);
    ASSERT_EQ(1u, copy.stories.size());
    EXPECT_EQ(story->id, copy.stories[0]->id);
    EXPECT_EQ(SyncNew, copy.stories[0]->syncStatus);
    ASSERT_EQ(1u, copy.stories[0]->tasks.size());
    EXPECT_EQ(task->id, copy.stories[0]->tasks[0]->id);
    EXPECT_EQ(SyncNew, copy.stories[0]->tasks[0]->syncStatus);
    EXPECT_EQ(v.result.get(), copy.owner);
}

TEST(MergePresence, DeletionWinsOverAnEditAndIsRecordedOnceInGuidOrder) {
    Versions v;
    const Guid it0 = It(*v.base, 0).id;
    const Guid story = St(*v.base, 1, 0).id;
    const Guid task = Tk(*v.base, 1, 1, 0).id;
    // Iteration 0: deleted locally, edited by the other side.
    It(*v.other, 0).name = "renamed elsewhere";
    v.local->iterations.erase(v.local->iterations.begin());
    // Task 0 of S2 in iteration 1: deleted on both sides.
    St(*v.other, 1, 1).tasks.erase(St(*v.other, 1, 1).tasks.begin());
    St(*v.local, 0, 1).tasks.erase(St(*v.local, 0, 1).tasks.begin());
    // Story S1 of iteration 1: deleted by the other side, edited locally.
    It(*v.other, 1).stories.erase(It(*v.other, 1).stories.begin());
    St(*v.local, 0, 0).name = "edited here";
    ASSERT_TRUE(v.Merge());

    EXPECT_FALSE(HasGuid(*v.result, it0));
    EXPECT_EQ(std::vector<Guid>{it0}, v.result->deletedIteration);
    Iteration& merged = It(*v.result, 0);
    EXPECT_EQ("It1", merged.name);
    EXPECT_EQ(std::vector<std::string>{"S2"}, StoryIds(merged));
    EXPECT_EQ(std::vector<Guid>{story}, merged.deletedStory);
    ASSERT_EQ(1u, merged.stories[0]->tasks.size());
    EXPECT_EQ(std::vector<Guid>{task}, merged.stories[0]->deletedTask);
    EXPECT_EQ(1, merged.stories[0]->tasks[0]->no);

    // Several deletions enter the list in GUID order.
    Versions w;
    for (Project* p : {w.base.get(), w.other.get(), w.local.get()}) {
        It(*p, 0).id = OrderedGuid(0x90);
        It(*p, 1).id = OrderedGuid(0x20);
    }
    w.other->iterations.erase(w.other->iterations.begin());
    w.local->iterations.pop_back();
    ASSERT_TRUE(w.Merge());
    EXPECT_TRUE(w.result->iterations.empty());
    EXPECT_EQ((std::vector<Guid>{OrderedGuid(0x20), OrderedGuid(0x90)}), w.result->deletedIteration);
}

TEST(MergePresence, TheSameObjectAddedOnBothSidesIsAConflict) {
    const Guid g = OrderedGuid(0x77);
    {
        Versions v;
        v.other->AddIterationWithGuid(g);
        v.local->AddIterationWithGuid(g);
        EXPECT_FALSE(v.Merge()) << "iteration";
    }
    {
        Versions v;
        It(*v.other, 1).AddStoryWithGuid(g);
        It(*v.local, 1).AddStoryWithGuid(g);
        EXPECT_FALSE(v.Merge()) << "story";
    }
    {
        Versions v;
        St(*v.other, 1, 1).AddTaskWithGuid(g);
        St(*v.local, 1, 1).AddTaskWithGuid(g);
        EXPECT_FALSE(v.Merge()) << "task";
    }
}

TEST(MergePresence, AddedStoriesWithClashingIdsGetAPrefix) {
    Versions v;
    It(*v.local, 0).AddStoryWithGuid(OrderedGuid(0x01))->shortName = "NEW";
    It(*v.other, 0).AddStoryWithGuid(OrderedGuid(0x02))->shortName = "new";
    It(*v.other, 0).AddStoryWithGuid(OrderedGuid(0x03))->shortName = "s1";  // a merged story's ID
    ASSERT_TRUE(v.Merge());
    EXPECT_EQ((std::vector<std::string>{"S1", "S2", "NEW", "_new", "_s1"}), StoryIds(It(*v.result, 0)));
    EXPECT_GE(It(*v.result, 0).syncStatus, SyncModified);
}

TEST(MergePresence, ATaskAddedOnOneSideKeepsItsIdentity) {
    Versions v;
    for (Project* p : {v.base.get(), v.other.get(), v.local.get()}) {
        St(*p, 1, 0).syncStatus = SyncSynchronized;
        It(*p, 1).syncStatus = SyncSynchronized;
    }
    Story& story = St(*v.local, 1, 0);
    TaskPtr added = story.AddTask();
    added->name = "added here";
    added->syncStatus = SyncModified;  // what a moved-in task may carry
    story.syncStatus = SyncSynchronized;
    ASSERT_TRUE(v.Merge());

    Story& merged = St(*v.result, 1, 0);
    ASSERT_EQ(3u, merged.tasks.size());
    EXPECT_EQ(added->id, merged.tasks[2]->id);
    EXPECT_EQ("added here", merged.tasks[2]->name);
    EXPECT_EQ(SyncModified, merged.tasks[2]->syncStatus);
    EXPECT_EQ(3, merged.tasks[2]->no);
    EXPECT_GE(merged.syncStatus, SyncModified);  // neither side changed the story itself
    EXPECT_EQ(SyncSynchronized, It(*v.result, 1).syncStatus);
}

// An object added on one side reaches the other side with its identity, so
// that the side that added it and keeps changing it finds it again at its
// next merge, after the other side has saved: under a new identity its own
// copy would count as deleted there (deletion wins over edits) and what it
// changed since would be lost.
TEST(MergePresence, TheSideThatAddedAnObjectKeepsChangingItAfterTheOtherSideMergedIt) {
    struct Case {
        const char* what;
        std::function<void(Project&)> add, change;
        std::function<bool(const Project&)> changed;
    };
    const std::vector<Case> cases = {
        {"iteration", [](Project& p) { p.AddIteration("Added by A"); },
         [](Project& p) { p.iterations.back()->name = "Renamed by A"; },
         [](const Project& p) { return p.iterations.back()->name == "Renamed by A"; }},
        {"story", [](Project& p) { It(p, 1).AddStory("A1")->name = "Added by A"; },
         [](Project& p) { It(p, 1).stories.back()->name = "Renamed by A"; },
         [](const Project& p) { return p.iterations.at(1)->stories.back()->name == "Renamed by A"; }},
        {"task of an added story",
         [](Project& p) { It(p, 1).AddStory("A1")->AddTask()->name = "Added by A"; },
         [](Project& p) { It(p, 1).stories.back()->tasks.back()->name = "Renamed by A"; },
         [](const Project& p) {
             return p.iterations.at(1)->stories.back()->tasks.back()->name == "Renamed by A";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A saved its addition; B merges A's file with B's own edits and
        // saves the result.
        Versions first;
        c.add(*first.other);
        It(*first.local, 0).name = "B's edit";
        ASSERT_TRUE(first.Merge());
        const Project& writtenByB = *first.result;

        // A goes on changing its addition, then saves over B's file.
        auto baseOfA = std::make_unique<Project>();
        baseOfA->CopyFrom(*first.other);
        auto localOfA = std::make_unique<Project>();
        localOfA->CopyFrom(*first.other);
        c.change(*localOfA);
        auto result = std::make_unique<Project>();
        ASSERT_TRUE(result->MergeProjects(writtenByB, *localOfA, *baseOfA));
        EXPECT_TRUE(c.changed(*result));
        EXPECT_EQ("B's edit", It(*result, 0).name);
        EXPECT_EQ(std::string(c.what) == "iteration" ? 3u : 2u, result->iterations.size());
        EXPECT_TRUE(result->deletedIteration.empty());
        for (const auto& iteration : result->iterations)
            EXPECT_TRUE(iteration->deletedStory.empty());
    }
}

}  // namespace
}  // namespace km
