// Validation of the done-sum row: every message in XP and SCRUM, the cell
// that the pages focus after a failure and the block form of the messages.
#include "grid/DoneSumRow.h"
#include "grid/GridDocumentSettings.h"
#include "grid/RowsTestTools.h"
#include "grid/TaskRowBlock.h"

#include <gtest/gtest.h>

namespace km {
namespace {

using test::FakePageControls;
using test::ProjectWithIteration;
using test::WorkDate;

constexpr int32_t kXP = ProjectTypeXP;
constexpr int32_t kScrum = ProjectTypeScrum;

// A task grid's done-sum row over `passed` days whose cells the test types into.
struct TaskGridRow {
    // The page's estimate control is set to 10, the number that the messages report.
    TaskGridRow(int32_t type, int passed, float estimate, bool lastDayOnly = false)
        : p(type, 8, passed), task(p.AddTask(estimate)), settings(lastDayOnly) {
        controls.estimate = u"10";
        row = std::make_unique<DoneSumRow>(&grid, passed, u"Closed:", task.get(), &controls, &settings);
        // With no passed day, even last-day-only mode fills zero columns.
        row->Fill(settings.IsLastDayOnlyMode() && passed > 0 ? 1 : passed);
    }
    // The texts go to grid row 4 from column 1 onward, one shown day per cell.
    void Type(std::initializer_list<const char16_t*> texts) {
        int col = 1;
        for (const char16_t* text : texts)
            grid.SetItemTextPlain(4, col++, text);
    }
    // The outputs are reset first so each call reports only its own result. `isEdit` starts true,
    // so the tests see the row set it to false.
    bool Validate() {
        message.clear();
        controlId = 0;
        isEdit = true;
        return row->Validate(message, controlId, isEdit);
    }

    ProjectWithIteration p;
    TaskPtr task;
    FixedGridSettings settings;
    FakePageControls controls;
    GridStore grid{test::MakeMeasurer()};
    std::unique_ptr<DoneSumRow> row;
    std::u16string message;
    unsigned controlId = 0;
    bool isEdit = true;
};

// A `failingColumn` of -1 means no cell is reported.
struct Case {
    int32_t type;
    std::initializer_list<const char16_t*> cells;
    std::u16string message;
    int failingColumn;
};

TEST(DoneSumValidate, EveryDayMessageWithTheFailingCell) {
    // The failing column is the day index plus 1. The cases cover a total above the estimate of
    // 10, a total below the day before, malformed or negative numbers, and an empty to-do. In
    // "1/2/3", the text after the first slash is taken as the to-do.
    const Case cases[] = {
        {kXP, {u"2", u"5", u"12"}, u"Done Sum 12 for Mar 04 is greater than task estimation 10.00", 3},
        {kXP, {u"5", u"3"}, u"Done Sum 5 for Mar 02 is greater than Done Sum 3 for Mar 03.", 1},
        {kXP, {u"1", u"4.5.1"}, u"Done Sum 4.5.1 for Mar 03 does not match format XXX.XX", 2},
        {kXP, {u"4a"}, u"Done Sum 4a for Mar 02 does not match format XXX.XX", 1},
        {kXP, {u"-3"}, u"Done Sum -3 for Mar 02 does not match format XXX.XX", 1},
        // Digits beyond what the model's numbers hold are no amount either.
        {kXP,
         {u"1000000000000000000000000000000000000000"},
         u"Done Sum 1000000000000000000000000000000000000000 for Mar 02 does not match format XXX.XX",
         1},
        {kScrum, {u"1", u"3/"}, u"To Do for Mar 03 is empty", 2},
        {kScrum, {u"3/x"}, u"To Do x for Mar 02 does not match format XXX.XX", 1},
        {kScrum, {u"3/-1"}, u"To Do -1 for Mar 02 does not match format XXX.XX", 1},
        {kScrum, {u"1/2/3"}, u"To Do 2/3 for Mar 02 does not match format XXX.XX", 1},
        {kScrum,
         {u"2", u"x1/4"},
         u"Done Today x1 for Mar 03 does not match format X or X/Y where X is done time and Y is todo time",
         2},
        {kScrum,
         {u"-2"},
         u"Done Today -2 for Mar 02 does not match format X or X/Y where X is done time and Y is todo time",
         1},
    };
    for (const Case& c : cases) {
        TaskGridRow r(c.type, 3, 10);
        r.Type(c.cells);
        EXPECT_FALSE(r.Validate()) << test::WideToUtf8(c.message);
        EXPECT_EQ(r.message, c.message);
        // Every day-cell failure reports this same control id, with isEdit false, and row 4 as the
        // failing row.
        EXPECT_EQ(r.controlId, 1023u);
        EXPECT_FALSE(r.isEdit);
        EXPECT_EQ(DoneSumRow::FailingRow(), 4);
        EXPECT_EQ(DoneSumRow::FailingColumn(), c.failingColumn);
    }
}

TEST(DoneSumValidate, AcceptedTextsLeaveNoFailingCell) {
    // Accepted forms include a comma decimal, surrounding spaces, an empty cell, "-" and a
    // trailing dot. SCRUM also accepts an empty done part before the slash and a total with no
    // to-do.
    const Case cases[] = {
        {kXP, {u"4,5", u" 5 ", u"10"}, u"", -1},
        {kXP, {u"", u"-", u"3."}, u"", -1},
        {kScrum, {u"2", u"3/4", u"0,5/0"}, u"", -1},
        {kScrum, {u"", u"/1", u"12"}, u"", -1},
    };
    for (const Case& c : cases) {
        TaskGridRow r(c.type, 3, 10);
        r.Type(c.cells);
        EXPECT_TRUE(r.Validate()) << test::WideToUtf8(r.message);
        EXPECT_EQ(r.message, u"");
        EXPECT_EQ(DoneSumRow::FailingRow(), -1);
        EXPECT_EQ(DoneSumRow::FailingColumn(), -1);
    }
}

TEST(DoneSumValidate, TheEstimateComesFromThePageInTheTaskGridAndFromTheModelElsewhere) {
    TaskGridRow r(kXP, 2, 10);
    r.controls.estimate = u"5,5";
    r.Type({u"5", u"6"});
    // The page value "5,5" is the estimate here, not the task's 10 in the model.
    ASSERT_FALSE(r.Validate());
    // The estimate in the message keeps the width of its format.
    EXPECT_EQ(r.message, u"Done Sum 6 for Mar 03 is greater than task estimation  5.50");

    TaskRowBlock block;
    // The list block has no page controls, so the model's estimate of 10 applies to its row at
    // grid row 7, value column 5.
    BuildTaskRows(block, 7, &r.grid, r.task->owner, -1, 0);
    FillTaskRows(block);
    r.grid.SetItemTextPlain(7, 5, u"11");
    unsigned id = 0;
    bool edit = true;
    std::u16string message;
    ASSERT_FALSE(block.rows[0]->Validate(message, id, edit));
    EXPECT_EQ(message, u"Done Sum 11 for Mar 02 is greater than task estimation 10.00");
    EXPECT_EQ(DoneSumRow::FailingRow(), 7);
    EXPECT_EQ(DoneSumRow::FailingColumn(), 5);
}

TEST(DoneSumValidate, AChangeRequestDateOutsideTheIterationNamesItsDates) {
    for (const int32_t type : {kXP, kScrum}) {
        TaskGridRow r(type, 3, 10);
        r.controls.changeRequest = true;
        // With three passed days, WorkDate(4) lies after the track date. The message names the
        // start and the track date, saying "iteration" for XP and "sprint" for SCRUM.
        r.controls.changeDate = WorkDate(4);
        ASSERT_FALSE(r.Validate());
        EXPECT_EQ(r.message, type == kXP
                                 ? u"Change Request Date should be between iteration start Mar 02, 2026 "
                                   u"and track date Mar 04, 2026."
                                 : u"Change Request Date should be between sprint start Mar 02, 2026 "
                                   u"and track date Mar 04, 2026.");
        EXPECT_EQ(r.controlId, 1015u);
        EXPECT_FALSE(r.isEdit);
        // A change-date failure points at its own control and at no grid cell.
        EXPECT_EQ(DoneSumRow::FailingRow(), -1);

        // A date before the first work day also fails. The track date itself, WorkDate(3), is
        // accepted.
        r.controls.changeDate = test::Day(2026, 3, 1);
        EXPECT_FALSE(r.Validate());
        r.controls.changeDate = WorkDate(3);
        EXPECT_TRUE(r.Validate()) << test::WideToUtf8(r.message);
    }
}

TEST(DoneSumValidate, DaysBeforeTheChangeDateOnThePageAreNeitherCheckedNorModified) {
    TaskGridRow r(kXP, 3, 10);
    r.controls.changeRequest = true;
    r.controls.changeDate = WorkDate(3);
    // Columns 1 and 2 fall before the change date on the page, so "junk" there is ignored.
    r.Type({u"junk", u"-", u"2"});
    EXPECT_TRUE(r.Validate()) << test::WideToUtf8(r.message);
    // Column 3 goes back to "0", which matches the model and is no change. Typing "1" there is a
    // change.
    r.Type({u"junk", u"", u"0"});
    EXPECT_FALSE(r.row->IsModified());
    r.Type({u"junk", u"", u"1"});
    EXPECT_TRUE(r.row->IsModified());
}

TEST(DoneSumValidate, LastDayOnlyChecksTheShownTotalAgainstTheModelsDayBefore) {
    for (const int passed : {2, 4}) {
        TaskGridRow r(kXP, passed, 10, true);
        // The shown column is the last passed day. The day before it, index passed - 2, has a
        // total of 5, and the shown total of 3 is below it.
        r.task->days[passed - 2].done = 5;
        r.Type({u"3"});
        ASSERT_FALSE(r.Validate()) << passed;
        const std::u16string before = passed == 2 ? u"Mar 02" : u"Mar 04";
        const std::u16string shown = passed == 2 ? u"Mar 03" : u"Mar 05";
        EXPECT_EQ(r.message,
                  u"Done Sum 5 for " + before + u" is greater than Done Sum 3 for " + shown + u".");
        // The day before has no cell: the shown one is focused.
        EXPECT_EQ(DoneSumRow::FailingColumn(), 1);
        r.Type({u"5"});
        EXPECT_TRUE(r.Validate());
    }
}

TEST(DoneSumValidate, BlockMessagesNameTheFailingTasksPosition) {
    ProjectWithIteration p(kScrum, 5, 2);
    for (int i = 0; i < 3; ++i)
        p.AddTask(10);
    GridStore grid(test::MakeMeasurer());
    TaskRowBlock block;
    StoryPtr story = p.iteration->FindStoryById("S1");
    // The story's three tasks take grid rows 7, 8 and 9, with day values from column 5, so column
    // 6 is day index 1.
    BuildTaskRows(block, 7, &grid, story.get(), -1, 0);
    ASSERT_EQ(block.rows.size(), 3u);
    FillTaskRows(block);
    EXPECT_EQ(block.rows[1]->GetGridRow(), 8);
    grid.SetItemTextPlain(8, 6, u"1/");
    // The third task is invalid too, but the message names only the second. The first failure in
    // block order is the one reported.
    grid.SetItemTextPlain(9, 6, u"zzz");

    std::u16string message;
    unsigned id = 0;
    bool edit = true;
    ASSERT_FALSE(ValidateTaskRows(block, message, id, edit));
    // The task number in the message is the zero-based position plus 1.
    EXPECT_EQ(message, u"Task 2\nError: To Do for Mar 03 is empty");
    EXPECT_EQ(DoneSumRow::FailingTaskPosition(), 1);
    EXPECT_EQ(DoneSumRow::FailingRow(), 8);
    EXPECT_EQ(DoneSumRow::FailingColumn(), 6);
    EXPECT_EQ(id, 1023u);

    grid.SetItemTextPlain(8, 6, u"1/2");
    grid.SetItemTextPlain(9, 6, u"1");
    EXPECT_TRUE(ValidateTaskRows(block, message, id, edit));
    EXPECT_EQ(DoneSumRow::FailingTaskPosition(), -1);
}

}  // namespace
}  // namespace km
