// A base made after an earlier one takes over the iterations that have not
// changed and copies the rest; the merges it then serves come out as with a
// base copied whole.

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>

#include "model/merge/MergeTestTools.h"
#include "model/merge/Merger.h"
#include "model/merge/SharedIterations.h"

namespace km {
namespace {

using test::St;
using test::Tk;

std::future<std::string> Digest(const std::string& text) {
    std::promise<std::string> digest;
    digest.set_value(text);
    return digest.get_future();
}

TEST(SharedIterations, OnlyAnIterationAlikeInEveryStateIsShared) {
    // Each edit touches the first iteration only; the second stays shared.
    const std::pair<const char*, std::function<void(Project&)>> edits[] = {
        {"a task's day", [](Project& p) { Tk(p, 0, 1, 0).days[2].done = 7.0f; }},
        {"a story's text", [](Project& p) { St(p, 0, 0).rtf.push_back('x'); }},
        {"a story's description", [](Project& p) { St(p, 0, 1).description += "x"; }},
        {"a task's sync state", [](Project& p) { Tk(p, 0, 0, 1).MarkModified(); }},
        {"a story's new mark", [](Project& p) { St(p, 0, 1).isNew = !St(p, 0, 1).isNew; }},
        {"a deleted task noted", [](Project& p) { St(p, 0, 0).deletedTask.push_back(test::OrderedGuid(9)); }},
        {"a resource's rate", [](Project& p) { p.iterations[0]->resources->resources[0]->rate = 41.0f; }},
    };
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        auto project = test::MakeMergeBase(0);
        const auto previous = Merger::CopyForBase(*project);
        edit(*project);
        const auto next = Merger::CopyForBase(*project, previous.get());
        ASSERT_EQ(2u, next->iterations.size());
        EXPECT_NE(previous->iterations[0], next->iterations[0]);
        EXPECT_EQ(previous->iterations[1], next->iterations[1]);
        // The copy is what a base read from the file would be.
        EXPECT_TRUE(next->iterations[0]->IsSynchronized());
    }
}

TEST(SharedIterations, NothingIsSharedAcrossPlacesOrWithoutAnEarlierBase) {
    auto project = test::MakeMergeBase(0);
    const auto whole = Merger::CopyForBase(*project);
    for (const IterationPtr& iteration : whole->iterations)
        EXPECT_EQ(whole.get(), iteration->owner);
    // The same iterations in the other order are copied, not shared.
    std::swap(project->iterations[0], project->iterations[1]);
    const auto next = Merger::CopyForBase(*project, whole.get());
    EXPECT_NE(whole->iterations[0], next->iterations[1]);
    EXPECT_NE(whole->iterations[1], next->iterations[0]);
    EXPECT_EQ("It1", next->iterations[0]->name);
}

TEST(SharedIterations, ABaseOfSharedIterationsOwnsThemAndMergesAsACopyDoes) {
    auto local = test::MakeMergeBase(0);
    Merger merger;
    ASSERT_TRUE(merger.SetBaseFromCopy(u"p.kstt", Merger::CopyForBase(*local), Digest("one")));
    // A save of an edit: the untouched iteration comes from the first base,
    // which is let go.
    Tk(*local, 1, 0, 0).name = "saved here";
    ASSERT_TRUE(merger.SetBaseFromCopy(u"p.kstt", Merger::CopyForBase(*local, merger.NextBaseSource()),
                                       Digest("two")));
    const Project& base = merger.GetBase();
    for (const IterationPtr& iteration : base.iterations)
        EXPECT_EQ(&base, iteration->owner);
    EXPECT_EQ("saved here", Tk(const_cast<Project&>(base), 1, 0, 0).name);

    // Another instance changes the shared iteration, we the copied one.
    Project other;
    other.CopyFrom(*local);
    Tk(other, 0, 0, 0).name = "theirs";
    Tk(*local, 1, 1, 1).estimation = 42.0f;
    ASSERT_TRUE(merger.TakeOther(other));
    Project merged;
    ASSERT_TRUE(merger.Merge(*local, merged));
    EXPECT_EQ("theirs", Tk(merged, 0, 0, 0).name);
    EXPECT_EQ("saved here", Tk(merged, 1, 0, 0).name);
    EXPECT_EQ(42.0f, Tk(merged, 1, 1, 1).estimation);
}

}  // namespace
}  // namespace km
