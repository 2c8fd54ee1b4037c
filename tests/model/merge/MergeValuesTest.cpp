// The three-way rule on single values and on per-day lists.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "model/merge/MergeValues.h"

namespace km {
namespace {

struct RuleCase {
    int base, other, local;
    std::optional<int> expected;  // nullopt: conflict
};

TEST(MergeRule, TakesTheOnlyChangeAndRejectsTwoDifferentOnes) {
    const RuleCase cases[] = {
        {1, 1, 1, 1},             // nobody changed it
        {1, 2, 1, 2},             // only other
        {1, 1, 3, 3},             // only local
        {1, 4, 4, 4},             // both, the same way
        {1, 2, 3, std::nullopt},  // both, differently
    };
    for (const auto& c : cases) {
        // Preset to a value no case expects, so a success that leaves out untouched fails.
        int out = -99;
        // MergeValue takes base, other, local in that order, unlike MergeProjects.
        const bool ok = MergeValue(c.base, c.other, c.local, out);
        EXPECT_EQ(c.expected.has_value(), ok) << c.base << c.other << c.local;
        if (c.expected) {
            EXPECT_EQ(*c.expected, out) << c.base << c.other << c.local;
        }
    }
}

TEST(MergeRule, EqualityIsExact) {
    std::string s;
    // Comparison is case sensitive, so all three strings differ and the merge fails.
    EXPECT_FALSE(MergeString("name", "Name", "NAME", s));  // case counts
    std::u16string w;
    EXPECT_TRUE(MergeWideString(u"a", u"a", u"b", w));
    EXPECT_EQ(u"b", w);

    float f = 7.0f;
    // 0.0f == -0.0f, so other and local count as the same change.
    EXPECT_TRUE(MergeFloat(1.0f, 0.0f, -0.0f, f));  // 0 equals -0: both agree
    EXPECT_EQ(0.0f, f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN compares unequal to itself, so the two NaNs count as different changes.
    EXPECT_FALSE(MergeFloat(1.0f, nan, nan, f));  // NaN agrees with nothing
    // Other equals base, so local's NaN is taken even though it equals nothing.
    EXPECT_TRUE(MergeFloat(1.0f, 1.0f, nan, f));  // only local changed it
    EXPECT_TRUE(std::isnan(f));

    TaskDayRecord r;
    // Only the second member changed, on one side, so local's whole record wins.
    EXPECT_TRUE(MergeDayRecord({1, 0, 5}, {1, 0, 5}, {1, 2, 5}, r));
    EXPECT_EQ((TaskDayRecord{1, 2, 5}), r);
    EXPECT_FALSE(MergeDayRecord({1, 0, 5}, {1, 1, 5}, {1, 2, 5}, r));

    WorkType t;
    // Other changes the number and local changes the name of one pair, which is a conflict.
    EXPECT_FALSE(ChooseMergedValue({"Coding", 1}, {"Coding", 0}, {"Code", 1}, t));  // one pair
    EXPECT_TRUE(ChooseMergedValue({"Coding", 1}, {"Coding", 1}, {"Code", 1}, t));
    EXPECT_EQ((WorkType{"Code", 1}), t);
}

TEST(MergeRule, WholeListsAreOneValue) {
    std::vector<std::string> slots;
    // MergeStringVector treats the list as one value: changes to different slots still conflict.
    EXPECT_FALSE(MergeStringVector({"a", "b"}, {"x", "b"}, {"a", "y"}, slots));
    EXPECT_TRUE(MergeStringVector({"a", "b"}, {"x", "b"}, {"a", "b"}, slots));
    EXPECT_EQ((std::vector<std::string>{"x", "b"}), slots);

    std::vector<uint8_t> rtf{9};
    EXPECT_FALSE(MergeByteVector({1, 2}, {1, 3}, {1, 2, 4}, rtf));
    EXPECT_TRUE(MergeByteVector({1, 2}, {1, 2}, {1, 2, 4}, rtf));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 4}), rtf);

    // Position by position, but only over lists of one length.
    std::vector<std::string> users{"stale"};
    // MergeStringList merges per position: slot 0 takes other's "x" and slot 1 local's "y".
    EXPECT_TRUE(MergeStringList({"a", "b"}, {"x", "b"}, {"a", "y"}, users));
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), users);
    // Lengths differ, so the positional merge fails.
    EXPECT_FALSE(MergeStringList({"a"}, {"a"}, {"a", "new"}, users));

    std::vector<float> manDays;
    // Day 0 takes other's 0.5 and day 1 local's 0.
    EXPECT_TRUE(MergeFloatVector({1, 1}, {0.5f, 1}, {1, 0}, manDays));
    EXPECT_EQ((std::vector<float>{0.5f, 0}), manDays);
    EXPECT_FALSE(MergeFloatVector({1, 1}, {1, 1}, {1, 1, 1}, manDays));
}

TEST(MergeRule, CalendarListsMustNotChangeAtAll) {
    std::vector<int64_t> out{5};
    // MergeIntVector succeeds only when all three lists are equal.
    EXPECT_TRUE(MergeIntVector<int64_t>({1, 2}, {1, 2}, {1, 2}, out));
    EXPECT_EQ((std::vector<int64_t>{1, 2}), out);
    EXPECT_FALSE(MergeIntVector<int64_t>({1, 2}, {1, 2, 3}, {1, 2}, out));  // other only
    EXPECT_FALSE(MergeIntVector<int64_t>({1, 2}, {1, 2}, {1, 3}, out));     // local only
    EXPECT_FALSE(MergeIntVector<int64_t>({1, 2}, {1, 3}, {1, 3}, out));     // both alike
}

struct TailCaseRow {
    const char* what;
    std::vector<int32_t> base, other, local;
    std::optional<std::vector<int32_t>> expected;
};

// Lists of one length merge day by day. A side may add at most one entry at the end. If both add
// one and one side's new entry repeats its previous day, the other side's entry is taken. Two real
// new entries, a shrink, or a growth by two all conflict. With an empty base, {3} and {4} give
// {4}.
TEST(MergeVector, TailRule) {
    const TailCaseRow rows[] = {
        {"same length, rule per day", {1, 2, 3}, {1, 7, 3}, {1, 2, 8}, {{1, 7, 8}}},
        {"untouched", {1, 2}, {1, 2}, {1, 2}, {{1, 2}}},
        {"local grew", {1, 2}, {1, 2}, {1, 2, 6}, {{1, 2, 6}}},
        {"other grew", {1, 2}, {1, 5, 9}, {1, 2}, {{1, 5, 9}}},
        {"both grew alike", {1, 2}, {1, 2, 4}, {1, 2, 4}, {{1, 2, 4}}},
        {"both grew, other repeats its day before", {1, 2}, {1, 2, 2}, {1, 2, 6}, {{1, 2, 6}}},
        {"both grew, local repeats its day before", {1, 2}, {1, 2, 5}, {1, 2, 2}, {{1, 2, 5}}},
        {"both grew, both entered", {1, 2}, {1, 2, 5}, {1, 2, 6}, std::nullopt},
        {"empty base, both grew", {}, {3}, {4}, {{4}}},
        {"other grew by two", {1}, {1, 2, 3}, {1}, std::nullopt},
        {"local shrank", {1, 2}, {1, 2}, {1}, std::nullopt},
        {"other grew, local shrank", {1, 2}, {1, 2, 3}, {1}, std::nullopt},
        {"common day conflicts before the tail", {1, 2}, {5, 2, 3}, {6, 2}, std::nullopt},
    };
    for (const auto& row : rows) {
        // Four 99s, so a result that only overwrote part of out would not match.
        std::vector<int32_t> out{99, 99, 99, 99};
        const bool ok = MergeVector(row.base, row.other, row.local, out);
        ASSERT_EQ(row.expected.has_value(), ok) << row.what;
        if (row.expected) {
            EXPECT_EQ(*row.expected, out) << row.what;
        }
    }
}

}  // namespace
}  // namespace km
