/*
 * Checks the work-type list. A fresh list holds three predefined types at ids 0 to 2. A new id
 * fills the lowest unused id, and adding under an id already taken leaves the stored entry in
 * place. Id -1 and its name stand for a pseudo entry covering all types, and name lookups report
 * it before any stored type.
 */
#include <gtest/gtest.h>

#include "model/WorkTypeList.h"

namespace km {
namespace {

TEST(WorkTypeListTest, PredefinedTypesInIdOrder) {
    WorkTypeList list;
    const char* names[] = {"Management", "Coding", "Testing"};
    for (int i = 0; i < 3; ++i) {
        WorkType type;
        ASSERT_TRUE(list.GetByIndex(i, type));
        EXPECT_EQ(type.name, names[i]);
        // Management is the only predefined type with trackable 0; Coding and Testing have 1.
        EXPECT_EQ(type.trackable, i == 0 ? 0 : 1);
    }
    WorkType type;
    EXPECT_FALSE(list.GetByIndex(3, type));
    EXPECT_EQ(list.GetNextId(), 3);
}

TEST(WorkTypeListTest, NextIdFillsTheFirstGap) {
    WorkTypeList list;
    list.Add({"Design", 1}, 5);
    // With ids 0, 1, 2 and 5 taken, 3 is the first gap; once 3 and 4 are filled, the next free id
    // is 6.
    EXPECT_EQ(list.GetNextId(), 3);
    list.Add({"Review", 1}, 3);
    list.Add({"Deploy", 1}, 4);
    EXPECT_EQ(list.GetNextId(), 6);
    list.Add({"Other", 0}, 1);  // taken: the old entry stays
    WorkType coding;
    ASSERT_TRUE(list.GetById(1, coding));
    EXPECT_EQ(coding.name, "Coding");
    // Reset drops the added ids 3, 4 and 5 and leaves only the three predefined types.
    list.Reset();
    EXPECT_EQ(list.GetCount(), 3);
}

TEST(WorkTypeListTest, PseudoTypeForAll) {
    WorkTypeList list;
    WorkType all{"x", 1};
    ASSERT_TRUE(list.GetById(-1, all));
    EXPECT_EQ(all, (WorkType{"----ALL----", 0}));
    WorkType missing{"kept", 1};
    // A failed lookup leaves the output untouched, so the caller's prior value stays.
    EXPECT_FALSE(list.GetById(7, missing));
    EXPECT_EQ(missing.name, "kept");

    int32_t id = 99;
    ASSERT_TRUE(list.FindIdByName("----ALL----", id));
    EXPECT_EQ(id, -1);
    ASSERT_TRUE(list.FindIdByName("Testing", id));
    EXPECT_EQ(id, 2);
    id = 99;
    // Name matching is case-sensitive: "coding" does not find "Coding".
    EXPECT_FALSE(list.FindIdByName("coding", id));
    EXPECT_EQ(id, 99);
    // A stored type named like the pseudo entry can never be found by name.
    list.Add({"----ALL----", 1}, 8);
    ASSERT_TRUE(list.FindIdByName("----ALL----", id));
    EXPECT_EQ(id, -1);
}

}  // namespace
}  // namespace km
