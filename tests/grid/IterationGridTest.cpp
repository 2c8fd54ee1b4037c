// The iteration grid filled from the small XP and SCRUM projects: totals,
// story blocks, filters, last-day-only mode, validation with the failing
// cell, saving and the link cells.
#include "grid/IterationGrid.h"
#include "grid/IterationRows.h"
#include "grid/TimeGridTestTools.h"
#include "model/Task.h"

#include <QApplication>
#include <QPointer>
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

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

struct FilledGrid {
    // `this->context` names the member, not the parameter of the same name, so the grid keeps a
    // pointer that lives as long as the struct.
    explicit FilledGrid(const std::string& file, TestGridContext context = {})
        : fixture(file), context(context) {
        grid = std::make_unique<IterationGrid>(&this->context, fixture.GetIteration(), nullptr,
                                               test::MakeMeasurer());
        // Rebuild lays out the bands and LoadValues fills them, in the order every test here uses.
        grid->Rebuild();
        grid->LoadValues();
    }
    GridFixture fixture;
    TestGridContext context;
    std::unique_ptr<IterationGrid> grid;
};

TEST(IterationGrid, XPTotalsStoryRowsAndTaskRows) {
    FilledGrid f("timegrid-xp.kstt");
    const IterationGrid& g = *f.grid;
    // Rows 0 to 6 are the total bands. The five fixed columns hold the labels, so four passed days
    // give 9 columns.
    EXPECT_EQ(g.GetFixedRowCount(), 7);
    EXPECT_EQ(g.GetFixedColumnCount(), 5);
    EXPECT_EQ(g.GetRowCount(), 16);
    EXPECT_EQ(g.GetColumnCount(), 9);
    EXPECT_EQ(RowTexts(g, 0, 4), (Texts{u"Estimation\\Date:", u"Mar 02", u"Mar 03", u"Mar 04", u"Mar 05"}));
    EXPECT_EQ(RowTexts(g, 1, 4), (Texts{u"Done %:", u"18%", u"36%", u"68%", u"82%"}));
    EXPECT_EQ(RowTexts(g, 2, 4), (Texts{u"Coded %:", u"14%", u"29%", u"71%", u"79%"}));
    EXPECT_EQ(RowTexts(g, 3, 4), (Texts{u"Tested %:", u"17%", u"50%", u"50%", u"83%"}));
    // Each pair is the total with its increase over the day before: 8 - 4 = 4, 15 - 8 = 7 and 18 -
    // 15 = 3.
    EXPECT_EQ(RowTexts(g, 4, 4), (Texts{u"Done:", u"4/4", u"8/4", u"15/7", u"18/3"}));
    EXPECT_EQ(RowTexts(g, 5, 4), (Texts{u"Coded:", u"2/2", u"4/2", u"10/6", u"11/1"}));
    EXPECT_EQ(RowTexts(g, 6, 0), (Texts{u"Story ID, Task#", u"Story Name, Task Name", u"Assigned 1",
                                        u"Assigned 2", u"Tested:", u"1/1", u"3/2", u"3", u"5/2"}));
    // XP percentages are bold without the value; a day that added nothing is black.
    EXPECT_TRUE(IsBold(g, 1, 5));
    // Column 7 is the third day, where "Tested" stayed at 3. Column 8 rose from 3 to 5 and is red.
    EXPECT_EQ(TextColour(g, 6, 7), kBlack);
    EXPECT_EQ(TextColour(g, 6, 8), kRed);

    // Story rows: ID and name cells, the story's percentage.
    EXPECT_EQ(RowTexts(g, 7, 0),
              (Texts{u"S-1", u"Login", u"", u"", u"Done  %:", u"21%", u"43%", u"79%", u"93%"}));
    EXPECT_TRUE(g.GetItemFont(7, 0).lfUnderline);
    EXPECT_TRUE(IsBold(g, 7, 0) && IsBold(g, 7, 1));
    EXPECT_EQ(TextColour(g, 7, 0), RGB(0, 0, 128));
    EXPECT_EQ(BackColour(g, 7, 0), RGB(235, 235, 250));
    EXPECT_EQ(BackColour(g, 7, 1), RGB(240, 240, 255));
    EXPECT_EQ(Image(g, 7, 0), -1);
    // S-2 is made of change requests issued on day 3: nothing to measure before.
    EXPECT_EQ(RowTexts(g, 11, 0),
              (Texts{u"S-2", u"Reports", u"", u"", u"Done  %:", u"", u"", u"33%", u"50%"}));
    EXPECT_EQ(BackColour(g, 11, 5), kWhite);
    EXPECT_TRUE(IsReadOnly(g, 11, 6));
    // S-3 is finished: its ID cell and its last days carry the finished sign.
    EXPECT_EQ(RowTexts(g, 14, 4), (Texts{u"Done  %:", u"50%", u"100%", u"100%", u"100%"}));
    EXPECT_EQ(Image(g, 14, 0), 0);
    EXPECT_EQ(Image(g, 14, 6), 0);
    EXPECT_EQ(Image(g, 14, 5), -1);

    // Task rows: number link, name, assignees; editable day cells.
    EXPECT_EQ(RowTexts(g, 8, 0).at(0), u"1");
    EXPECT_EQ(RowTexts(g, 8, 0).at(1), u"Form");
    EXPECT_EQ(RowTexts(g, 8, 0).at(2), u"ann");
    EXPECT_EQ(RowTexts(g, 13, 0).at(1), u"Print");
    EXPECT_TRUE(g.GetItemFont(13, 1).lfItalic);  // a change request
    // The values of the "Tests" row, at row 9. Its label cell in column 4 is read-only, and its
    // day cells can be edited.
    EXPECT_EQ(RowTexts(g, 9, 5), (Texts{u"-", u"1", u"1", u"3"}));
    EXPECT_FALSE(IsReadOnly(g, 9, 6));
    EXPECT_TRUE(IsReadOnly(g, 9, 4));
}

TEST(IterationGrid, ScrumLabelsAndValuesBesideThePercentages) {
    FilledGrid f("timegrid-scrum.kstt");
    const IterationGrid& g = *f.grid;
    // SCRUM follows each percentage with the running done in parentheses, and none of them is
    // bold.
    EXPECT_EQ(RowTexts(g, 1, 4), (Texts{u"Done %:", u"17% (4)", u"33% (8)", u"63% (15)", u"75% (18)"}));
    EXPECT_FALSE(IsBold(g, 1, 5));
    EXPECT_EQ(RowTexts(g, 4, 4), (Texts{u"Done today/to do:", u"4/12", u"4/8", u"7/7", u"3/6"}));
    EXPECT_EQ(g.GetItemText(5, 4), u"Coded today/to do:");
    EXPECT_EQ(g.GetItemText(6, 4), u"Tested today/to do:");
    EXPECT_EQ(RowTexts(g, 7, 4), (Texts{u"Done  %:", u"20% (3)", u"40% (6)", u"73% (11)", u"87% (13)"}));
    EXPECT_EQ(RowTexts(g, 8, 5), (Texts{u"2/6", u"2/4", u"4/0", u"0/0"}));
}

TEST(IterationGrid, LastDayOnlyShowsTheLastPassedDayWithItsDeltaAgainstTheDayBefore) {
    TestGridContext context;
    context.lastDayOnly = true;
    FilledGrid f("timegrid-xp.kstt", context);
    const IterationGrid& g = *f.grid;
    // Five fixed columns plus one for the last passed day.
    EXPECT_EQ(g.GetColumnCount(), 6);
    EXPECT_EQ(g.GetItemText(0, 5), u"Mar 05");
    EXPECT_EQ(g.GetItemText(1, 5), u"82%");
    // The delta 3 still counts from the third day's 15, which this mode does not show.
    EXPECT_EQ(g.GetItemText(4, 5), u"18/3");
    EXPECT_EQ(g.GetItemText(7, 5), u"93%");
    EXPECT_EQ(g.GetItemText(9, 5), u"3");
}

TEST(IterationGrid, NoPassedDayShowsOnlyTheFixedBands) {
    for (bool lastDayOnly : {false, true}) {
        GridFixture fixture("timegrid-xp.kstt");
        // A track date seven days before the first work day leaves no passed day.
        fixture.GetIteration()->SetTrackDate(fixture.GetIteration()->workDay.front() - 7 * 86400);
        TestGridContext context;
        context.lastDayOnly = lastDayOnly;
        IterationGrid grid(&context, fixture.GetIteration(), nullptr, test::MakeMeasurer());
        grid.Rebuild();
        grid.LoadValues();
        // Only the fixed columns remain in both modes, while the story and task rows are still
        // built.
        EXPECT_EQ(grid.GetColumnCount(), 5) << lastDayOnly;
        EXPECT_EQ(grid.GetFixedColumnCount(), 5);
        EXPECT_EQ(grid.GetItemText(7, 0), u"S-1");
    }
}

TEST(IterationGrid, DaysBeforeAnyTaskIsInScopeAreEmptyInTheTotals) {
    GridFixture fixture("timegrid-xp.kstt");
    Iteration& iteration = *fixture.GetIteration();
    // The third story is erased first so that index 0 still names the first story. Only S-2
    // remains, and its change requests start on day 3.
    iteration.stories.erase(iteration.stories.begin() + 2);
    iteration.stories.erase(iteration.stories.begin());
    EXPECT_EQ(CountDaysWithoutScope(iteration), 2);
    TestGridContext context;
    IterationGrid grid(&context, &iteration, nullptr, test::MakeMeasurer());
    grid.Rebuild();
    grid.LoadValues();
    // The first two days have no task in scope, so the totals there are blank.
    EXPECT_EQ(RowTexts(grid, 1, 5), (Texts{u"", u"", u"33%", u"50%"}));
    // No testing task: nothing to measure against.
    EXPECT_EQ(RowTexts(grid, 3, 5), (Texts{u"", u"", u"n/a", u"n/a"}));
    EXPECT_EQ(BackColour(grid, 1, 6), kWhite);
}

TEST(IterationGrid, FiltersChooseTheTaskRowsAndStoriesKeepTheirRows) {
    struct Case {
        int32_t workType;
        int status;
        std::vector<int> storyRows;
        std::vector<std::u16string> taskNames;
    };
    const Case cases[] = {
        {-1, 0, {7, 11, 14}, {u"Form", u"Tests", u"Plan", u"Export", u"Print", u"Docs"}},
        {-1, 1, {7, 9, 12}, {u"Tests", u"Export", u"Print"}},
        {-1, 2, {7, 10, 11}, {u"Form", u"Plan", u"Docs"}},
        {-1, 3, {7, 8, 9}, {}},
        {2, 0, {7, 9, 10}, {u"Tests", u"Docs"}},
    };
    for (const Case& c : cases) {
        TestGridContext context;
        context.workType = c.workType;
        context.status = c.status;
        FilledGrid f("timegrid-xp.kstt", context);
        const IterationGrid& g = *f.grid;
        std::vector<int> storyRows;
        std::vector<std::u16string> taskNames;
        // Only story rows carry the "Done  %:" label, with two spaces, in column 4. Every other
        // row after the fixed bands is a task row.
        for (int row = 7; row < g.GetRowCount(); ++row) {
            if (g.GetItemText(row, 4) == u"Done  %:")
                storyRows.push_back(row);
            else
                taskNames.push_back(g.GetItemText(row, 1));
        }
        EXPECT_EQ(storyRows, c.storyRows) << c.workType << " " << c.status;
        EXPECT_EQ(taskNames, c.taskNames) << c.workType << " " << c.status;
        // The totals always count every task.
        EXPECT_EQ(g.GetItemText(1, 8), u"82%");
    }
}

TEST(IterationGrid, AFailingDayCellIsNamedByStoryAndTaskAndFocused) {
    GridFixture fixture("timegrid-xp.kstt");
    // A story ID with a placeholder of its own is shown as it is.
    fixture.GetStory(0)->shortName = "A%2%B";
    TestGridContext context;
    IterationGrid grid(&context, fixture.GetIteration(), nullptr, test::MakeMeasurer());
    grid.Rebuild();
    grid.LoadValues();
    EXPECT_FALSE(grid.IsModified());
    // SetItemText, unlike the plain setter used elsewhere, makes the grid report a modification.
    grid.SetItemText(10, 6, u"x");
    EXPECT_TRUE(grid.IsModified());

    std::u16string message;
    unsigned controlId = 0;
    bool isEdit = false;
    EXPECT_FALSE(grid.Validate(message, controlId, isEdit));
    // The message starts with the story ID and then the task's number within its story, followed
    // by the row's own error.
    EXPECT_EQ(message, u"Story 'A%2%B'\nTask 3\nError: Done Sum x for " +
                           fixture.GetIteration()->FormatWorkDay(2) + u" does not match format XXX.XX");
    EXPECT_EQ(StoryMatrixList::FailingStoryIndex(), 0);
    // The cell to focus is the one remembered by the last Validate.
    grid.FocusErrorCell();
    EXPECT_EQ(grid.GetFocusCell(), CCellID(10, 6));

    // The second failure is in the third story's first task.
    grid.SetItemText(10, 6, u"1");
    grid.SetItemText(15, 8, u"9");
    EXPECT_FALSE(grid.Validate(message, controlId, isEdit));
    EXPECT_EQ(StoryMatrixList::FailingStoryIndex(), 2);
    // Only the start of the message is checked: the story and task lines.
    EXPECT_EQ(message.substr(0, 22), u"Story 'S-3'\nTask 1\nErr");
    grid.FocusErrorCell();
    EXPECT_EQ(grid.GetFocusCell(), CCellID(15, 8));

    grid.SetItemText(15, 8, u"2");
    EXPECT_TRUE(grid.Validate(message, controlId, isEdit));
    EXPECT_EQ(StoryMatrixList::FailingStoryIndex(), -1);
}

TEST(IterationGrid, SavingWritesTheDaysAndRefreshesTotalsAndFinishedSigns) {
    FilledGrid f("timegrid-xp.kstt");
    IterationGrid& g = *f.grid;
    g.SetItemText(9, 8, u"4");  // "Tests" done on the last day
    // LoadValues after SaveValues refills every cell from the model, which clears the modified
    // state and updates the totals.
    g.SaveValues();
    g.LoadValues();
    EXPECT_FLOAT_EQ(f.fixture.GetStory(0)->tasks[1]->days[3].done, 4.0f);
    EXPECT_FALSE(g.IsModified());
    // The tested total rises from 3 to 6, with a delta of 3, and the overall done percentage rises
    // to 86%.
    EXPECT_EQ(g.GetItemText(1, 8), u"86%");
    EXPECT_EQ(g.GetItemText(6, 8), u"6/3");
    EXPECT_EQ(Image(g, 7, 0), 0);  // S-1 has nothing left
}

class IterationGridWindow : public ::testing::Test {
protected:
    void SetUp() override {
        grid = new IterationGrid(&context, fixture.GetIteration(), nullptr, test::MakeMeasurer());
        grid->Rebuild();
        grid->LoadValues();
        grid->resize(700, 600);
        grid->show();
        // Cell bounds and clicks need a shown, exposed window with its final size.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid));
    }
    // The QPointer reads null once the grid is deleted, and deleting a null pointer does nothing,
    // so this also holds after a test has destroyed the grid.
    void TearDown() override { delete grid.data(); }
    QPoint Centre(int row, int col) {
        GridRect r;
        // GetCellBounds returns false when it has no bounds for the cell, and the test then fails
        // here.
        EXPECT_TRUE(grid->GetCellBounds(row, col, r));
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    GridFixture fixture{"timegrid-xp.kstt"};
    TestGridContext context;
    QPointer<IterationGrid> grid;
};

TEST_F(IterationGridWindow, LabelClicksAskForTheirNodeAndOtherClicksDoNot) {
    // Only the task number (8, 0) and the story ID (7, 0) are links. The story name, the totals
    // label and the task name request nothing.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(8, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(7, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(7, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(1, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(8, 1));
    ASSERT_EQ(context.requests.size(), 2u);
    EXPECT_EQ(context.requests[0], fixture.GetStory(0)->tasks[0].get());
    EXPECT_EQ(context.requests[1], fixture.GetStory(0));

    // Without a tree there is nowhere to select, so a click on a link sends no request.
    context.hasTree = false;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(9, 0));
    EXPECT_EQ(context.requests.size(), 2u);
}

TEST_F(IterationGridWindow, TheSelectionMayDestroyTheGridAfterTheClick) {
    // As the tree does: the selection runs after the click and destroys the sheet.
    context.onRequest = [this](const ModelObject&) {
        QMetaObject::invokeMethod(
            qApp, [this] { delete grid.data(); }, Qt::QueuedConnection);
    };
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, Centre(12, 0));
    // The press on a link leaves the grid in MOUSE_NOTHING mode.
    EXPECT_EQ(grid->GetMouseMode(), CGridCtrl::MOUSE_NOTHING);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, Centre(12, 0));
    QApplication::processEvents();
    // The grid was destroyed by the queued call, and the click produced exactly one request.
    EXPECT_TRUE(grid.isNull());
    EXPECT_EQ(context.requests.size(), 1u);
}

TEST_F(IterationGridWindow, TheHandCursorShowsOverLinks) {
    QTest::mouseMove(grid->viewport(), Centre(8, 0));
    EXPECT_EQ(grid->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(grid->viewport(), Centre(8, 1));
    EXPECT_NE(grid->viewport()->cursor().shape(), Qt::PointingHandCursor);
    // A finished story's ID, with image 0, is a link too.
    QTest::mouseMove(grid->viewport(), Centre(14, 0));
    EXPECT_EQ(grid->viewport()->cursor().shape(), Qt::PointingHandCursor);
}

TEST(IterationGridShown, TheLatestDayComesIntoViewOnceTheGridHasItsSize) {
    GridFixture fixture("timegrid-xp.kstt");
    TestGridContext context;
    // As on a page: built and filled while still a child of its default size.
    QWidget page;
    auto* grid = new IterationGrid(&context, fixture.GetIteration(), &page, test::MakeMeasurer());
    grid->Rebuild();
    grid->LoadValues();
    // The scroll is asked for while the grid still has its default size as a child of the page.
    grid->ScrollToLastColumn();
    // Room for the label columns and about two days.
    const int width = grid->GetFixedColumnsWidth() + 2 * grid->GetColumnWidth(5) + 30;
    // The grid must be wider than the view, or scrolling would not be needed.
    ASSERT_LT(width, grid->GetTotalWidth());
    page.resize(width, 300);
    grid->setGeometry(0, 0, width, 300);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    GridRect last;
    ASSERT_TRUE(grid->GetCellBounds(0, grid->GetColumnCount() - 1, last));
    // The last column starts past the label columns and inside the view, so it is in view after
    // the resize.
    EXPECT_GT(last.left, grid->GetFixedColumnsWidth());
    EXPECT_LT(last.left, width);
}

}  // namespace
}  // namespace km
