// The workload and story readiness reports of a small iteration.
#include "grid/ReadinessGrid.h"
#include "grid/ReportFixtures.h"
#include "grid/WorkloadGrid.h"
#include "grid/control/CGridCellBase.h"

#include <gtest/gtest.h>

namespace km {
namespace {

using test::BackColour;
using test::ReportIteration;
using test::RowTexts;
using test::TextColour;
using test::Texts;

// Checks WorkloadGrid and ReadinessGrid over small iterations from ReportIteration and
// ProjectWithIteration. A workload grid is filled by one Fill call, and a readiness grid by
// Rebuild then LoadValues. The tests then read cell texts, column widths, colours, fonts and
// read-only states. Workload rows list people in name order, with the unassigned work last.
// Readiness rows list stories with the highest done share first and the n/a ones last. A click on
// a story ID hands that story to the callback the grid was given.
TEST(WorkloadReport, PeopleThenResourcesThenTheUnassignedWork) {
    ReportIteration p(ProjectTypeXP);
    p.iteration->resources->AddResource("Cid", 1, 10.0f);
    p.iteration->resources->AddResource("Ann", 1, 10.0f);
    WorkloadGrid grid(p.iteration.get(), nullptr, test::MakeMeasurer());
    grid.Fill();

    EXPECT_EQ(RowTexts(grid, 0, 0), (Texts{u"Name", u"Assigned", u"Done", u"Average daily done", u"Todo",
                                           u"Average daily todo", u"Done during last day"}));
    // Ann has the coding task alone and half of the testing task she shares with Bob.
    EXPECT_EQ(RowTexts(grid, 1, 0), (Texts{u"Ann", u"10", u"5.5", u"2.75", u"4.5", u"1.5", u"3"}));
    // Both averages divide by days. 5.5 done over 2.75 means two passed days, and 4.5 to do over
    // 1.5 means three days left; Bob's 0.5 and 1.5 give 0.25 and 0.5 the same way.
    EXPECT_EQ(RowTexts(grid, 2, 0), (Texts{u"Bob", u"2", u"0.5", u"0.25", u"1.5", u"0.5", u"0"}));
    // Cid has a resource but no task, so every figure is 0.
    EXPECT_EQ(RowTexts(grid, 3, 0), (Texts{u"Cid", u"0", u"0", u"0", u"0", u"0", u"0"}));
    // The unassigned 6 is all to do, which is 2 for each of the three days left.
    EXPECT_EQ(RowTexts(grid, 4, 0), (Texts{u"- NOT ASSIGNED -", u"6", u"0", u"0", u"6", u"2", u"0"}));
    EXPECT_EQ(grid.GetRowCount(), 5);
    EXPECT_EQ(grid.GetColumnWidth(0), 130);
    // The longest header needs more than the 130-pixel minimum.
    EXPECT_GT(grid.GetColumnWidth(6), 130);  // "Done during last day"

    // 130 pixels, or the header's width with its sort arrow where that is
    // more, so that no header is cut.
    for (int col = 0; col < 7; ++col) {
        CGridCellBase& header = *grid.GetCell(0, col);
        const int needed = header.GetCellExtent(&grid.Measurer()).width() + header.SortArrowWidth();
        EXPECT_EQ(grid.GetColumnWidth(col), std::max(130, needed)) << col;
        for (int row = 0; row < 5; ++row)
            EXPECT_TRUE(test::IsReadOnly(grid, row, col));
    }
    for (int col = 1; col < 7; ++col) {
        // Data cells are banded by column, with the odd columns lighter.
        EXPECT_EQ(BackColour(grid, 2, col), col % 2 ? RGB(245, 245, 255) : RGB(230, 230, 250)) << col;
        // The unassigned row is red in every data column, while Cid's keeps the default colour.
        EXPECT_EQ(TextColour(grid, 4, col), RGB(255, 0, 0)) << col;
        EXPECT_EQ(TextColour(grid, 3, col), CLR_DEFAULT) << col;
    }
    // The name column was coloured before it became the label column, which
    // gave its cells the label colours back, the red of the last row too.
    EXPECT_EQ(BackColour(grid, 2, 0), CLR_DEFAULT);
    EXPECT_EQ(TextColour(grid, 4, 0), CLR_DEFAULT);
    EXPECT_TRUE(grid.GetSortOnHeaderClick());
}

TEST(WorkloadReport, AveragesAreNotAvailableWithoutDaysAndFiguresKeepThreeDigits) {
    {
        // With five days and none passed there is no done average, and 10 to do over 5 days gives
        // 2.
        ReportIteration before(ProjectTypeScrum, 5, 0);
        WorkloadGrid grid(before.iteration.get(), nullptr, test::MakeMeasurer());
        grid.Fill();
        EXPECT_EQ(RowTexts(grid, 1, 0), (Texts{u"Ann", u"10", u"0", u"n/a", u"10", u"2", u"0"}));
    }
    {
        // With three days, all passed, no day is left for the to-do average.
        ReportIteration done(ProjectTypeScrum, 3, 3);
        done.other->estimation = 12345.0f;
        done.other->days.assign(3, TaskDayRecord{0.0f, 0.0f, 12345.0f});
        done.coding->estimation = 2.0f;
        test::Report(*done.coding, {0.0f, 2.0f / 3.0f, 2.0f / 3.0f});
        WorkloadGrid grid(done.iteration.get(), nullptr, test::MakeMeasurer());
        grid.Fill();
        // With no day left, the to-do average reads n/a.
        EXPECT_EQ(grid.GetItemText(1, 5), u"n/a");
        // 12345 keeps three significant digits.
        EXPECT_EQ(grid.GetItemText(3, 4), u"1.23e+04");
        EXPECT_EQ(grid.GetItemText(1, 2), u"1.17");  // 2/3 of coding and half of 1 of testing
    }
}

TEST(WorkloadReport, AnEmptyIterationShowsOnlyTheUnassignedRow) {
    // An iteration without tasks still lists the unassigned row, all zeros.
    test::ProjectWithIteration p(ProjectTypeXP, 3, 1);
    WorkloadGrid grid(p.iteration.get(), nullptr, test::MakeMeasurer());
    grid.Fill();
    EXPECT_EQ(grid.GetRowCount(), 2);
    EXPECT_EQ(RowTexts(grid, 1, 0), (Texts{u"- NOT ASSIGNED -", u"0", u"0", u"0", u"0", u"0", u"0"}));
}

TEST(ReadinessReport, StoriesSortedByTheShareOfTheirWorkDone) {
    ReportIteration p(ProjectTypeXP);
    // Stored last-to-first so that sorting shows.
    p.iteration->AddStory("S3");
    // S4's only task is a change issued on day 4, after the last reported day, so its cells read
    // n/a.
    TaskPtr later = p.AddTask(5.0f, 1, "S4");
    later->change = true;
    later->changeDate = test::WorkDate(4);
    std::reverse(p.iteration->stories.begin(), p.iteration->stories.end());
    // Only S2 gets a name; the other name cells stay empty.
    p.iteration->FindStoryById("S2")->name = "Reports";

    std::vector<Story*> opened;
    ReadinessGrid grid(
        p.iteration.get(), [&](Story* story) { opened.push_back(story); }, nullptr, test::MakeMeasurer());
    grid.Rebuild();
    grid.LoadValues();

    EXPECT_EQ(RowTexts(grid, 0, 0), (Texts{u"Story ID", u"Story Name", u"Coded", u"Tested", u"Done"}));
    // S1 leads with 50% done, and S2 with "-" comes before the n/a stories.
    EXPECT_EQ(RowTexts(grid, 1, 0), (Texts{u"S1", u"", u"63%", u"25%", u"50%"}));
    EXPECT_EQ(RowTexts(grid, 2, 0), (Texts{u"S2", u"Reports", u"-", u"n/a", u"-"}));
    // A story without tasks, and one whose only task is issued after the last reported day.
    EXPECT_EQ(RowTexts(grid, 3, 2), (Texts{u"n/a", u"n/a", u"n/a"}));
    EXPECT_EQ(RowTexts(grid, 4, 2), (Texts{u"n/a", u"n/a", u"n/a"}));

    // S2's "-" Done cell gets the light red background.
    EXPECT_EQ(BackColour(grid, 2, 4), RGB(255, 128, 128));
    EXPECT_EQ(BackColour(grid, 1, 0), RGB(235, 235, 250));
    EXPECT_EQ(BackColour(grid, 1, 1), RGB(240, 240, 255));
    EXPECT_EQ(TextColour(grid, 1, 1), RGB(0, 0, 128));
    // The header row and the first story row are bold, and the first story row is read-only as
    // well.
    for (int col = 0; col < 5; ++col) {
        EXPECT_EQ(grid.GetItemFont(0, col).lfWeight, 700);
        EXPECT_EQ(grid.GetItemFont(1, col).lfWeight, 700);
        EXPECT_TRUE(test::IsReadOnly(grid, 1, col));
    }
    EXPECT_TRUE(grid.GetItemFont(1, 0).lfUnderline);

    CCellID link(2, 0);
    // A click on the ID column opens S2, while the name column beside it opens nothing, so only
    // one story is recorded.
    grid.OnFixedColumnClick(link);
    CCellID name(2, 1);
    grid.OnFixedColumnClick(name);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->GetStoryId(), "S2");
}

TEST(ReadinessReport, BeforeTheFirstDayEveryEstimatedStoryShowsNothingDone) {
    ReportIteration p(ProjectTypeScrum, 5, 0);
    ReadinessGrid grid(p.iteration.get(), nullptr, nullptr, test::MakeMeasurer());
    grid.Rebuild();
    grid.LoadValues();
    // Before any day is reported, S1 shows "-" in all three columns, while S2 keeps n/a for
    // testing.
    EXPECT_EQ(RowTexts(grid, 1, 2), (Texts{u"-", u"-", u"-"}));
    EXPECT_EQ(RowTexts(grid, 2, 2), (Texts{u"-", u"n/a", u"-"}));
}

TEST(ReadinessReport, AnIterationWithoutStoriesShowsTheHeaderAlone) {
    test::ProjectWithIteration p(ProjectTypeXP, 3, 1);
    ReadinessGrid grid(p.iteration.get(), nullptr, nullptr, test::MakeMeasurer());
    grid.Rebuild();
    grid.LoadValues();
    // Only the header row remains, with all five columns.
    EXPECT_EQ(grid.GetRowCount(), 1);
    EXPECT_EQ(grid.GetColumnCount(), 5);
}

}  // namespace
}  // namespace km
