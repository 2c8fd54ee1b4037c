// The resources-and-budget grid: layout over not-tracked days and work
// days, validation with the failing row and cell, saving, and rebuilding.
#include "grid/ReportFixtures.h"
#include "grid/ResourceGrid.h"
#include "grid/control/CGridCellBase.h"
#include "grid/control/CGridCellCombo.h"

#include <gtest/gtest.h>

namespace km {
namespace {

using test::BackColour;
using test::RowTexts;
using test::TextColour;
using test::Texts;

// Two not-tracked days before five work days; Ann codes, Bob tests.
struct ResourceFixture {
    test::ProjectWithIteration p{ProjectTypeScrum, 5, 2};
    ResourcePtr ann, bob;
    std::unique_ptr<ResourceGrid> grid;

    ResourceFixture() {
        // The two not-tracked days become the two budget columns, 3 and 4, ahead of the five
        // work-day columns 5 to 9, after the name, type and rate columns.
        p.iteration->notTrackedDay = {test::Day(2026, 2, 26), test::Day(2026, 2, 27)};
        // Type 1 is shown as "Coding" and type 2 as "Testing", matching the combo options at
        // indexes 1 and 2.
        ann = p.iteration->resources->AddResource("Ann", 1, 10.0f);
        bob = p.iteration->resources->AddResource("Bob", 2, 20.0f);
        // Bob's man days are left unset, and the grid shows 1 for each of his days; Ann's zeros
        // are shown as "-".
        ann->notTrackedManDays = {0.5f, 0.0f};
        ann->workDayManDays = {1.0f, 1.0f, 0.5f, 0.25f, 0.0f};
        Rebuild();
    }
    // A new grid is built over the same resources, and its layout comes before LoadValues. Tests
    // that change the model call this so that the grid picks up the new values.
    void Rebuild() {
        grid = std::make_unique<ResourceGrid>(p.iteration->resources.get(), nullptr, test::MakeMeasurer());
        grid->Rebuild();
        grid->LoadValues();
    }
    // Returns "ok" or the whole error message. Every failure is expected to report control 1023
    // and to leave edit false.
    std::u16string Validate() {
        std::u16string message;
        unsigned control = 0;
        bool edit = true;
        if (grid->Validate(message, control, edit))
            return u"ok";
        EXPECT_EQ(control, 1023u);
        EXPECT_FALSE(edit);
        return message;
    }
};

TEST(ResourceGrid, BudgetDaysThenWorkDaysAndOneRowPerResource) {
    ResourceFixture f;
    ResourceGrid& g = *f.grid;
    EXPECT_EQ(g.GetColumnCount(), 10);
    // Four fixed header rows, then one row per resource.
    EXPECT_EQ(g.GetRowCount(), 6);
    EXPECT_EQ(g.GetFixedRowCount(), 4);
    EXPECT_EQ(g.GetFixedColumnCount(), 1);
    EXPECT_EQ(RowTexts(g, 0, 2),
              (Texts{u"Date:", u"Feb 26", u"Feb 27", u"Mar 02", u"Mar 03", u"Mar 04", u"Mar 05", u"Mar 06"}));
    // Work days are numbered across the not-tracked days too, so Mar 02 is day 3. The error
    // messages below use the same number.
    EXPECT_EQ(RowTexts(g, 1, 2), (Texts{u"Work day:", u"1", u"2", u"3", u"4", u"5", u"6", u"7"}));
    EXPECT_EQ(RowTexts(g, 3, 0).front(), u"Resource Name");
    EXPECT_EQ(g.GetItemText(3, 1), u"Resource Type");
    EXPECT_EQ(g.GetItemText(3, 2), u"Hourly Rate\\Daily Budget:");
    EXPECT_EQ(g.GetItemFont(3, 0).lfWeight, 700);
    EXPECT_EQ(RowTexts(g, 4, 0),
              (Texts{u"Ann", u"Coding", u"10", u"0.5", u"-", u"1", u"1", u"0.5", u"0.25", u"-"}));
    // Bob's unset day of 1 at rate 20 adds 20 * 8 * 1 = 160 to Ann's 40, giving the 200 of the
    // first budget column.
    EXPECT_EQ(RowTexts(g, 5, 0),
              (Texts{u"Bob", u"Testing", u"20", u"1", u"1", u"1", u"1", u"1", u"1", u"1"}));
    // Ann costs 10 * 8 * 0.5 on the first budget day.
    EXPECT_EQ(g.GetItemText(3, 3), u"200");

    // The rate cell is red and bold on lavender. It is the only cell here with its own font weight
    // check.
    EXPECT_EQ(TextColour(g, 4, 2), RGB(255, 0, 0));
    EXPECT_EQ(BackColour(g, 4, 2), RGB(204, 204, 255));
    EXPECT_EQ(g.GetItemFont(4, 2).lfWeight, 700);
    EXPECT_EQ(BackColour(g, 4, 1), RGB(255, 255, 224));
    // Not-tracked columns and work-day columns get different backgrounds.
    EXPECT_EQ(BackColour(g, 4, 4), RGB(220, 220, 235));
    EXPECT_EQ(BackColour(g, 4, 5), RGB(240, 240, 255));
    EXPECT_EQ(TextColour(g, 4, 5), RGB(0, 0, 64));
    // Figures are right aligned; the type combo is not.
    EXPECT_TRUE(g.GetCell(4, 5)->IsRightAligned());
    EXPECT_FALSE(g.GetCell(4, 1)->IsRightAligned());
    auto* type = dynamic_cast<CGridCellCombo*>(g.GetCell(4, 1));
    ASSERT_NE(type, nullptr);
    // Options are listed in type-index order, so choosing "Management" saves type 0.
    EXPECT_EQ(type->GetOptions(), (Texts{u"Management", u"Coding", u"Testing"}));
    EXPECT_EQ(type->GetStyle(), CBS_DROPDOWNLIST | CBS_SORT);

    // Only the name column is read-only.
    EXPECT_TRUE(test::IsReadOnly(g, 4, 0));
    for (int col = 1; col < 10; ++col)
        EXPECT_FALSE(test::IsReadOnly(g, 4, col)) << col;
    // A freshly loaded grid counts as unmodified and passes validation.
    EXPECT_FALSE(g.IsModified());
    EXPECT_EQ(f.Validate(), u"ok");
}

// The value in saved is checked only when expected is "ok".
struct CellCase {
    const char* text;
    const char16_t* expected;  // "ok" or the whole message
    float saved;
};

class ManDaysText : public ::testing::TestWithParam<CellCase> {};

// Edits Ann's first work-day cell, at column 5, which the messages call day 3.
TEST_P(ManDaysText, FirstWorkDayIsDayThree) {
    ResourceFixture f;
    const CellCase& c = GetParam();
    f.grid->SetItemText(4, 5, Utf8ToWide(c.text));
    EXPECT_TRUE(f.grid->IsModified());
    EXPECT_EQ(f.Validate(), c.expected);
    if (std::u16string(c.expected) == u"ok") {
        // Saving writes column 5 into workDayManDays[0].
        f.grid->SaveValues();
        EXPECT_EQ(f.ann->workDayManDays[0], c.saved);
    } else {
        // The Failed fields are static members of ResourceGrid, holding the resource index, grid
        // row and column of the last failure.
        EXPECT_EQ(ResourceGrid::FailedRowIndex, 0);
        EXPECT_EQ(ResourceGrid::FailedCellRow, 4);
        EXPECT_EQ(ResourceGrid::FailedCellColumn, 5);
    }
}

// Empty text and "-" save 0, surrounding spaces are trimmed, a comma works as the decimal
// separator, and 100 is the largest value allowed. A negative value is a format error, not a range
// error.
INSTANTIATE_TEST_SUITE_P(
    Texts, ManDaysText,
    ::testing::Values(
        CellCase{"", u"ok", 0.0f}, CellCase{"-", u"ok", 0.0f}, CellCase{" 2 ", u"ok", 2.0f},
        CellCase{"1,5", u"ok", 1.5f}, CellCase{"100", u"ok", 100.0f},
        CellCase{"100.5", u"Resource: 'Ann'\nError: Man Days value for day 3 is greater than 100", 0},
        CellCase{"-5", u"Resource: 'Ann'\nError: Man Days value '-5' for day 3 has a wrong format", 0},
        CellCase{"1.2.3", u"Resource: 'Ann'\nError: Man Days value '1.2.3' for day 3 has a wrong format", 0},
        CellCase{"1,2.3", u"Resource: 'Ann'\nError: Man Days value '1,2.3' for day 3 has a wrong format", 0},
        CellCase{"abc", u"Resource: 'Ann'\nError: Man Days value 'abc' for day 3 has a wrong format", 0}));

class RateText : public ::testing::TestWithParam<CellCase> {};

// Bob's rate is in row 5, column 2, so failures name resource index 1.
TEST_P(RateText, OfTheSecondResource) {
    ResourceFixture f;
    const CellCase& c = GetParam();
    f.grid->SetItemText(5, 2, Utf8ToWide(c.text));
    EXPECT_EQ(f.Validate(), c.expected);
    if (std::u16string(c.expected) == u"ok") {
        f.grid->SaveValues();
        EXPECT_EQ(f.bob->rate, c.saved);
    } else {
        EXPECT_EQ(ResourceGrid::FailedRowIndex, 1);
        EXPECT_EQ(ResourceGrid::FailedCellRow, 5);
        EXPECT_EQ(ResourceGrid::FailedCellColumn, 2);
    }
}

// 100000 is allowed and anything above it is not. A leading "$" and spaces are accepted. Rate
// messages do not quote the typed text.
INSTANTIATE_TEST_SUITE_P(
    Texts, RateText,
    ::testing::Values(CellCase{"100000", u"ok", 100000.0f}, CellCase{"-", u"ok", 0.0f},
                      CellCase{"$12.5", u"ok", 12.5f}, CellCase{" $7 ", u"ok", 7.0f},
                      CellCase{"100000.5",
                               u"Resource: 'Bob'\nError: Hourly Rate should not be greater than 100000", 0},
                      CellCase{"12x", u"Resource: 'Bob'\nError: Wrong format for Hourly Rate", 0}));

TEST(ResourceGrid, ValuesWithMoreDecimalsThanShownAreNotEditsAndSurviveASave) {
    ResourceFixture f;
    f.ann->rate = 12.3456f;
    f.ann->workDayManDays[1] = 0.33333f;
    f.Rebuild();
    // The rate is shown rounded to three decimals. Loading hidden digits does not mark the grid
    // modified.
    EXPECT_EQ(f.grid->GetItemText(4, 2), u"12.346");
    EXPECT_FALSE(f.grid->IsModified());

    f.grid->SetItemText(4, 5, u"0.75");
    EXPECT_TRUE(f.grid->IsModified());
    f.grid->SaveValues();
    EXPECT_EQ(f.ann->workDayManDays[0], 0.75f);
    // Only the edited cell is written back, so values whose shown text was not changed keep their
    // full precision.
    EXPECT_EQ(f.ann->rate, 12.3456f);
    EXPECT_EQ(f.ann->workDayManDays[1], 0.33333f);
    // Saving clears the modified flag.
    EXPECT_FALSE(f.grid->IsModified());
}

TEST(ResourceGrid, TypeChangesAndUnknownTypes) {
    ResourceFixture f;
    f.bob->type = 42;
    f.Rebuild();
    // An unknown type shows empty text without marking the grid modified. After the save it stays
    // 42, because Bob's cell was not edited.
    EXPECT_EQ(f.grid->GetItemText(5, 1), u"");
    EXPECT_FALSE(f.grid->IsModified());
    f.grid->SetItemTextPlain(4, 1, u"Management");
    EXPECT_TRUE(f.grid->IsModified());
    f.grid->SaveValues();
    EXPECT_EQ(f.ann->type, 0);
    EXPECT_EQ(f.bob->type, 42);
}

TEST(ResourceGrid, RebuildFollowsDeletedResourcesAndTheFocusFindsItsResource) {
    ResourceFixture f;
    // The focused cell's row picks the resource; no focus gives nullptr.
    f.grid->SetFocusCell(5, 4);
    EXPECT_EQ(f.grid->GetFocusedResource(), f.bob.get());
    f.grid->SetFocusCell(-1, -1);
    EXPECT_EQ(f.grid->GetFocusedResource(), nullptr);

    f.p.iteration->resources->RemoveResource(f.bob.get());
    // Rebuild alone, without LoadValues, follows the removals. With no resources left, only the
    // four header rows remain, and validation still passes.
    f.grid->Rebuild();
    EXPECT_EQ(f.grid->GetRowCount(), 5);
    f.p.iteration->resources->RemoveResource(f.ann.get());
    f.grid->Rebuild();
    EXPECT_EQ(f.grid->GetRowCount(), 4);
    EXPECT_EQ(f.Validate(), u"ok");
    EXPECT_EQ(f.grid->GetFocusedResource(), nullptr);
}

}  // namespace
}  // namespace km
