// The iteration's General page: its checks in XP and SCRUM wording, the
// questions of an apply, the calendar built from start and end, budget
// dates, and the weekend colours of the date lists.
#include "IterationSheetFixture.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "grid/StatusGrid.h"
#include "sheets/AddDateDlg.h"
#include "sheets/IterationGeneralPage.h"
#include "sheets/WeekendListBox.h"

namespace km::test {
namespace {

// A March 2026 date at 02:00 UTC, the hour of the days stored in the fixture files, so it compares
// equal to a stored day.
Date Mar(int day) {
    return MakeUtcTime(2026, 3, day, 2, 0, 0);
}

// The page reacts to a picker's date change as it would to the user's, so a call here reruns the
// list rebuild that the checks rely on.
void SetDay(QDateEdit* picker, int year, int month, int day) {
    picker->setDate(QDate(year, month, day));
}

class GeneralPageTest : public IterationSheetTest {
protected:
    // Adds a second iteration named "Iteration 2" (not marked new) and rebuilds the tree so the
    // name checks have a sibling name to clash with; the sheet returned is the first iteration's.
    IterationGeneralPage& OpenPage(const char* fixture) {
        doc = Open(fixture);
        Project& project = doc->GetProject();
        project.AddIteration("Iteration 2")->isNew = false;
        Frame(*doc).Tree()->RebuildTree();
        sheet = Select(*doc);
        return *sheet->GeneralPage();
    }
    // Gives "ok" when Validate passes, otherwise its message in UTF-8; when asked, it also stores
    // the objectName of the widget Validate blamed, or "none" if it blamed none.
    std::string Check(IterationGeneralPage& page, std::string* control = nullptr) {
        std::u16string message;
        QWidget* failing = nullptr;
        bool isEdit = false;
        if (page.Validate(message, failing, isEdit))
            return "ok";
        if (control)
            *control = failing ? failing->objectName().toStdString() : "none";
        return WideToUtf8(message);
    }
    KestrelmondeDoc* doc = nullptr;
    IterationPropSheet* sheet = nullptr;
};

struct NameCase {
    QString name;
    const char* xp;
    const char* scrum;
};

TEST_F(GeneralPageTest, NameChecksInBothWordings) {
    // Each case gives the expected text in XP wording, then in SCRUM wording; names are trimmed
    // before the length and uniqueness checks, so 40 x's padded by spaces pass, uniqueness ignores
    // case so " iteration 2 " clashes with "Iteration 2", and "ITERATION 1" passes because it is
    // the edited iteration's own name.
    const std::vector<NameCase> cases = {
        {"", "Iteration name cannot be empty.", "Sprint name cannot be empty."},
        {"   ", "Iteration name cannot consist of whitespaces.",
         "Sprint name cannot consist of whitespaces."},
        {QString(41, 'x'), "Iteration name cannot contain more than 40 characters.",
         "Sprint name cannot contain more than 40 characters."},
        {"  " + QString(40, 'x') + "  ", "ok", "ok"},
        {" iteration 2 ", "Iteration name 'iteration 2' is not unique.",
         "Sprint name 'iteration 2' is not unique."},
        {"ITERATION 1", "ok", "ok"},
        {"A%2%B", "ok", "ok"},
    };
    // Both fixtures run in one test; closing all documents after each pass lets the next OpenPage
    // start from a fresh copy.
    for (const char* fixture : {"timegrid-xp.kstt", "timegrid-scrum.kstt"}) {
        const bool xp = std::string(fixture) == "timegrid-xp.kstt";
        IterationGeneralPage& page = OpenPage(fixture);
        for (const NameCase& c : cases) {
            page.NameEdit()->setText(c.name);
            std::string control;
            EXPECT_EQ(Check(page, &control), xp ? c.xp : c.scrum)
                << fixture << " '" << c.name.toStdString() << "'";
            // Every failing name case puts the blame on the name edit, edit1001.
            if (std::string(c.xp) != "ok") {
                EXPECT_EQ(control, "edit1001");
            }
        }
        documents.CloseAllDocuments();
    }
}

TEST_F(GeneralPageTest, ScheduleChecks) {
    IterationGeneralPage& page = OpenPage("timegrid-scrum.kstt");
    std::string control;
    SetDay(page.TrackPicker(), 2026, 3, 1);  // the day before the start
    EXPECT_EQ(Check(page), "ok");
    // A track date may be the day before the start, but not two days before; both track-date
    // failures blame picker1019.
    SetDay(page.TrackPicker(), 2026, 2, 28);
    EXPECT_EQ(Check(page, &control), "Sprint Track Date cannot be before sprint start.");
    EXPECT_EQ(control, "picker1019");
    SetDay(page.TrackPicker(), 2026, 3, 7);
    EXPECT_EQ(Check(page, &control), "Sprint Track Date cannot be after sprint end.");
    SetDay(page.TrackPicker(), 2026, 3, 5);

    // An hour after Mar(4) still clashes with the 4 March work date, and this message blames no
    // control, so "none" is stored.
    page.BudgetList()->InsertDate(Mar(4) + 3600);
    EXPECT_EQ(Check(page, &control),
              "Date '04 Mar 26, Wed' is included both in 'Work Dates' and 'Not Tracked Budget Dates'");
    EXPECT_EQ(control, "none");
    // Clearing the budget list removes the clash before the start-date checks.
    page.BudgetList()->clear();

    // A start of 7 March lies after the end; while start and end are out of order the work list
    // stays empty.
    SetDay(page.StartPicker(), 2026, 3, 7);
    EXPECT_EQ(Check(page, &control), "Sprint start cannot be after sprint end.");
    EXPECT_EQ(control, "picker1013");
    EXPECT_EQ(page.WorkList()->count(), 0);

    // A year of 365 days is allowed: 366 dates less the days without work.
    SetDay(page.StartPicker(), 2026, 3, 2);
    // 10 March is moved to the no-work list before the end is extended, to show that the rebuild
    // keeps a no-work date that is still inside the new schedule.
    page.NoWorkList()->InsertDate(Mar(10));
    SetDay(page.EndPicker(), 2027, 3, 2);
    EXPECT_EQ(page.WorkList()->count(), 365);
    // The rebuilt work list puts its dates at noon, not at the 02:00 of the stored days.
    EXPECT_EQ(page.WorkList()->DateAt(0), MakeUtcTime(2026, 3, 2, 12, 0, 0));
    EXPECT_EQ(page.NoWorkList()->count(), 1);
    // One day more, ending 3 March 2027, gives 367 dates and fails the one-year check; both lists
    // are then emptied, including the no-work date.
    SetDay(page.EndPicker(), 2027, 3, 3);
    EXPECT_EQ(Check(page, &control), "Sprint cannot be longer than one year.");
    EXPECT_EQ(page.WorkList()->count(), 0);
    EXPECT_EQ(page.NoWorkList()->count(), 0);
}

// The same date checks as ScheduleChecks, run on the XP fixture so the messages say iteration
// instead of sprint.
TEST_F(GeneralPageTest, ScheduleChecksInIterationWording) {
    IterationGeneralPage& page = OpenPage("timegrid-xp.kstt");
    SetDay(page.TrackPicker(), 2026, 2, 28);
    EXPECT_EQ(Check(page), "Iteration Track Date cannot be before iteration start.");
    SetDay(page.TrackPicker(), 2026, 3, 9);
    EXPECT_EQ(Check(page), "Iteration Track Date cannot be after iteration end.");
    SetDay(page.TrackPicker(), 2026, 3, 5);
    SetDay(page.StartPicker(), 2026, 3, 9);
    EXPECT_EQ(Check(page), "Iteration start cannot be after iteration end.");
    SetDay(page.StartPicker(), 2026, 3, 2);
    SetDay(page.EndPicker(), 2027, 3, 3);
    EXPECT_EQ(Check(page), "Iteration cannot be longer than one year.");
}

// Removing Friday and applying shrinks every per-day record with it: the task's days and the first
// resource's work-day man days drop from five to four.
TEST_F(GeneralPageTest, SavingTheCalendarKeepsTheDaysItHoldsWithTheirRecords) {
    IterationGeneralPage& page = OpenPage("timegrid-xp.kstt");
    Iteration& iteration = *doc->GetProject().iterations[0];
    const Date monday = iteration.workDay[0];
    // Opened, the page lists the stored days as stored (at 02:00 in the file).
    ASSERT_EQ(page.WorkList()->DateAt(0), monday);
    page.WorkList()->item(4)->setSelected(true);  // Friday, not reported yet
    page.OnMoveSelected(true);
    sheet->PressApply();
    // The first day still equals the stored Monday, so days that are kept are not moved to noon
    // the way inserted days are.
    ASSERT_EQ(iteration.workDay.size(), 4u);
    EXPECT_EQ(iteration.workDay[0], monday);
    const Task& form = *iteration.stories[0]->tasks[0];
    ASSERT_EQ(form.days.size(), 4u);
    // The remaining days keep their done values, 4 and 8, so the records follow the days that
    // stay.
    EXPECT_EQ(form.days[1].done, 4.0f);
    EXPECT_EQ(form.days[3].done, 8.0f);
    EXPECT_EQ(iteration.resources->resources[0]->workDayManDays.size(), 4u);
}

// No-work dates that fall beyond a shortened end are dropped, and OnMoveAll(true) moves every
// remaining work date to the no-work list.
TEST_F(GeneralPageTest, NoWorkDatesOutsideANewScheduleAreDropped) {
    IterationGeneralPage& page = OpenPage("timegrid-xp.kstt");
    page.WorkList()->item(4)->setSelected(true);  // Friday
    page.OnMoveSelected(true);
    EXPECT_EQ(page.NoWorkList()->count(), 1);
    SetDay(page.EndPicker(), 2026, 3, 6);  // still inside: kept
    EXPECT_EQ(page.NoWorkList()->count(), 1);
    // Ending on Thursday 5 March leaves Friday outside the schedule, so it is dropped and four
    // work days remain.
    SetDay(page.EndPicker(), 2026, 3, 5);
    EXPECT_EQ(page.NoWorkList()->count(), 0);
    EXPECT_EQ(page.WorkList()->count(), 4);
    page.OnMoveAll(true);
    EXPECT_EQ(page.WorkList()->count(), 0);
    EXPECT_EQ(page.NoWorkList()->count(), 4);
}

TEST_F(GeneralPageTest, ApplyAsksAboutRemovedWorkAndAMovedReportedDate) {
    IterationGeneralPage& page = OpenPage("timegrid-xp.kstt");
    Iteration& iteration = *doc->GetProject().iterations[0];
    // The undo depth is read before any apply, so the test can tell that a declined apply records
    // no step and an accepted one records one.
    const size_t undoDepth = doc->GetProject().undoHistory->undoStack.size();

    // Two reported days removed: one question; No keeps everything.
    page.WorkList()->item(1)->setSelected(true);
    page.WorkList()->item(2)->setSelected(true);
    // Items 1 and 2 are Tuesday 3 and Wednesday 4 March, which hold done time; the work days left
    // are 2, 5 and 6 March.
    page.OnMoveSelected(true);
    prompt.Answer(PromptAnswer::No);
    sheet->PressApply();
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.Text(0),
              "Date removed from 'Work Days' has already assigned nonzero 'Done Time'.\nAre you sure?");
    EXPECT_EQ(prompt.shown[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(iteration.workDay.size(), 5u);
    // After No the page stays modified, so the user's edit is kept for another try.
    EXPECT_TRUE(page.IsModified());
    EXPECT_EQ(doc->GetProject().undoHistory->undoStack.size(), undoDepth);
    prompt.Answer(PromptAnswer::Yes);
    sheet->PressApply();
    // With Yes both dates are removed, one undo step is recorded, and the page is no longer
    // modified.
    EXPECT_EQ(iteration.workDay.size(), 3u);
    EXPECT_EQ(doc->GetProject().undoHistory->undoStack.size(), undoDepth + 1);
    EXPECT_FALSE(page.IsModified());

    // The last reported date: back asks, one work day on does not, two do.
    prompt.shown.clear();
    // Moving the track date back to 2 March, the first work day, asks before later data is lost.
    SetDay(page.TrackPicker(), 2026, 3, 2);
    prompt.Answer(PromptAnswer::No);
    sheet->PressApply();
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.Text(0),
              "You are going to decrement the 'Last Reported Date'. All information for future dates "
              "will be lost!\nAre you sure?");
    prompt.Answer(PromptAnswer::Yes);
    sheet->PressApply();
    // The track date now falls on the 2nd and counts as one passed day.
    EXPECT_EQ(DateToSystemTime(iteration.trackDate).wDay, 2);
    EXPECT_EQ(iteration.GetPassedDayCount(), 1);
    EXPECT_EQ(page.Status()->GetItemText(3, 3), u"4");  // all work done on Mar 02

    prompt.shown.clear();
    SetDay(page.TrackPicker(), 2026, 3, 5);  // work days are now Mar 02, 05 and 06
    sheet->PressApply();
    // Moving on by one work day, from 2 to 5 March over the removed dates, asks nothing; two days
    // have now passed.
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(iteration.GetPassedDayCount(), 2);
    // Back to 2 March, answered Yes, so the next move starts again from one passed day.
    SetDay(page.TrackPicker(), 2026, 3, 2);
    prompt.Answer(PromptAnswer::Yes);
    sheet->PressApply();
    prompt.shown.clear();
    // 6 March is two work days after 2 March, so it asks; No leaves one passed day.
    SetDay(page.TrackPicker(), 2026, 3, 6);
    prompt.Answer(PromptAnswer::No);
    sheet->PressApply();
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.Text(0),
              "You are going to increment the 'Last Reported Date'. All information for future dates "
              "will be copied from the last reported date!\nAre you sure?");
    EXPECT_EQ(iteration.GetPassedDayCount(), 1);
}

// A duplicate name shows "Validation!" and the status text; Apply then prompts with the same
// message and changes nothing until the name is fixed, after which both the model and the tree
// node carry the new name.
TEST_F(GeneralPageTest, AFailedCheckStopsTheApplyWithItsMessage) {
    IterationGeneralPage& page = OpenPage("timegrid-xp.kstt");
    page.NameEdit()->setText("Iteration 2");
    // UpdateNow runs the check that sets the button text and, through setValidationText, the
    // fixture's status.
    sheet->UpdateNow();
    EXPECT_EQ(sheet->ApplyButton()->text(), "Validation!");
    EXPECT_EQ(status, u"Iteration name 'Iteration 2' is not unique.");
    sheet->PressApply();
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.Text(0), "Iteration name 'Iteration 2' is not unique.");
    EXPECT_EQ(doc->GetProject().iterations[0]->name, "Iteration 1");
    page.NameEdit()->setText("Sprint One");
    sheet->PressApply();
    EXPECT_EQ(doc->GetProject().iterations[0]->name, "Sprint One");
    EXPECT_EQ(Frame(*doc).Tree()->NodeOf(doc->GetProject().iterations[0].get())->text(0), "Sprint One");
}

TEST_F(GeneralPageTest, BudgetDatesAreAddedOnceAndNeverOnAWorkDate) {
    IterationGeneralPage& page = OpenPage("timegrid-xp.kstt");
    // Returns a dialog script that picks the given day of 2026 in the add-date calendar,
    // calendar1037.
    auto pick = [](int month, int day) {
        return [month, day](QDialog& dialog) {
            dialog.findChild<QCalendarWidget*>("calendar1037")->setSelectedDate(QDate(2026, month, day));
        };
    };
    // Three adds: a work date, which is refused; 27 February, which is added; and the same date
    // again, which is refused as a duplicate. Only the refusals prompt.
    dialogs.Ok(pick(3, 4));
    page.OnAddBudgetDate();
    dialogs.Ok(pick(2, 27));
    page.OnAddBudgetDate();
    dialogs.Ok(pick(2, 27));
    page.OnAddBudgetDate();
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_EQ(prompt.Text(0), "Date 04 Mar 26, Wednesday is included into the list of Work Dates");
    EXPECT_EQ(prompt.Text(1), "Date 27 Feb 26, Friday is already in list");
    EXPECT_EQ(dialogs.titles.front(), "Add Not Tracked Budget Date");
    ASSERT_EQ(page.BudgetList()->count(), 1);

    // 26 February is added and then deleted after a Yes, leaving only 27 February for the apply.
    dialogs.Ok(pick(2, 26));
    page.OnAddBudgetDate();
    page.BudgetList()->setCurrentRow(0);
    prompt.Answer(PromptAnswer::Yes);
    page.OnDeleteBudgetDate();
    EXPECT_EQ(prompt.Text(2),
              "Do you really want to delete date '26 Feb 26, Thu' from schedule together with all "
              "resources and budget information?");
    sheet->PressApply();
    Iteration& iteration = *doc->GetProject().iterations[0];
    ASSERT_EQ(iteration.notTrackedDay.size(), 1u);
    // The model puts the days it inserts at noon.
    EXPECT_EQ(iteration.notTrackedDay[0], MakeUtcTime(2026, 2, 27, 12, 0, 0));
    // The resources got the new budget day.
    EXPECT_EQ(iteration.resources->resources[0]->notTrackedManDays.size(), 1u);
}

// The work list is rendered and each row's pixels are counted by colour: a weekend row has red
// pixels, a weekday row has none, and a selected weekend shows yellow.
TEST_F(GeneralPageTest, WeekendsAreRedAndYellowWhenSelected) {
    IterationGeneralPage& page = OpenPage("timegrid-xp.kstt");
    // Ending on Sunday 8 March gives seven rows starting Monday 2 March, so row 5 is Saturday and
    // row 6 is Sunday.
    SetDay(page.EndPicker(), 2026, 3, 8);
    WeekendListBox& list = *page.WorkList();
    ASSERT_EQ(list.count(), 7);
    list.item(6)->setSelected(true);  // Sunday
    list.resize(220, 200);
    const QImage image = list.grab().toImage();
    if (qEnvironmentVariableIsSet("KM_RENDER_DIR"))
        image.save(qEnvironmentVariable("KM_RENDER_DIR") + "/iteration-weekend-list.png");
    // Counts the matching pixels in a row's rectangle; the rectangle is shifted by the viewport's
    // position because the image is of the whole list widget, frame included.
    auto count = [&](int row, auto match) {
        const QRect rect = list.visualItemRect(list.item(row)).translated(list.viewport()->pos());
        int n = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (match(image.pixelColor(x, y)))
                    ++n;
        return n;
    };
    // The thresholds of 200 and 80 accept strong red or yellow despite anti-aliasing; requiring
    // more than 10 matches asks for real colour, not a stray pixel.
    auto red = [](QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; };
    auto yellow = [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 80; };
    EXPECT_GT(count(5, red), 10);     // Saturday
    EXPECT_EQ(count(4, red), 0);      // Friday
    EXPECT_GT(count(6, yellow), 10);  // Sunday, selected
    EXPECT_EQ(list.item(5)->text(), "07 Mar 26, Sat");
}

// In a German window the calendars name months and weekdays in German, on
// any system locale, while the pickers' fields keep the English month
// abbreviations of the date lists beside them.
TEST_F(GeneralPageTest, CalendarsSpeakTheWindowsLanguage) {
    // Loads German for this test and, on every exit path, resets the translator so later tests get
    // the default language again.
    struct GermanWindow {
        GermanWindow() {
            Translator::ResetForTests();
            Translator::SetLanguageDirectory(KM_SOURCE_DIR "/resources/Language");
            loaded = Translator::Init("German");
        }
        ~GermanWindow() {
            Translator::ResetForTests();
            Translator::SetLanguageDirectory({});
        }
        bool loaded = false;
    } german;
    ASSERT_TRUE(german.loaded);
    IterationGeneralPage& page = OpenPage("timegrid-xp.kstt");
    // picker1013 is the start picker; its field keeps the English "Mar" even though the window is
    // German.
    auto* start = page.findChild<QDateEdit*>("picker1013");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->text(), "02 Mar 26");
    // The calendar takes the language as it drops down.
    QTest::mouseClick(start, Qt::LeftButton, {}, QPoint(start->width() - 4, start->height() / 2));
    QCalendarWidget* dropped = start->calendarWidget();
    EXPECT_TRUE(dropped->isVisible());
    EXPECT_EQ(dropped->locale().monthName(3), "März");
    dropped->window()->close();
    // A new add-date dialog built on the page gets German names as well, for both a month and a
    // short weekday.
    AddDateDlg dialog(&page);
    auto* calendar = dialog.findChild<QCalendarWidget*>("calendar1037");
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->locale().monthName(12), "Dezember");
    EXPECT_EQ(calendar->locale().dayName(1, QLocale::ShortFormat), "Mo.");
}

}  // namespace
}  // namespace km::test
