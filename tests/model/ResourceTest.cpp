/*
 * Tests of the per-iteration resource list. The Budget fixture gives an XP project of 10 work days
 * with 4 of them passed, plus two not-tracked days, and each test adds resources to that
 * iteration's ResourceList. The money figures check out as man-days times rate times 8: Ann at
 * rate 40 costs 320 for a whole day and Bob at rate 10 costs 80.
 */
#include <gtest/gtest.h>

#include "model/ModelTestTools.h"

namespace km {
namespace {

using test::Day;
using test::ProjectWithIteration;

struct Budget : ::testing::Test {
    ProjectWithIteration p{ProjectTypeXP, 10, 4};
    ResourceList& list = *p.iteration->resources;

    // These two not-tracked days are why every new resource carries two notTrackedManDays entries.
    void SetUp() override { p.iteration->notTrackedDay = {Day(2026, 2, 26), Day(2026, 2, 27)}; }
};

// A new resource starts at one man-day for each work day and each not-tracked day, owned by the
// list, with an empty rate text.
TEST_F(Budget, NewResourceGetsAWholeManDayPerDay) {
    ResourcePtr ann = list.AddResource("Ann", 1, 40.0f);
    EXPECT_EQ(ann->workDayManDays, std::vector<float>(10, 1.0f));
    EXPECT_EQ(ann->notTrackedManDays, std::vector<float>(2, 1.0f));
    EXPECT_EQ(ann->owner, &list);
    EXPECT_TRUE(ann->encryptedRate.empty());
    EXPECT_EQ(ann->GetTypeName(), u"Coding");
}

// Growing repeats the last value, and an emptied vector grows with 1.0; shrinking just truncates.
TEST_F(Budget, ResizeRepeatsTheLastValue) {
    ResourcePtr ann = list.AddResource("Ann", 1, 40.0f);
    ann->workDayManDays.back() = 0.5f;
    ann->ResizeDays(Resource::kWorkDays, 12);
    EXPECT_FLOAT_EQ(ann->workDayManDays[10], 0.5f);
    EXPECT_FLOAT_EQ(ann->workDayManDays[11], 0.5f);
    ann->notTrackedManDays.clear();
    ann->ResizeDays(Resource::kNotTrackedDays, 12);
    EXPECT_EQ(ann->notTrackedManDays, std::vector<float>(12, 1.0f));
    ann->ResizeDays(Resource::kWorkDays, 3);
    EXPECT_EQ(ann->workDayManDays.size(), 3u);
}

TEST_F(Budget, MoneyOfDaysAndOfTheWholeIteration) {
    ResourcePtr ann = list.AddResource("Ann", 1, 40.0f);
    ResourcePtr bob = list.AddResource("Bob", 0, 10.0f);  // management: not trackable
    ann->workDayManDays[2] = 0.5f;
    // Day 3 costs 0.5*40*8 = 160 for Ann plus 80 for Bob.
    EXPECT_FLOAT_EQ(list.GetDayBudget(3, Resource::kWorkDays), 160.0f + 80.0f);
    // Not-tracked days count even for no work day.
    EXPECT_FLOAT_EQ(list.GetBudget(Resource::kWorkDays, 0), 2 * (320.0f + 80.0f));
    // Three days cost 800 for the not-tracked days, two full days of 400 each, and day 3 at 240.
    EXPECT_FLOAT_EQ(list.GetBudget(Resource::kWorkDays, 3), 800.0f + 2 * 400.0f + 160.0f + 80.0f);
    EXPECT_FLOAT_EQ(list.GetBudget(Resource::kNotTrackedDays, 2), 800.0f);
    // Ann has 9.5 work man-days plus 2 not-tracked; Bob has 10 plus 2.
    EXPECT_FLOAT_EQ(list.GetTotalManDays(), 11.5f + 12.0f);
    EXPECT_DOUBLE_EQ(p.project->GetTotalBudget(), list.GetBudget(Resource::kWorkDays, 10));

    // Type -1 counts only trackable resources, so on day 3 only Ann's 0.5 counts; type 0 counts
    // nothing.
    EXPECT_FLOAT_EQ(list.GetAvailability(-1, 3), 0.5f);
    EXPECT_FLOAT_EQ(list.GetAvailability(0, 3), 0.0f);
    EXPECT_FLOAT_EQ(list.GetAvailability(1, 1), 1.0f);
    bob->type = 9;  // unknown work type: not trackable
    EXPECT_FLOAT_EQ(list.GetAvailability(9, 1), 0.0f);
}

// Uniqueness ignores case, including accented letters. Removing a resource that is already gone
// leaves the list unchanged.
TEST_F(Budget, NamesAreUniqueWithoutRegardToCase) {
    ResourcePtr ann = list.AddResource("Ärger", 1, 40.0f);
    EXPECT_FALSE(list.IsNameUnique(u"äRGER"));
    EXPECT_TRUE(list.IsNameUnique(u"Ärgernis"));
    list.RemoveResource(ann.get());
    EXPECT_TRUE(list.IsNameUnique(u"äRGER"));
    list.RemoveResource(ann.get());  // not there: nothing happens
    EXPECT_TRUE(list.resources.empty());
}

// CopyFrom creates new Resource objects owned by the target list, each with the same rate text and
// man-day count.
TEST_F(Budget, CopyIsDeep) {
    list.AddResource("Ann", 1, 40.0f)->encryptedRate = "ab";
    Iteration other;
    other.resources->CopyFrom(list);
    ASSERT_EQ(other.resources->resources.size(), 1u);
    const Resource& copy = *other.resources->resources[0];
    EXPECT_NE(&copy, list.resources[0].get());
    EXPECT_EQ(copy.owner, other.resources.get());
    EXPECT_EQ(copy.encryptedRate, "ab");
    EXPECT_EQ(copy.workDayManDays.size(), 10u);
}

}  // namespace
}  // namespace km
