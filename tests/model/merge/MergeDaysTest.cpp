// Day records of tasks and per-day counts of iterations: the rule per common
// day and the tail rule for a track date moved on by one work day.

#include <gtest/gtest.h>

#include <optional>

#include "model/merge/MergeTestTools.h"

namespace km {
namespace {

using test::It;
using test::Tk;
using test::Versions;
using Records = std::vector<TaskDayRecord>;

// One merge case: the project type, the task's day records in the base and on each side, and the
// records the merge should start with, or nullopt when the merge must fail.
struct RecordRow {
    const char* what;
    int32_t type;  // 0 XP, 1 SCRUM
    Records base, other, local;
    std::optional<Records> expected;
};

// The same two common days in each type's form: XP rows move the first value of a record, SCRUM
// rows the second, and the third falls from 9 to 8 in both.
const Records kXp{{1, 0, 9}, {2, 0, 8}};
const Records kScrum{{0, 1, 9}, {0, 1, 8}};

// Takes the list by value, so kXp and kScrum stay as they are when a row appends a day to them.
Records With(Records list, TaskDayRecord added) {
    list.push_back(added);
    return list;
}

TEST(MergeDays, DayRecordsOfATask) {
    const RecordRow rows[] = {
        {"XP untouched", 0, kXp, kXp, kXp, kXp},
        {"XP other changed day 1, local day 2",
         0,
         kXp,
         {{1.5f, 0, 9}, {2, 0, 8}},
         {{1, 0, 9}, {3, 0, 8}},
         Records{{1.5f, 0, 9}, {3, 0, 8}}},
        {"XP both changed day 2 differently",
         0,
         kXp,
         {{1, 0, 9}, {3, 0, 8}},
         {{1, 0, 9}, {4, 0, 8}},
         std::nullopt},
        {"XP local grew", 0, kXp, kXp, With(kXp, {4, 0, 6}), With(kXp, {4, 0, 6})},
        {"XP other grew", 0, kXp, With(kXp, {5, 0, 5}), kXp, With(kXp, {5, 0, 5})},
        {"XP both grew alike", 0, kXp, With(kXp, {5, 0, 5}), With(kXp, {5, 0, 5}), With(kXp, {5, 0, 5})},
        {"XP both grew, other's day untouched", 0, kXp, With(kXp, {2, 0, 8}), With(kXp, {6, 0, 4}),
         With(kXp, {6, 0, 4})},
        {"XP both grew, local day untouched", 0, kXp, With(kXp, {6, 0, 4}), With(kXp, {2, 0, 8}),
         With(kXp, {6, 0, 4})},
        {"XP both grew, both entered work", 0, kXp, With(kXp, {5, 0, 5}), With(kXp, {6, 0, 4}), std::nullopt},
        {"XP work done that day is never untouched", 0, kXp, With(kXp, {2, 3, 8}), With(kXp, {6, 0, 4}),
         std::nullopt},
        {"XP first day, other untouched", 0, {}, {{0, 0, 10}}, {{3, 0, 7}}, Records{{3, 0, 7}}},
        {"XP first day, local untouched", 0, {}, {{3, 0, 7}}, {{0, 0, 10}}, Records{{3, 0, 7}}},
        {"SCRUM both grew, other's day untouched", 1, kScrum, With(kScrum, {0, 0, 8}),
         With(kScrum, {0, 2, 6}), With(kScrum, {0, 2, 6})},
        {"SCRUM both grew, local day untouched", 1, kScrum, With(kScrum, {0, 3, 5}), With(kScrum, {0, 0, 8}),
         With(kScrum, {0, 3, 5})},
        {"SCRUM to-do changed without work is not untouched", 1, kScrum, With(kScrum, {0, 0, 7}),
         With(kScrum, {0, 2, 6}), std::nullopt},
        {"SCRUM first day untouched at the estimation", 1, {}, {{0, 0, 10}}, {{0, 4, 6}}, Records{{0, 4, 6}}},
        {"SCRUM first day below the estimation is an entry", 1, {}, {{0, 0, 9}}, {{0, 4, 6}}, std::nullopt},
        {"SCRUM other grew", 1, kScrum, With(kScrum, {0, 3, 5}), kScrum, With(kScrum, {0, 3, 5})},
        {"other grew by two days", 0, kXp, With(With(kXp, {2, 0, 8}), {2, 0, 8}), kXp, std::nullopt},
        {"local shrank", 1, kScrum, kScrum, Records{kScrum[0]}, std::nullopt},
        {"both shrank alike", 1, kScrum, Records{kScrum[0]}, Records{kScrum[0]}, std::nullopt},
    };
    for (const auto& row : rows) {
        Versions v(row.type);
        // Every version's task gets an estimation of 10, which the first-day rows rely on: a first
        // day of {0, 0, 10} sits at the estimation and counts as untouched, while {0, 0, 9} is an
        // entry and conflicts.
        for (Project* p : {v.base.get(), v.other.get(), v.local.get()})
            Tk(*p).estimation = 10.0f;
        Tk(*v.base).days = row.base;
        Tk(*v.other).days = row.other;
        Tk(*v.local).days = row.local;
        // Merge returns false on a conflict; a row without an expected list must fail and every
        // other row must succeed.
        const bool ok = v.Merge();
        ASSERT_EQ(row.expected.has_value(), ok) << row.what;
        if (ok) {
            // The merged project is conformed to its calendar afterwards, so
            // the rows whose lists are shorter than the passed days grow.
            const Records& merged = Tk(*v.result).days;
            // Only the expected prefix is compared: kXp holds two records while the iteration has
            // three passed days, so "XP untouched" checks just the first two of the merged
            // records.
            ASSERT_GE(merged.size(), row.expected->size()) << row.what;
            EXPECT_EQ(*row.expected, Records(merged.begin(), merged.begin() + row.expected->size()))
                << row.what;
        }
    }
}

TEST(MergeDays, LocalTrackDateMovedOnByOneWorkDay) {
    for (int32_t type : {0, 1}) {
        Versions v(type);
        Iteration& mine = It(*v.local, 0);
        mine.SetTrackDate(test::WorkDate(4));
        // Moving the track date from the third to the fourth work day gives local one passed day
        // more than base and other: the single-day tail the merge takes from local.
        ASSERT_EQ(4, mine.passedDays->GetCount());
        // The fourth count is local's alone; the first three, which neither side touched, must
        // come through as they were.
        mine.passedDays->openedBugs[3] = 7;
        Tk(*v.local, 0, 1, 1).days[3] = {9, 2, 1};
        // Other's edit is on a common day, so it must merge alongside local's tail rather than
        // conflict with it.
        Tk(*v.other, 0, 0, 0).days[0] = {1.5f, 1.5f, 8.5f};  // an edit of a common day
        ASSERT_TRUE(v.Merge()) << type;

        Iteration& merged = It(*v.result, 0);
        EXPECT_EQ(test::WorkDate(4), merged.trackDate);
        EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 7}), merged.passedDays->openedBugs);
        EXPECT_EQ(mine.passedDays->closedBugs, merged.passedDays->closedBugs);
        // For each task of both stories, local's last record, the one on the new day, must become
        // the merged fourth day.
        for (size_t s = 0; s < 2; ++s) {
            for (size_t t = 0; t < 2; ++t)
                EXPECT_EQ(Tk(*v.local, 0, s, t).days.back(), Tk(*v.result, 0, s, t).days.at(3));
        }
        EXPECT_EQ((TaskDayRecord{9, 2, 1}), Tk(*v.result, 0, 1, 1).days[3]);
        EXPECT_EQ((TaskDayRecord{1.5f, 1.5f, 8.5f}), Tk(*v.result, 0, 0, 0).days[0]);
    }
}

TEST(MergeDays, ATaskAddedWhereTheOtherSideMovedTheTrackDateGetsEveryPassedDay) {
    for (int32_t type : {0, 1}) {
        Versions v(type);
        It(*v.other, 0).SetTrackDate(test::WorkDate(4));
        TaskPtr added = It(*v.local, 0).stories[0]->AddTask();
        // The new task has only the three days local shares with base; after the merge it must
        // have all four of other's passed days.
        ASSERT_EQ(3u, added->days.size());
        ASSERT_TRUE(v.Merge()) << type;

        Iteration& merged = It(*v.result, 0);
        EXPECT_EQ(test::WorkDate(4), merged.trackDate);
        for (const auto& story : merged.stories)
            for (const auto& task : story->tasks)
                EXPECT_EQ(4u, task->days.size()) << type;
    }
}

// A move of two work days, from the third to the fifth, is refused whether one side makes it or
// both make it alike.
TEST(MergeDays, TrackDateMovedByTwoWorkDaysIsAConflict) {
    Versions v;
    It(*v.local, 0).SetTrackDate(test::WorkDate(5));
    EXPECT_FALSE(v.Merge());

    Versions both;
    It(*both.local, 0).SetTrackDate(test::WorkDate(5));
    It(*both.other, 0).SetTrackDate(test::WorkDate(5));
    EXPECT_FALSE(both.Merge());
}

TEST(MergeDays, BothMovedToTheSameDayAndOnlyLocalReported) {
    for (int32_t type : {0, 1}) {
        Versions v(type);
        It(*v.local, 0).SetTrackDate(test::WorkDate(4));
        It(*v.other, 0).SetTrackDate(test::WorkDate(4));
        // Only local enters work on the new day; other's fourth day stays as its track-date move
        // filled it, so local's entry and closed-bug count win without a conflict.
        TaskDayRecord& entered = Tk(*v.local).days[3];
        entered = type == 0 ? TaskDayRecord{6, 0, 4} : TaskDayRecord{0, 3, 4};
        It(*v.local, 0).passedDays->closedBugs[3] = 4;
        ASSERT_TRUE(v.Merge()) << type;
        EXPECT_EQ(entered, Tk(*v.result).days[3]);
        EXPECT_EQ(4, It(*v.result, 0).passedDays->closedBugs[3]);
        // A task local did not enter keeps other's record for the new day.
        EXPECT_EQ(Tk(*v.other, 0, 0, 1).days[3], Tk(*v.result, 0, 0, 1).days[3]);
    }
}

}  // namespace
}  // namespace km
