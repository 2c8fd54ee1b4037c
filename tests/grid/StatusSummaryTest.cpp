// The status table of a project, an iteration and a story, and the
// iteration's summary report, in XP and SCRUM.
#include "grid/ReportFixtures.h"
#include "grid/StatusGrid.h"
#include "grid/SummaryGrid.h"
#include "grid/control/CGridCellBase.h"

#include <gtest/gtest.h>

namespace km {
namespace {

using test::BackColour;
using test::ReportIteration;
using test::RowTexts;
using test::TextColour;
using test::Texts;

// Data cells alternate background by column, with odd columns kOdd.
constexpr COLORREF kOdd = RGB(235, 235, 250);
constexpr COLORREF kEven = RGB(240, 240, 255);

class StatusTable : public ::testing::TestWithParam<int32_t> {};

TEST_P(StatusTable, IterationFiguresAreTheSameInBothProjectTypes) {
    ReportIteration p(GetParam());
    StatusGrid grid(nullptr, p.iteration.get(), nullptr, nullptr, test::MakeMeasurer());
    grid.Setup();
    grid.Fill();

    EXPECT_EQ(RowTexts(grid, 0, 0), (Texts{u"Estimate", u"Initial", u"Current", u"Done", u"To do"}));
    // Coding adds S1's 8 and S2's 6 to give 14. Done is the day-2 running total of 5, leaving 9 to
    // do. Testing has 4, with 1 done and 3 to do.
    EXPECT_EQ(RowTexts(grid, 1, 0), (Texts{u"Coding", u"14", u"14", u"5", u"9"}));
    EXPECT_EQ(RowTexts(grid, 2, 0), (Texts{u"Testing", u"4", u"4", u"1", u"3"}));
    EXPECT_EQ(RowTexts(grid, 3, 0), (Texts{u"All", u"18", u"18", u"6", u"12"}));
    EXPECT_TRUE(grid.GetCell(0, 0)->IsRightAligned());
    // Every cell is read-only, and data cells are right aligned.
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 5; ++col) {
            EXPECT_TRUE(test::IsReadOnly(grid, row, col)) << row << "," << col;
            if (row > 0 && col > 0) {
                EXPECT_EQ(BackColour(grid, row, col), col % 2 ? kOdd : kEven) << row << "," << col;
                EXPECT_TRUE(grid.GetCell(row, col)->IsRightAligned());
            }
        }
    }
    EXPECT_FALSE(grid.IsEditable());
    EXPECT_FALSE(grid.GetColumnResize());
    EXPECT_FALSE(grid.GetRowResize());
    EXPECT_EQ(grid.GetFixedRowCount(), 1);
    EXPECT_EQ(grid.GetFixedColumnCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Types, StatusTable, ::testing::Values(ProjectTypeXP, ProjectTypeScrum));

// In this SCRUM story, finding more work makes coding's current estimate 5 done + 6 to do = 11,
// against the initial 8. The story total becomes 11 + 4 = 15, with 6 done and 9 to do.
TEST(StatusTable, SomeScrumStoryAddsWorkFoundLaterToItsCurrentEstimate) {
    ReportIteration p(ProjectTypeScrum);
    // Found more work on day 2: 5 done, 6 still to do.
    p.coding->days[1].todo = 6.0f;
    StatusGrid grid(nullptr, nullptr, p.iteration->FindStoryById("S1").get(), nullptr, test::MakeMeasurer());
    grid.Setup();
    grid.Fill();
    EXPECT_EQ(RowTexts(grid, 1, 1), (Texts{u"8", u"11", u"5", u"6"}));
    EXPECT_EQ(RowTexts(grid, 3, 1), (Texts{u"12", u"15", u"6", u"9"}));
}

TEST(StatusTable, StoryBeforeTheFirstDayShowsItsInitialEstimateAndNothingDone) {
    // With no passed day, Report writes no records, so current equals initial and nothing is done.
    ReportIteration p(ProjectTypeXP, 5, 0);
    StatusGrid grid(nullptr, nullptr, p.iteration->FindStoryById("S1").get(), nullptr, test::MakeMeasurer());
    grid.Setup();
    grid.Fill();
    EXPECT_EQ(RowTexts(grid, 3, 1), (Texts{u"12", u"12", u"0", u"12"}));
}

// A backlog coding task of 100 raises only the current estimate, from 14 to 114. Initial, done and
// to do stay as in the iteration.
TEST(StatusTable, ProjectCurrentEstimateCountsTheProductBacklogAlone) {
    ReportIteration p(ProjectTypeXP);
    IterationPtr backlog = p.project->AddIteration(Project::kProductBacklog);
    backlog->workDay.push_back(test::WorkDate(1));
    TaskPtr idea = backlog->AddStory("B1")->AddTask();
    idea->estimation = 100.0f;
    idea->workType = 1;
    StatusGrid grid(p.project.get(), nullptr, nullptr, nullptr, test::MakeMeasurer());
    grid.Setup();
    grid.Fill();
    EXPECT_EQ(RowTexts(grid, 1, 1), (Texts{u"14", u"114", u"5", u"9"}));
}

// Coding becomes 123456 + 8 = 123464, shown with five significant digits. Whole numbers such as
// testing's done get no decimals.
TEST(StatusTable, FiguresUseFiveSignificantDigits) {
    ReportIteration p(ProjectTypeXP);
    p.other->estimation = 123456.0f;
    StatusGrid grid(nullptr, p.iteration.get(), nullptr, nullptr, test::MakeMeasurer());
    grid.Setup();
    grid.Fill();
    EXPECT_EQ(grid.GetItemText(1, 1), u"1.2346e+05");
    EXPECT_EQ(grid.GetItemText(2, 3), u"1");
}

class SummaryReport : public ::testing::TestWithParam<int32_t> {};

// Rows 2 to 7 are derived as follows. Days left is 5 - 2 = 3, in the Implementation column only.
// Done is 6 = 5 + 1. Last day's work is coding 5 - 2 = 3, while testing's 1 - 1 = 0 shows as "-".
// Done % is 6/18, 5/14 and 1/4. Daily scope is the to do divided by 3 days: 12, 9 and 3 give 4, 3
// and 1. Velocity is done divided by 2 passed days: 6, 5 and 1 give 3, 2.5 and 0.5.
TEST_P(SummaryReport, ShowsTheIterationsPace) {
    ReportIteration p(GetParam());
    SummaryGrid grid(p.iteration.get(), nullptr, test::MakeMeasurer());
    grid.Setup();
    grid.Fill();

    EXPECT_EQ(
        test::ColumnTexts(grid, 0),
        (Texts{u"", u"Work days left:", u"Total done for now (hours):", u"Done during the last day (hours):",
               u"Overall done %:", u"Scope to do daily to be on track (hours):",
               u"Average Load Factor (if resources with types defined):", u"Average Team Velocity:",
               u"Predicted deviation from deadline (days):"}));
    EXPECT_EQ(RowTexts(grid, 0, 1), (Texts{u"Implementation", u"Coding", u"Testing"}));
    EXPECT_EQ(RowTexts(grid, 1, 1), (Texts{u"3", u"", u""}));
    EXPECT_EQ(RowTexts(grid, 2, 1), (Texts{u"6", u"5", u"1"}));
    EXPECT_EQ(RowTexts(grid, 3, 1), (Texts{u"3", u"3", u"-"}));
    EXPECT_EQ(RowTexts(grid, 4, 1), (Texts{u"33%", u"36%", u"25%"}));
    EXPECT_EQ(RowTexts(grid, 5, 1), (Texts{u"4.00", u"3.00", u"1.00"}));
    EXPECT_EQ(RowTexts(grid, 6, 1), (Texts{u"n/a", u"n/a", u"n/a"}));
    EXPECT_EQ(RowTexts(grid, 7, 1), (Texts{u"3.00", u"2.50", u"0.50"}));
    // Rows 4 and 8 are bold. Data cells are read-only, although the grid itself is editable and
    // allows drag and drop.
    for (int col = 1; col <= 3; ++col) {
        EXPECT_EQ(grid.GetItemFont(4, col).lfWeight, 700);
        EXPECT_EQ(grid.GetItemFont(8, col).lfWeight, 700);
        EXPECT_EQ(BackColour(grid, 2, col), col % 2 ? kOdd : kEven);
        // A load factor of "n/a" keeps the white cell.
        EXPECT_EQ(BackColour(grid, 6, col), CLR_DEFAULT);
        for (int row = 1; row < 9; ++row)
            EXPECT_TRUE(test::IsReadOnly(grid, row, col));
    }
    EXPECT_TRUE(grid.IsEditable());
    EXPECT_TRUE(grid.GetDragAndDrop());
}

INSTANTIATE_TEST_SUITE_P(Types, SummaryReport, ::testing::Values(ProjectTypeXP, ProjectTypeScrum));

// One type-1 resource gives the Implementation column a load factor figure and its column colour.
// The Testing column stays "n/a" on white.
TEST(SummaryReport, LoadFactorCellsWithAFigureGetTheColumnColour) {
    ReportIteration p(ProjectTypeXP);
    p.iteration->resources->AddResource("Ann", 1, 10.0f);
    SummaryGrid grid(p.iteration.get(), nullptr, test::MakeMeasurer());
    grid.Setup();
    grid.Fill();
    EXPECT_NE(grid.GetItemText(6, 1), u"n/a");
    EXPECT_EQ(BackColour(grid, 6, 1), kOdd);
    EXPECT_EQ(grid.GetItemText(6, 3), u"n/a");
    EXPECT_EQ(BackColour(grid, 6, 3), CLR_DEFAULT);
}

struct DeviationCase {
    const char* name;
    std::vector<float> codingTotals;
    int passed;
    bool late;
};

class Deviation : public ::testing::TestWithParam<DeviationCase> {};

// Removing S2 and zeroing testing leaves S1's coding estimate of 8 alone in column 2. The
// deviation text is red when GetPredictedDeviation(1) is positive and green otherwise.
TEST_P(Deviation, GreenWhenOnTimeRedWhenLate) {
    const DeviationCase& c = GetParam();
    ReportIteration p(ProjectTypeXP, 5, c.passed);
    p.iteration->stories.pop_back();  // coding alone decides
    p.testing->estimation = 0.0f;
    test::Report(*p.testing, {0.0f, 0.0f});
    test::Report(*p.coding, c.codingTotals);
    SummaryGrid grid(p.iteration.get(), nullptr, test::MakeMeasurer());
    grid.Setup();
    grid.Fill();
    const std::u16string text = grid.GetItemText(8, 2);
    EXPECT_EQ(p.iteration->GetPredictedDeviation(1) > 0.0f, c.late) << WideToUtf8(text);
    EXPECT_EQ(TextColour(grid, 8, 2), c.late ? RGB(255, 0, 0) : RGB(0, 192, 0)) << WideToUtf8(text);
}

// AheadOfTime reports 9 done against the estimate of 8 in two days, and FarBehind only 1. The
// lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Cases, Deviation,
                         ::testing::Values(DeviationCase{"NothingPassed", {}, 0, false},
                                           DeviationCase{"AheadOfTime", {5.0f, 9.0f}, 2, false},
                                           DeviationCase{"FarBehind", {0.5f, 1.0f}, 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no passed day in SCRUM, the deviation is 0.00 in green.
TEST(SummaryReport, NothingPassedShowsZeroDeviationInGreen) {
    ReportIteration p(ProjectTypeScrum, 5, 0);
    SummaryGrid grid(p.iteration.get(), nullptr, test::MakeMeasurer());
    grid.Setup();
    grid.Fill();
    EXPECT_EQ(grid.GetItemText(8, 1), u"0.00");
    EXPECT_EQ(TextColour(grid, 8, 1), RGB(0, 192, 0));
}

// With both work days passed, days left is 0, and the daily scope is the whole to-do of 12, 9 and
// 3, undivided.
TEST(SummaryReport, AllDaysPassedLeavesTheWholeRemainderForToday) {
    ReportIteration p(ProjectTypeXP, 2, 2);
    SummaryGrid grid(p.iteration.get(), nullptr, test::MakeMeasurer());
    grid.Setup();
    grid.Fill();
    EXPECT_EQ(grid.GetItemText(1, 1), u"0");
    EXPECT_EQ(RowTexts(grid, 5, 1), (Texts{u"12.00", u"9.00", u"3.00"}));
}

// All tasks enter scope on day 3, after the two reported days. The done % row is then emptied and
// painted explicitly white, rather than left at CLR_DEFAULT as for an "n/a" load factor.
TEST(SummaryReport, DonePercentIsClearedBeforeTheFirstDayWithWorkInScope) {
    ReportIteration p(ProjectTypeXP);
    // Every task a change request issued on day 3, after the last reported day.
    for (const auto& story : p.iteration->stories) {
        for (const auto& task : story->tasks) {
            task->change = true;
            task->changeDate = test::WorkDate(3);
        }
    }
    SummaryGrid grid(p.iteration.get(), nullptr, test::MakeMeasurer());
    grid.Setup();
    grid.Fill();
    for (int col = 1; col <= 3; ++col) {
        EXPECT_EQ(grid.GetItemText(4, col), u"");
        EXPECT_EQ(BackColour(grid, 4, col), RGB(255, 255, 255));
    }
}

}  // namespace
}  // namespace km
