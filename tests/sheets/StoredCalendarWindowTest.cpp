// An iteration's General page in the real main window shows a stored
// calendar as stored: a budget day and an unlisted day inside the span from
// start to end stay out of the work dates, the page is unmodified, and it
// is left without a question. Stored dates that fail a check are named in
// the status pane and do not hold the user on the page.
#include <QPushButton>
#include <QtTest/QTest>

#include "AppWindowFixture.h"
#include "core/TextEncoding.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "sheets/IterationGeneralPage.h"
#include "sheets/IterationPropSheet.h"
#include "sheets/WeekendListBox.h"

namespace km::test {
namespace {

class StoredCalendarWindowTest : public ::testing::Test, public AppWindowFixture {
protected:
    void SetUp() override { StartActive("iteration-with-budget-day.kstt"); }
    void TearDown() override { Stop(); }

    Iteration& Backlog() const { return *Document().GetProject().iterations[0]; }
    Iteration& Zurich() const { return *Document().GetProject().iterations[1]; }
    // From the project's node, so that the iteration's sheet is made anew.
    IterationPropSheet& ShowGeneralPage() { return ShowGeneralPage(Zurich()); }
    IterationPropSheet& ShowGeneralPage(Iteration& iteration) {
        Tree().SelectNode(Tree().NodeOf(&Document().GetProject()));
        Settle();
        Tree().SelectNode(Tree().NodeOf(&iteration));
        Settle();
        auto* sheet = dynamic_cast<IterationPropSheet*>(Sheet());
        EXPECT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->ChangePage(IterationPropSheet::General));
        Settle();
        return *sheet;
    }
    std::vector<int> ShownDays(const WeekendListBox& list) const {
        std::vector<int> days;
        for (Date date : list.Dates())
            days.push_back(DateToSystemTime(date).wDay);
        return days;
    }
};

}  // namespace

TEST_F(StoredCalendarWindowTest, AStoredCalendarShowsUnmodifiedAndIsLeftWithoutAQuestion) {
    ASSERT_EQ(Zurich().name, "Iteration 1 – Zürich");
    IterationPropSheet& sheet = ShowGeneralPage();
    IterationGeneralPage& page = *sheet.GeneralPage();
    EXPECT_EQ(ShownDays(*page.WorkList()), (std::vector<int>{5, 6, 7, 9, 12, 13}));
    EXPECT_EQ(ShownDays(*page.NoWorkList()), std::vector<int>{8});
    EXPECT_EQ(ShownDays(*page.BudgetList()), std::vector<int>{10});
    EXPECT_FALSE(page.IsModified());
    EXPECT_EQ(sheet.ApplyButton()->text(), "Unchanged");
    EXPECT_FALSE(sheet.UndoButton()->isEnabled());
    EXPECT_TRUE(Frame().GetValidationText().empty());

    EXPECT_TRUE(sheet.ChangePage(IterationPropSheet::Stories));
    Settle();
    EXPECT_TRUE(prompt->shown.empty());
    Tree().SelectNode(Tree().NodeOf(&Document().GetProject()));
    Settle();
    EXPECT_TRUE(prompt->shown.empty());
    EXPECT_FALSE(Document().IsModified());
}

// The backlog has no calendar and a last reported date long past: its page
// builds none, so there is no edit to keep and no start for the date to
// fall before.
TEST_F(StoredCalendarWindowTest, AnIterationWithoutACalendarShowsUnmodifiedAndValid) {
    ASSERT_EQ(Backlog().name, "PRODUCT BACKLOG");
    ASSERT_TRUE(Backlog().workDay.empty() && Backlog().noWorkDay.empty());
    IterationPropSheet& sheet = ShowGeneralPage(Backlog());
    IterationGeneralPage& page = *sheet.GeneralPage();
    EXPECT_TRUE(ShownDays(*page.WorkList()).empty());
    EXPECT_FALSE(page.IsModified());
    EXPECT_EQ(sheet.ApplyButton()->text(), "Unchanged");
    EXPECT_FALSE(sheet.UndoButton()->isEnabled());
    EXPECT_TRUE(Frame().GetValidationText().empty()) << WideToUtf8(Frame().GetValidationText());

    EXPECT_TRUE(sheet.ChangePage(IterationPropSheet::Stories));
    Settle();
    EXPECT_TRUE(prompt->shown.empty());
    EXPECT_FALSE(Document().IsModified());
}

TEST_F(StoredCalendarWindowTest, StoredDatesThatFailACheckAreNamedAndDoNotHoldTheUser) {
    // A budget day that is a work day too, as another writer may store it.
    Zurich().notTrackedDay.insert(Zurich().notTrackedDay.begin(), Zurich().workDay[3]);
    IterationPropSheet& sheet = ShowGeneralPage();
    EXPECT_FALSE(sheet.GeneralPage()->IsModified());
    EXPECT_EQ(sheet.ApplyButton()->text(), "Unchanged");
    EXPECT_EQ(Frame().GetValidationText(),
              u"Date '09 Mar 12, Fri' is included both in 'Work Dates' and 'Not Tracked Budget Dates'");
    EXPECT_TRUE(sheet.ChangePage(IterationPropSheet::Stories));
    Settle();
    EXPECT_TRUE(prompt->shown.empty());
    EXPECT_TRUE(Frame().GetValidationText().empty());
}

}  // namespace km::test
