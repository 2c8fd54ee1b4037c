/*
 * Checks the three-way merge of a resource and of its float values: a value changed on one side is
 * taken, the same change on both sides is kept, two different changes fail, and a changed type or
 * not-tracked list fails even when only one side made it.
 */
#include <gtest/gtest.h>

#include "model/Resource.h"
#include "model/merge/MergeValues.h"

namespace km {
namespace {

TEST(ResourceMergeTest, OneSidedChangesAreTakenAndTypeChangesFail) {
    Resource base;
    base.name = "Ann";
    base.rate = 40.0f;
    base.type = 1;
    base.workDayManDays = {1, 1, 1};
    Resource other = base;
    Resource local = base;
    other.rate = 45.0f;
    local.workDayManDays[1] = 0.5f;
    Resource result;
    ASSERT_TRUE(local.Merge(base, other, result));
    EXPECT_FLOAT_EQ(result.rate, 45.0f);
    EXPECT_EQ(result.workDayManDays, (std::vector<float>{1, 0.5f, 1}));

    local.rate = 50.0f;  // both changed it
    EXPECT_FALSE(local.Merge(base, other, result));
    local.rate = 40.0f;
    other.type = 2;
    EXPECT_FALSE(local.Merge(base, other, result));
    other.type = 1;
    other.notTrackedManDays = {1.0f};
    EXPECT_FALSE(local.Merge(base, other, result));
}

TEST(ResourceMergeTest, FloatRule) {
    struct Case {
        float base, other, local;
        bool ok;
        float out;
    } cases[] = {
        {1, 2, 2, true, 2},
        {1, 2, 1, true, 2},
        {1, 1, 3, true, 3},
        {1, 2, 3, false, 0},
    };
    for (const Case& c : cases) {
        float out = 0.0f;
        EXPECT_EQ(MergeFloat(c.base, c.other, c.local, out), c.ok);
        if (c.ok) {
            EXPECT_FLOAT_EQ(out, c.out);
        }
    }
    // A local vector of another length fails and leaves out empty rather than still holding its
    // old 9.
    std::vector<float> out{9.0f};
    EXPECT_FALSE(MergeFloatVector({1, 2}, {1, 2}, {1}, out));
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace km
