// Filling and saving the done-sum row: its cells and labels, what each
// text writes into the task's day records in XP and SCRUM, the tolerance
// for unchanged values, the sync status and the reporting-date reminder.
#include "core/Dates.h"
#include "grid/DoneSumRow.h"
#include "grid/GridDocumentSettings.h"
#include "grid/RowsTestTools.h"
#include "grid/TaskRowBlock.h"
#include "platform/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <cmath>

namespace km {
namespace {

using test::FakePageControls;
using test::ProjectWithIteration;
using test::RowTexts;
using test::WorkDate;

constexpr int32_t kXP = ProjectTypeXP;
constexpr int32_t kScrum = ProjectTypeScrum;

class DoneSumSave : public ::testing::Test {
protected:
    // Each call replaces the project and the task. Starting from SyncSynchronized lets a test see
    // whether a save changed the status.
    void Build(int32_t type, int passed, float estimate) {
        p = std::make_unique<ProjectWithIteration>(type, 8, passed);
        task = p->AddTask(estimate);
        task->syncStatus = SyncSynchronized;
    }
    // A task-grid row, or with `inList` a row of a story's block.
    DoneSumRow& Row(bool inList = false) {
        // The block starts at grid row 7 and its first row belongs to the task, which is the only
        // one of its owner. List tests therefore read row 7, with the estimate label in column 4
        // and the values from column 5.
        if (inList) {
            BuildTaskRows(block, 7, &grid, task->owner, -1, 0, &settings);
            FillTaskRows(block);
            return *block.rows[0];
        }
        // The task-grid form, which the tests read at grid row 4 with values from column 1.
        row = std::make_unique<DoneSumRow>(&grid, 0, u"Closed:", task.get(), &controls, &settings);
        // Last-day-only mode shows one column for the last passed day. Otherwise every passed day
        // gets a column.
        row->Fill(settings.IsLastDayOnlyMode() ? 1 : task->GetPassedDayCount());
        return *row;
    }
    // `day` counts shown columns, not iteration days. In last-day-only mode, day 0 is the last
    // passed day.
    void Type(DoneSumRow& r, int day, const char16_t* text) {
        grid.SetItemTextPlain(r.GetGridRow(), r.GetFirstValueColumn() + day, text);
    }

    // A unique_ptr, so that Build can drop the previous project within one test.
    std::unique_ptr<ProjectWithIteration> p;
    TaskPtr task;
    FixedGridSettings settings;
    FakePageControls controls;
    GridStore grid{test::MakeMeasurer()};
    // Row() replaces this row each time it is called without `inList`. The block, by contrast, is
    // reused.
    std::unique_ptr<DoneSumRow> row;
    TaskRowBlock block;
    // The reminder test finds the shown prompts in this object's `shown` list.
    ScriptedPrompt prompt;
};

TEST_F(DoneSumSave, FillsXPTotalsAndScrumPairsWithTheWorkTypeLook) {
    Build(kXP, 3, 5);
    task->days[0].done = 2;
    task->days[1].done = 5;
    task->days[2].done = 5;
    DoneSumRow& xp = Row();
    // The second day's total first reaches the estimate of 5 and carries image 1. The first day,
    // at 2, carries none.
    EXPECT_EQ(RowTexts(grid, 4, 1), (std::vector<std::u16string>{u"2", u"5", u"5"}));
    EXPECT_EQ(grid.GetCell(4, 2)->GetImage(), 1);
    EXPECT_EQ(grid.GetCell(4, 1)->GetImage(), -1);
    EXPECT_FALSE(test::IsReadOnly(grid, 4, 1));
    EXPECT_EQ(grid.GetItemText(4, 0), u"Closed:");
    // Done: the task grid's label shows the tick but is no link.
    EXPECT_EQ(grid.GetCell(4, 0)->GetImage(), 1);
    EXPECT_EQ(grid.GetItemFont(4, 0).lfUnderline, 0);
    EXPECT_FALSE(xp.IsModified());

    Build(kScrum, 2, 8);
    task->workType = 2;
    task->change = true;
    task->changeDate = WorkDate(1);
    task->days[0] = {0, 3, 5};
    task->days[1] = {0, 0, 5};
    // The grid is shared across Build calls, so it is cleared before the list row is laid out at
    // row 7.
    grid.DeleteAllItems();
    DoneSumRow& listed = Row(true);
    // WorkDate(1) is the first day, so this change request clears no day and both pairs are shown.
    EXPECT_EQ(RowTexts(grid, 7, 5), (std::vector<std::u16string>{u"3/5", u"0/5"}));
    EXPECT_EQ(RowTexts(grid, 7, 0).front(), u"1");
    EXPECT_EQ(grid.GetItemText(7, 4), u"8");
    EXPECT_EQ(grid.GetItemFont(7, 0).lfUnderline, 1);
    for (int col : {0, 3, 5, 6}) {
        EXPECT_EQ(grid.GetItemFont(7, col).lfItalic, 1) << col;
        EXPECT_EQ(test::TextColour(grid, 7, col), RGB(64, 64, 255)) << col;
    }
    EXPECT_EQ(grid.GetCell(7, 0)->GetImage(), -1);
    EXPECT_FALSE(listed.IsModified());
}

TEST_F(DoneSumSave, ScrumTextsWithoutToDoImplyItFromTheDayBefore) {
    struct Case {
        const char16_t* day3;
        float done, toDo;
    } cases[] = {{u"2", 2, 4}, {u"7", 7, 0}, {u"2/9", 2, 9}, {u"", 0, 6}};
    for (const Case& c : cases) {
        Build(kScrum, 3, 10);
        task->days[0] = {0, 1, 9};
        task->days[1] = {0, 3, 6};
        DoneSumRow& r = Row();
        Type(r, 2, c.day3);
        EXPECT_TRUE(r.IsModified());
        r.SaveValues(false);
        EXPECT_EQ(task->days[2].doneDuringDay, c.done);
        EXPECT_EQ(task->days[2].todo, c.toDo);
        // Only the typed day is written, and the day before keeps its record.
        EXPECT_EQ(task->days[1], (TaskDayRecord{0, 3, 6}));
    }

    // With no day before, the estimate of 10 stands in: typing "2" leaves 10 - 2 = 8.
    Build(kScrum, 1, 10);
    DoneSumRow& first = Row();
    Type(first, 0, u"2");
    first.SaveValues(false);
    EXPECT_EQ(task->days[0].todo, 8);
}

TEST_F(DoneSumSave, XPTotalsAreWrittenAndAnEmptyCellStandsForZero) {
    Build(kXP, 3, 10);
    task->days = {{1, 0, 0}, {2, 0, 0}, {4, 0, 0}};
    DoneSumRow& r = Row();
    // An empty cell differs from the total 1, so it counts as a change and saves 0.
    Type(r, 0, u"");
    EXPECT_TRUE(r.IsModified());
    // A comma is accepted as the decimal separator, so "2,5" saves 2.5.
    Type(r, 1, u"2,5");
    r.SaveValues(false);
    EXPECT_EQ(task->days[0].done, 0);
    EXPECT_EQ(task->days[1].done, 2.5f);
    EXPECT_EQ(task->days[2].done, 4);
    EXPECT_EQ(task->syncStatus, SyncModified);
}

TEST_F(DoneSumSave, ValuesWithinTheToleranceAreNoChange) {
    for (const int32_t type : {kXP, kScrum}) {
        Build(type, 2, 10);
        DoneSumRow& r = Row();
        // The record is changed after the fill, so the tolerance test compares the typed text with
        // the record itself. 1.23456 against 1.2345 is no change, while 1.2347 is a change.
        task->days[1].done = 1.2345f;
        task->days[1].doneDuringDay = 1.2345f;
        task->days[1].todo = 3.5f;
        Type(r, 1, type == kXP ? u"1.23456" : u"1.23456/3.50004");
        EXPECT_FALSE(r.IsModified());
        r.SaveValues(false);
        EXPECT_EQ(task->syncStatus, SyncSynchronized);
        EXPECT_EQ(task->days[1].done, 1.2345f);
        Type(r, 1, type == kXP ? u"1.2347" : u"1.2347/3.5");
        EXPECT_TRUE(r.IsModified());
    }
}

TEST_F(DoneSumSave, SavingMarksAChangedTaskModifiedAndKeepsANewOneNew) {
    Build(kXP, 2, 10);
    // A task that has never been synchronised keeps SyncNew after a save, instead of becoming
    // SyncModified.
    task->syncStatus = SyncNew;
    DoneSumRow& r = Row();
    Type(r, 1, u"3");
    r.SaveValues(false);
    EXPECT_EQ(task->syncStatus, SyncNew);
    EXPECT_EQ(task->days[1].done, 3);
}

TEST_F(DoneSumSave, ATotalThatDoesNotParseLeavesItsRecordAlone) {
    // A negative total, as a file or a merge may bring, is shown as "-1.5",
    // which is no number text.
    Build(kXP, 2, 10);
    task->days[0].done = -1.5f;
    DoneSumRow& r = Row();
    EXPECT_EQ(grid.GetItemText(4, 1), u"-1.5");
    EXPECT_EQ(task->days[0].done, -1.5f);
    EXPECT_EQ(task->syncStatus, SyncSynchronized);
    // Left as shown, it is no change; typed again, it cannot be saved.
    EXPECT_FALSE(r.IsModified());
    // The trailing space makes the text differ from what the fill wrote, so the cell counts as
    // typed even though its number reads the same.
    Type(r, 0, u"-1.5 ");
    EXPECT_TRUE(r.IsModified());

    Build(kScrum, 2, 10);
    task->days[1] = {0, -2, 4};
    DoneSumRow& scrum = Row();
    EXPECT_EQ(grid.GetItemText(4, 2), u"-2/4");
    EXPECT_EQ(task->days[1], (TaskDayRecord{0, -2, 4}));
    EXPECT_EQ(task->syncStatus, SyncSynchronized);
    // A valid pair typed over the negative record replaces it whole.
    Type(scrum, 1, u"1/3");
    scrum.SaveValues(false);
    EXPECT_EQ(task->days[1], (TaskDayRecord{0, 1, 3}));
}

TEST_F(DoneSumSave, ChangeRequestDaysBeforeTheChangeDateAreClearedAndLeftAlone) {
    Build(kScrum, 4, 6);
    task->change = true;
    // Day indices 0 and 1 fall before the third work day. They are blank, white and read-only,
    // while column 3 stays editable.
    task->changeDate = WorkDate(3);
    task->days[0] = {0, 1, 1};
    DoneSumRow& r = Row();
    for (int col : {1, 2}) {
        EXPECT_EQ(grid.GetItemText(4, col), u"");
        EXPECT_EQ(grid.GetItemState(4, col), GVIS_READONLY);
        EXPECT_EQ(test::BackColour(grid, 4, col), RGB(255, 255, 255));
    }
    EXPECT_FALSE(test::IsReadOnly(grid, 4, 3));
    // What a cleared day implies is the model's to keep (ShownDayRecords).
    EXPECT_FALSE(r.IsModified());
    // Even with the flag that allows the reporting reminder, the cleared days write nothing back
    // into days[0].
    r.SaveValues(true);
    EXPECT_EQ(task->days[0], (TaskDayRecord{0, 1, 1}));
    EXPECT_EQ(task->syncStatus, SyncSynchronized);
}

// A display writes nothing, and an Apply writes only the cells the user
// changed: a precise value that a cell shows rounded stays precise.
TEST_F(DoneSumSave, CellsLeftAsFilledNeverOverwriteTheirPreciseValues) {
    for (const int32_t type : {kXP, kScrum}) {
        for (const bool inList : {false, true}) {
            Build(type, 3, 10);
            task->days = {{0.3333f, 0.3333f, 1.6667f}, {1, 1, 1}, {2, 1, 0.5f}};
            grid.DeleteAllItems();
            DoneSumRow& r = Row(inList);
            const int row = r.GetGridRow();
            const int first = r.GetFirstValueColumn();
            EXPECT_EQ(grid.GetItemText(row, first), type == kXP ? u"0.333" : u"0.333/1.667");
            EXPECT_EQ(task->days[0], (TaskDayRecord{0.3333f, 0.3333f, 1.6667f}));
            EXPECT_EQ(task->syncStatus, SyncSynchronized);
            EXPECT_FALSE(r.IsModified());

            Type(r, 2, type == kXP ? u"3" : u"1/0");
            EXPECT_TRUE(r.IsModified());
            r.SaveValues(true);
            EXPECT_EQ(task->days[0], (TaskDayRecord{0.3333f, 0.3333f, 1.6667f})) << type << inList;
            EXPECT_EQ(task->days[2], type == kXP ? (TaskDayRecord{3, 1, 0.5f}) : (TaskDayRecord{2, 1, 0}));
            EXPECT_EQ(task->syncStatus, SyncModified);

            // A cell typed over with the shown text is the user's value.
            r.FillValues();
            Type(r, 0, type == kXP ? u"0.333 " : u"0.333/1.667 ");
            r.SaveValues(false);
            EXPECT_EQ(task->days[0].todo, type == kXP ? 1.6667f : 1.667f);
            EXPECT_EQ(task->days[0].done, type == kXP ? 0.333f : 0.3333f);
        }
    }
}

TEST_F(DoneSumSave, ScrumSavesRefreshTheEstimateLabelOfListRowsOnly) {
    Build(kScrum, 2, 10);
    DoneSumRow& listed = Row(true);
    EXPECT_EQ(grid.GetItemText(7, 4), u"10");
    Type(listed, 1, u"2/12");
    listed.SaveValues(false);
    // The label is the done time plus the to-do: 2 + 12 = 14.
    EXPECT_EQ(grid.GetItemText(7, 4), u"14");

    DoneSumRow& inTaskGrid = Row();
    Type(inTaskGrid, 1, u"2/20");
    inTaskGrid.SaveValues(false);
    EXPECT_EQ(task->days[1].todo, 20);
    // The task-grid row writes the to-do into the model but puts no estimate label in its own grid
    // row.
    EXPECT_EQ(grid.GetItemText(4, 4), u"");
}

TEST_F(DoneSumSave, LastDayOnlySavesTheShownDayOnly) {
    settings.SetLastDayOnlyMode(true);
    Build(kXP, 3, 10);
    task->days = {{1, 0, 0}, {2, 0, 0}, {2, 0, 0}};
    DoneSumRow& r = Row();
    EXPECT_EQ(RowTexts(grid, 4, 1), (std::vector<std::u16string>{u"2"}));
    // The only shown column is the last passed day, day index 2, so the earlier records keep their
    // totals.
    Type(r, 0, u"6");
    r.SaveValues(false);
    EXPECT_EQ(task->days, (std::vector<TaskDayRecord>{{1, 0, 0}, {2, 0, 0}, {6, 0, 0}}));
}

// Work days around today, tracked up to `lateBy` days before today.
void TrackBeforeToday(Iteration& iteration, int lateBy) {
    const Date today = TodayDate();
    iteration.workDay.clear();
    for (int k = -6; k <= 0; ++k)
        iteration.workDay.push_back(today + k * kSecondsPerDay);
    iteration.SetTrackDate(today - lateBy * kSecondsPerDay);
}

TEST_F(DoneSumSave, TheReportingDateReminderComesOncePerRunWhenTheDateLooksForgotten) {
    const char* reminder =
        "'Last Reported Date' in 'General' tab does not match today's date.\n"
        "Probably you forgot to increment it before time reporting.";
    for (int lateBy = 0; lateBy <= 5; ++lateBy) {
        // The shown flag lasts for the whole run, so it is cleared for each case to test that case
        // on its own.
        DoneSumRow::ResetReportingWarningForTests();
        Build(kXP, 0, 10);
        TrackBeforeToday(*p->iteration, lateBy);
        DoneSumRow& r = Row();
        const size_t before = prompt.shown.size();
        // A save without the flag never prompts.
        r.SaveValues(false);
        EXPECT_EQ(prompt.shown.size(), before) << lateBy;
        r.SaveValues(true);
        r.SaveValues(true);
        // The reminder appears only when the track date is 1 to 3 days behind today. It does not
        // appear at 0 days or at 4 or 5, and two flagged saves give at most one prompt.
        const bool expected = lateBy >= 1 && lateBy <= 3;
        ASSERT_EQ(prompt.shown.size(), before + (expected ? 1 : 0)) << lateBy;
        if (expected) {
            EXPECT_EQ(prompt.Text(before), reminder);
            EXPECT_EQ(prompt.shown.back().icon, PromptIcon::Warning);
            EXPECT_EQ(prompt.shown.back().buttons, PromptButtons::Ok);
        }
    }

    // Never for a task that was added and not yet applied; and only once a run.
    DoneSumRow::ResetReportingWarningForTests();
    Build(kXP, 0, 10);
    TrackBeforeToday(*p->iteration, 2);
    // A task that is new and not yet applied never triggers the reminder, and its save leaves the
    // flag unset.
    task->isNew = true;
    const size_t before = prompt.shown.size();
    Row().SaveValues(true);
    EXPECT_EQ(prompt.shown.size(), before);
    task->isNew = false;
    // `row` is the row that the Row() call above created, now for a task that is no longer new.
    row->SaveValues(true);
    EXPECT_TRUE(DoneSumRow::IsReportingWarningShown());
    Build(kScrum, 0, 10);
    TrackBeforeToday(*p->iteration, 2);
    // The flag is still set after the project changes, so this save adds no second prompt.
    Row().SaveValues(true);
    EXPECT_EQ(prompt.shown.size(), before + 1);
}

}  // namespace
}  // namespace km
