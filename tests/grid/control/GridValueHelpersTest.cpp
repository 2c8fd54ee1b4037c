// Numbers, ratios and percentages written into cells.
#include "grid/control/CGridCellBase.h"
#include "grid/control/FixedMeasurer.h"
#include "grid/control/GridStore.h"
#include "grid/control/GridValueHelpers.h"

#include <gtest/gtest.h>

#include <clocale>

namespace km {
namespace {

TEST(FormatNumber, WritesTheProgramsNumberFormat) {
    struct Case {
        float x;
        const char16_t* text;
    } cases[] = {
        {0.0f, u"-"},           {3.0f, u"3"},     {2.5f, u"2.5"},         {0.25f, u"0.25"},
        {1.2345f, u"1.235"},    {-1.5f, u"-1.5"}, {1.0004f, u"1."},       {-7.0f, u"-7"},
        {100.125f, u"100.125"}, {0.1f, u"0.1"},   {3e9f, u"3000000000."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(c.x), std::u16string(c.text)) << c.x;
}

TEST(FormatNumber, IgnoresTheUsersLocale) {
    // Saves the current numeric locale and switches to one that writes a comma decimal. If the
    // switch fails, the locale is unchanged, so skipping needs no restore.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale installed";
    EXPECT_EQ(FormatNumber(2.5f), u"2.5");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(FormatNumber, DoneTodoAndDoneDeltaTexts) {
    // A done of 0 prints "-" and a delta of 0 prints the done alone. FormatDoneTodoText always
    // prints both parts, even 0/0.
    EXPECT_EQ(FormatDoneDeltaText(0, 5), u"-");
    EXPECT_EQ(FormatDoneDeltaText(4, 0), u"4");
    EXPECT_EQ(FormatDoneDeltaText(4, 1.5f), u"4/1.5");
    EXPECT_EQ(FormatDoneTodoText(0, 0), u"0/0");
    EXPECT_EQ(FormatDoneTodoText(2, 0), u"2/0");
    EXPECT_EQ(FormatDoneTodoText(1.5f, 0.25f), u"1.5/0.25");
    EXPECT_EQ(HoursFormat(), u"%5.2f");
}

TEST(RatioColor, GradesFromRedThroughYellowToGreen) {
    struct Case {
        float v, t;
        COLORREF colour;
    } cases[] = {
        {0, 0, RGB(255, 255, 255)},
        {0, 4, RGB(255, 128, 128)},
        {2, 4, RGB(255, 255, 128)},
        {4, 4, RGB(128, 255, 128)},
        {3, 4, RGB(191, 255, 128)},
        {1, 4, RGB(255, 191, 128)},
        {8, 4, RGB(130, 255, 128)},  // past the target the red part wraps
        // A target of 0 has no scale: the colour saturates instead of dividing by zero.
        {5, 0, RGB(128, 255, 128)},
        {-5, 0, RGB(255, 128, 128)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RatioColor(c.v, c.t), c.colour) << c.v << "/" << c.t;
}

class ValueCellTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid.SetRowCount(3);
        grid.SetColumnCount(3);
        grid.SetFixedRowCount(1);
    }
    // The tested cell is (1,1), the first row below the single fixed row.
    CGridCellBase& Cell() { return *grid.GetCell(1, 1); }
    GridStore grid{test::MakeMeasurer()};
};

TEST_F(ValueCellTest, ValueCellShowsTheTickWhenTheTargetIsReached) {
    // The cell starts read-only and selected. SetValueCell makes it editable and modified, and
    // takes it out of the selection.
    grid.SetItemState(1, 1, GVIS_READONLY | GVIS_SELECTED);
    // The value has reached the target, so the cell shows image 1 on green. true makes the font
    // italic, and the last argument sets the text colour.
    SetValueCell(&grid, 1, 1, 5, 5, true, RGB(255, 0, 0));
    EXPECT_EQ(Cell().GetText(), u"5");
    EXPECT_TRUE(Cell().IsRightAligned());
    EXPECT_EQ(Cell().GetImage(), 1);
    EXPECT_EQ(Cell().GetBackColor(), RGB(128, 255, 128));
    EXPECT_EQ(Cell().GetTextColor(), RGB(255, 0, 0));
    EXPECT_EQ(Cell().GetFont().lfItalic, 1);
    EXPECT_EQ(Cell().GetState(), GVIS_EDITABLE | GVIS_MODIFIED);
    EXPECT_EQ(grid.GetSelectedCount(), 0u);

    SetValueCell(&grid, 1, 1, 0, 0, false, RGB(0, 0, 0));
    EXPECT_EQ(Cell().GetText(), u"-");
    EXPECT_EQ(Cell().GetImage(), -1);
    EXPECT_EQ(Cell().GetBackColor(), RGB(255, 255, 255));
    EXPECT_EQ(Cell().GetFont().lfItalic, 0);
}

TEST_F(ValueCellTest, PairCellGradesByTheSecondPair) {
    // The text comes from the first pair, 2/0. The background comes from the second pair, 3 of 4,
    // which is the same colour as RatioColor(3, 4).
    SetValuePairCell(&grid, 1, 1, 2, 0, 3, 4, false, RGB(0, 0, 0));
    EXPECT_EQ(Cell().GetText(), u"2/0");
    EXPECT_EQ(Cell().GetBackColor(), RGB(191, 255, 128));
    EXPECT_EQ(Cell().GetImage(), -1);
    SetValuePairCell(&grid, 1, 1, 0, 0, 0, 0, false, RGB(0, 0, 0));
    EXPECT_EQ(Cell().GetImage(), 1);  // zero equals zero
}

TEST_F(ValueCellTest, PercentCell) {
    struct Case {
        float value, total;
        bool bold;
        const char16_t* text;
        int image;
    } cases[] = {
        {1, 0, false, u"n/a", -1},           {1, 300, false, u"-", -1},
        {1, 3, false, u"33% (1)", -1},       {1, 3, true, u"33%", -1},
        {4, 4, false, u"100% (4)", 0},       {0, 4, false, u"-", -1},
        {2.5f, 10, false, u"25% (2.5)", -1},
    };
    for (const Case& c : cases) {
        SetPercentCell(&grid, 1, 1, c.value, c.total, c.bold);
        EXPECT_EQ(Cell().GetText(), std::u16string(c.text)) << c.value << "/" << c.total;
        EXPECT_EQ(Cell().GetImage(), c.image) << c.value << "/" << c.total;
        EXPECT_EQ(Cell().GetBackColor(), RatioColor(c.value, c.total));
    }
    EXPECT_EQ(Cell().GetFont().lfWeight, 700);  // bold stays once set
    EXPECT_TRUE(Cell().IsRightAligned());
}

TEST_F(ValueCellTest, ClearCellLeavesAnEmptyReadOnlyWhiteCell) {
    SetValueCell(&grid, 1, 1, 5, 5, false, RGB(0, 0, 0));
    // Clearing resets text, colour, image and state to an empty, white, read-only cell. A cell
    // outside the grid returns false.
    EXPECT_TRUE(ClearCell(&grid, 1, 1));
    EXPECT_EQ(Cell().GetText(), u"");
    EXPECT_EQ(Cell().GetBackColor(), RGB(255, 255, 255));
    EXPECT_EQ(Cell().GetImage(), -1);
    EXPECT_EQ(Cell().GetState(), GVIS_READONLY);
    EXPECT_FALSE(ClearCell(&grid, 9, 9));
}

TEST_F(ValueCellTest, FontFlagsChangeOneFieldEach) {
    EXPECT_TRUE(SetItemBold(&grid, 1, 1, true));
    EXPECT_TRUE(SetItemUnderline(&grid, 1, 1));
    EXPECT_TRUE(SetItemFontFlag(&grid, 1, 1, true));
    LogFont lf = grid.GetItemFont(1, 1);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfItalic, 1);
    // Each setter changes only its own field, so the face name is still the default cell's.
    EXPECT_EQ(lf.lfFaceName, grid.GetDefaultCell(false, false)->GetFont().lfFaceName);
    EXPECT_TRUE(SetItemBold(&grid, 1, 1, false));
    EXPECT_EQ(grid.GetItemFont(1, 1).lfWeight, 400);
    EXPECT_FALSE(SetItemBold(&grid, 5, 1, true));
    // A cell outside the grid and a null grid both return false.
    EXPECT_FALSE(SetItemUnderline(nullptr, 1, 1));
}

}  // namespace
}  // namespace km
