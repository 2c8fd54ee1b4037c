// A merge against every base the other version may have been built on: the
// revision known for certain, or an upload whose outcome is unknown.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/Dates.h"
#include "model/Story.h"
#include "model/merge/MergeTestTools.h"
#include "model/merge/PossibleBases.h"

namespace km {
namespace {

std::unique_ptr<Project> CopyOf(const Project& project) {
    auto copy = std::make_unique<Project>();
    copy->CopyFrom(project);
    return copy;
}

bool HasStory(const Project& p, const Guid& id) {
    for (const auto& it : p.iterations)
        if (it->FindStoryByGuid(id))
            return true;
    return false;
}

struct Case {
    const char* label;
    // The upload, made from the base; then the user's edits since, made
    // from the upload; then the colleague's revision, built on the upload
    // or on the base.
    std::function<void(Project&)> upload;
    std::function<void(Project&, const Project& base)> since;
    bool builtOnUpload;
    std::function<void(Project&)> colleague;
    bool merged;
    std::function<void(const Project& result, const Project& base)> expect;
};

const auto nothing = [](Project&) {};
const auto nothingSince = [](Project&, const Project&) {};

TEST(PossibleBases, AgreeingMergesGoOnKeptObjectsStayAndValuesThatDifferFail) {
    const Case cases[] = {
        {"TheMergesAgree", [](Project& p) { test::It(p, 0).name = "Sprint"; },
         [](Project& p, const Project&) { p.AddIteration("L"); }, true,
         [](Project& p) { p.AddIteration("O"); }, true,
         [](const Project& r, const Project&) {
             EXPECT_EQ(r.iterations.size(), 4u);
             EXPECT_EQ(r.iterations.at(0)->name, "Sprint");
         }},
        // A deletion the user took back: gone against the base, kept
        // against the upload. It stays.
        {"ADeletionTakenBackStays", [](Project& p) { test::It(p, 0).RemoveStory(&test::St(p, 0, 1)); },
         [](Project& p, const Project& base) {
             const Story& deleted = *base.iterations.at(0)->stories.at(1);
             test::It(p, 0).InsertStoryCopy(deleted, 1, false)->TakeIdentityOf(deleted);
         },
         true, [](Project& p) { p.AddIteration("O"); }, true,
         [](const Project& r, const Project& base) {
             EXPECT_TRUE(HasStory(r, base.iterations.at(0)->stories.at(1)->id));
             EXPECT_EQ(r.iterations.size(), 3u);
         }},
        // A rename taken back: the colleague's name against the base, the
        // user's against the upload.
        {"ARenameTakenBackFails", [](Project& p) { test::It(p, 0).name = "Sprint"; },
         [](Project& p, const Project&) { test::It(p, 0).name = "It0"; }, true, nothing, false, nullptr},
        // The same colleague's rename, on the base: still the same two
        // answers.
        {"TheSameRenameOnTheBaseFails", [](Project& p) { p.name = "Renamed"; },
         [](Project& p, const Project&) { p.name = "Base"; }, false, [](Project& p) { p.name = "Renamed"; },
         false, nullptr},
        // A story the upload moved stands in one iteration against the base
        // and in the other against the upload.
        {"AMoveTheMergesPlaceApartFails",
         [](Project& p) {
             const StoryPtr story = test::It(p, 0).stories.at(0);
             test::It(p, 1).InsertStoryCopy(*story, 2, true)->TakeIdentityOf(*story);
             test::It(p, 0).RemoveStory(story.get());
         },
         nothingSince, false, nothing, false, nullptr},
        // An iteration's start date is no value anyone sets: the server form
        // dates an iteration without days the day it is written. The upload
        // and the colleague's copy were written on later days than the
        // revision the user read, whose date the window keeps. No merge
        // fails on it, and the server copy's date holds.
        {"AStartDateNobodySetDoesNotCount", [](Project& p) { test::It(p, 1).startDate += kSecondsPerDay; },
         [](Project& p, const Project& base) {
             test::It(p, 1).startDate = base.iterations.at(1)->startDate;
             p.AddIteration("L");
         },
         false,
         [](Project& p) {
             test::It(p, 1).startDate += kSecondsPerDay;
             p.AddIteration("O");
         },
         true,
         [](const Project& r, const Project& base) {
             EXPECT_EQ(r.iterations.size(), 4u);
             EXPECT_EQ(r.iterations.at(1)->startDate, base.iterations.at(1)->startDate + kSecondsPerDay);
         }},
        // Nor is the name the server lists the document under: renamed
        // there, the upload carries the new name, the colleague's copy of
        // the revision read before it the old. The window's name holds.
        {"AServerNameNobodyEditedDoesNotCount", [](Project& p) { p.serverDocumentName = "Apollo 2"; },
         nothingSince, false, [](Project& p) { p.AddIteration("O"); }, true,
         [](const Project& r, const Project&) {
             EXPECT_EQ(r.iterations.size(), 3u);
             EXPECT_EQ(r.serverDocumentName, "Apollo 2");
         }},
        {"ThreeStartDatesDoNotCount", [](Project& p) { test::It(p, 1).startDate += kSecondsPerDay; },
         [](Project& p, const Project& base) { test::It(p, 1).startDate = base.iterations.at(1)->startDate; },
         true, [](Project& p) { test::It(p, 1).startDate += kSecondsPerDay; }, true,
         [](const Project& r, const Project& base) {
             EXPECT_EQ(r.iterations.at(1)->startDate, base.iterations.at(1)->startDate + 2 * kSecondsPerDay);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::Versions v;
        std::unique_ptr<Project> upload = CopyOf(*v.base);
        c.upload(*upload);
        upload->MarkAllSynchronized();
        v.local = CopyOf(*upload);
        c.since(*v.local, *v.base);
        v.other = CopyOf(c.builtOnUpload ? *upload : *v.base);
        c.colleague(*v.other);
        const PossibleBases possible{
            .ownBase = true, .count = 1, .read = [&](size_t) { return CopyOf(*upload); }};
        Project result;
        ASSERT_EQ(MergeAgainstPossibleBases(*v.other, *v.local, *v.base, possible, result), c.merged);
        if (c.expect)
            c.expect(result, *v.base);
    }
}

// The document goes on from its own upload after an Undo made while the
// upload's fate was unknown: the Undo gave back the stored marks of the
// revision before, so only a comparison with the upload shows what an
// upload of changed objects must send.
TEST(PossibleBases, WhatTheDocumentHoldsOtherwiseThanItsOwnUploadIsMarkedChanged) {
    test::Versions v;
    v.base->MarkAllSynchronized();
    std::unique_ptr<Project> upload = CopyOf(*v.base);
    Story& story = test::St(*upload, 0, 0);
    const Guid deletedTask = story.tasks.at(0)->id;
    story.RemoveTask(story.tasks.at(0).get());
    test::Tk(*upload, 0, 1, 0).estimation += 2.0f;
    const Guid storyUntouched = test::St(*upload, 1, 0).id;
    const IterationPtr added = upload->AddIteration("Added by the upload");
    // The Undos brought the task and the estimate back, stored as before;
    // the iteration the upload added is gone since.
    std::unique_ptr<Project> document = CopyOf(*v.base);
    document->MarkAllSynchronized();

    MarkChangedAgainst(*document, *upload);
    const Story& broughtBack = test::St(*document, 0, 0);
    EXPECT_EQ(broughtBack.FindTaskByGuid(deletedTask)->syncStatus, SyncNew);
    EXPECT_EQ(test::Tk(*document, 0, 1, 0).syncStatus, SyncModified);
    EXPECT_EQ(test::It(*document, 1).FindStoryByGuid(storyUntouched)->syncStatus, SyncSynchronized);
    EXPECT_EQ(document->deletedIteration, std::vector<Guid>{added->id});
}

}  // namespace
}  // namespace km
