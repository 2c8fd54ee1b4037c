// The story grid of the Tasks tab: the story's totals above its task rows,
// in XP and SCRUM, with all days or the last one, validation without a
// story prefix and the task links.
#include "grid/StoryGrid.h"
#include "grid/TimeGridTestTools.h"
#include "model/Task.h"

#include <QApplication>
#include <QTest>

namespace km {
namespace {

using test::BackColour;
using test::GridFixture;
using test::Image;
using test::IsBold;
using test::IsReadOnly;
using test::RowTexts;
using test::TestGridContext;
using test::TextColour;
using test::Texts;

// Builds a StoryGrid over one story of a loaded XP or SCRUM project, then checks its cell texts,
// fonts, colours, images, validation, saving and link clicks. FilledStoryGrid loads the fixture
// file and hands the grid the context and the chosen story. It then calls Rebuild before
// LoadValues, so each test starts from a filled grid. The grid keeps the context's address, so a
// test reads the recorded link requests back from f.context after clicking. Members are destroyed
// in reverse order, so the grid goes before the context and the project it points into.
struct FilledStoryGrid {
    FilledStoryGrid(const std::string& file, int story, TestGridContext context = {})
        : fixture(file), context(context) {
        // this->context names the member; the parameter of the same name would leave the grid
        // pointing at a copy that is gone once the constructor returns.
        grid = std::make_unique<StoryGrid>(&this->context, fixture.GetStory(story), nullptr,
                                           test::MakeMeasurer());
        // Every grid in these tests is rebuilt before its values are loaded.
        grid->Rebuild();
        grid->LoadValues();
    }
    GridFixture fixture;
    TestGridContext context;
    std::unique_ptr<StoryGrid> grid;
};

TEST(StoryGrid, XPTotalsOfAStoryAboveItsTasks) {
    FilledStoryGrid f("timegrid-xp.kstt", 0);
    const StoryGrid& g = *f.grid;
    // Seven fixed rows hold the totals and the task headers, and five fixed columns hold the
    // labels. The dates start at column 5, so column 7 is the third day, Mar 04.
    EXPECT_EQ(g.GetFixedRowCount(), 7);
    EXPECT_EQ(g.GetFixedColumnCount(), 5);
    EXPECT_EQ(g.GetRowCount(), 10);
    EXPECT_EQ(RowTexts(g, 0, 4), (Texts{u"Estimation\\Date:", u"Mar 02", u"Mar 03", u"Mar 04", u"Mar 05"}));
    // The percentages agree with the done sums against an estimate of 14: 3/14 rounds to 21% and
    // 13/14 to 93%.
    EXPECT_EQ(RowTexts(g, 1, 4), (Texts{u"Done  %:", u"21%", u"43%", u"79%", u"93%"}));
    EXPECT_EQ(RowTexts(g, 2, 4), (Texts{u"Coded  %:", u"25%", u"50%", u"100%", u"100%"}));
    EXPECT_EQ(RowTexts(g, 3, 4), (Texts{u"Tested  %:", u"-", u"25%", u"25%", u"75%"}));
    // Each cell reads sum/delta: 6/3 on Mar 03 is 3 more than the 3 of Mar 02.
    EXPECT_EQ(RowTexts(g, 4, 4), (Texts{u"Done/delta:", u"3/3", u"6/3", u"11/5", u"13/2"}));
    // A day without a change shows the sum alone, so Mar 05 reads 8.
    EXPECT_EQ(RowTexts(g, 5, 4), (Texts{u"Coded/delta:", u"2/2", u"4/2", u"8/4", u"8"}));
    // Row 6 carries the task column headers in columns 0 to 3 and the tested totals from column 4
    // on.
    EXPECT_EQ(RowTexts(g, 6, 0), (Texts{u"Task#", u"Task Name", u"Assigned 1", u"Assigned 2",
                                        u"Tested/delta:", u"-", u"1/1", u"1", u"3/2"}));
    // Finished coding from day 3: bold 100% with the finished sign.
    EXPECT_TRUE(IsBold(g, 2, 7));
    // Image index 0 is the finished sign; -1 means no image, as on the day before.
    EXPECT_EQ(Image(g, 2, 7), 0);
    EXPECT_EQ(Image(g, 2, 6), -1);
    EXPECT_EQ(TextColour(g, 5, 8), RGB(0, 0, 0));
    EXPECT_EQ(TextColour(g, 6, 5), RGB(0, 0, 0));
    // The first day's Done/delta cell is red, while the tested "-" of the same day is black.
    EXPECT_EQ(TextColour(g, 4, 5), RGB(255, 0, 0));
    // The block has no story cells here; the tasks start on row 7.
    EXPECT_EQ(g.GetItemText(1, 0), u"");
    EXPECT_EQ(RowTexts(g, 7, 0).at(1), u"Form");
    EXPECT_EQ(RowTexts(g, 9, 0).at(1), u"Plan");
    // The task number cell of the first task row is underlined as a link.
    EXPECT_TRUE(g.GetItemFont(7, 0).lfUnderline);
}

TEST(StoryGrid, ScrumTotalsShowTheValueAndWhatIsLeftToDo) {
    FilledStoryGrid f("timegrid-scrum.kstt", 0);
    const StoryGrid& g = *f.grid;
    // SCRUM puts the done sum in brackets after the percentage on row 1, and that cell is not
    // bold.
    EXPECT_EQ(RowTexts(g, 1, 5), (Texts{u"20% (3)", u"40% (6)", u"73% (11)", u"87% (13)"}));
    EXPECT_FALSE(IsBold(g, 1, 5));
    EXPECT_EQ(RowTexts(g, 4, 4), (Texts{u"Done today/to do:", u"3/11", u"3/8", u"5/3", u"2/2"}));
    EXPECT_EQ(RowTexts(g, 5, 4), (Texts{u"Coded today/to do:", u"2/6", u"2/4", u"4/0", u"0/0"}));
    EXPECT_EQ(RowTexts(g, 6, 4), (Texts{u"Tested today/to do:", u"0/4", u"1/3", u"0/3", u"2/2"}));
    EXPECT_EQ(TextColour(g, 6, 5), RGB(0, 0, 0));
    // Tested on Mar 03 turns red, while Mar 02 stays black.
    EXPECT_EQ(TextColour(g, 6, 6), RGB(255, 0, 0));
}

TEST(StoryGrid, ChangeRequestsLeaveTheirEarlyDaysEmptyAndNoTestingReadsNA) {
    FilledStoryGrid f("timegrid-xp.kstt", 1);
    const StoryGrid& g = *f.grid;
    // Story 1 holds only change requests, so Mar 02 and Mar 03 stay empty before the first one is
    // issued on day 3.
    EXPECT_EQ(RowTexts(g, 1, 5), (Texts{u"", u"", u"33%", u"50%"}));
    EXPECT_EQ(RowTexts(g, 3, 5), (Texts{u"", u"", u"n/a", u"n/a"}));
    EXPECT_EQ(BackColour(g, 1, 5), RGB(255, 255, 255));
    // The empty early cells stay white and read-only.
    EXPECT_TRUE(IsReadOnly(g, 1, 6));
    // A story without coding tasks has nothing to measure them against.
    FilledStoryGrid scrum("timegrid-scrum.kstt", 2);
    EXPECT_EQ(RowTexts(*scrum.grid, 2, 5), (Texts{u"n/a", u"n/a", u"n/a", u"n/a"}));
}

TEST(StoryGrid, LastDayOnlyShowsOneColumnWithTheDeltaAgainstTheDayBefore) {
    TestGridContext context;
    context.lastDayOnly = true;
    FilledStoryGrid f("timegrid-xp.kstt", 0, context);
    const StoryGrid& g = *f.grid;
    // Five fixed columns plus the single last day.
    EXPECT_EQ(g.GetColumnCount(), 6);
    EXPECT_EQ(RowTexts(g, 0, 5), (Texts{u"Mar 05"}));
    EXPECT_EQ(RowTexts(g, 1, 5), (Texts{u"93%"}));
    // 13/2 is still the delta against Mar 04, which went from 11 to 13, although Mar 04 is not
    // shown.
    EXPECT_EQ(RowTexts(g, 4, 5), (Texts{u"13/2"}));
    EXPECT_EQ(RowTexts(g, 7, 5), (Texts{u"8"}));
}

TEST(StoryGrid, AFailingTaskRowIsNamedWithoutStoryAndFocused) {
    FilledStoryGrid f("timegrid-xp.kstt", 0);
    StoryGrid& g = *f.grid;
    // Row 9 is the third task and column 6 the second day. So the error names Task 3 and
    // FormatWorkDay(2), while the saved value lands in days[1].
    g.SetItemText(9, 6, u"x");
    EXPECT_TRUE(g.IsModified());
    std::u16string message;
    unsigned controlId = 0;
    bool isEdit = false;
    // Validate fills message and returns false when a cell's text is no number.
    EXPECT_FALSE(g.Validate(message, controlId, isEdit));
    EXPECT_EQ(message, u"Task 3\nError: Done Sum x for " + f.fixture.GetIteration()->FormatWorkDay(2) +
                           u" does not match format XXX.XX");
    // The focus goes back to the cell that failed validation.
    g.FocusErrorCell();
    EXPECT_EQ(g.GetFocusCell(), CCellID(9, 6));

    g.SetItemText(9, 6, u"1.5");
    EXPECT_TRUE(g.Validate(message, controlId, isEdit));
    // SaveValues writes the grid into the model and clears the modified flag.
    g.SaveValues();
    EXPECT_FLOAT_EQ(f.fixture.GetStory(0)->tasks[2]->days[1].done, 1.5f);
    // Done/delta on Mar 03 rises from 6/3 to 6.5/3.5, so that cell held 1 before the edit.
    EXPECT_EQ(g.GetItemText(4, 6), u"6.5/3.5");
    EXPECT_FALSE(g.IsModified());
}

TEST(StoryGrid, TaskNumbersAreLinksAndTheTotalsAreNot) {
    FilledStoryGrid f("timegrid-xp.kstt", 0);
    StoryGrid& g = *f.grid;
    // The mouse clicks need a shown, exposed widget so that cell bounds match viewport points.
    g.resize(600, 300);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    auto centre = [&](int row, int col) {
        GridRect r;
        EXPECT_TRUE(g.GetCellBounds(row, col, r));
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    // Rows 1, 4 and 6 are totals rows and column 1 of row 8 is a task name; none of them issues a
    // request.
    for (int row : {1, 4, 6})
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, centre(row, 0));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, centre(8, 1));
    EXPECT_TRUE(f.context.requests.empty());
    // The number cell of row 8, the second task, requests that task's node once.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, centre(8, 0));
    ASSERT_EQ(f.context.requests.size(), 1u);
    EXPECT_EQ(f.context.requests[0], f.fixture.GetStory(0)->tasks[1].get());
    QTest::mouseMove(g.viewport(), centre(8, 0));
    // Hovering a link shows the pointing hand.
    EXPECT_EQ(g.viewport()->cursor().shape(), Qt::PointingHandCursor);
}

}  // namespace
}  // namespace km
