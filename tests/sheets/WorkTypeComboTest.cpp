// The work-type combo helpers of the pages.
#include "sheets/WorkTypeCombo.h"

#include <QComboBox>

#include "model/WorkTypeList.h"

#include <gtest/gtest.h>

namespace km::test {
namespace {

TEST(WorkTypeComboTest, FillsAndReadsAsThePagesNeed) {
    WorkTypeList types;
    types.Add({"Test", 1}, 3);   // a name that is the start of another
    types.Add({"Audit", 0}, 4);  // not trackable
    QComboBox combo;
    FillWorkTypeCombo(types, combo, false, true, 3);
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    EXPECT_EQ(items, (QStringList{"Coding", "Testing", "Test", "----ALL----"}));
    EXPECT_EQ(combo.currentText(), "Test");
    EXPECT_EQ(GetSelectedWorkType(combo, types), 3);

    FillWorkTypeCombo(types, combo, true, false, WorkTypeList::kManagementId);
    EXPECT_EQ(combo.count(), 5);
    EXPECT_EQ(combo.currentText(), "Management");
    FillWorkTypeCombo(types, combo, false, true, WorkTypeList::kAllId);
    EXPECT_EQ(GetSelectedWorkType(combo, types), WorkTypeList::kAllId);
}

}  // namespace
}  // namespace km::test
