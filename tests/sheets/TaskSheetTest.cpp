// The task's sheet: the General page's checks and storage, and its grid of
// daily figures, on small XP and SCRUM projects.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "PageContents.h"
#include "TaskSheetFixture.h"
#include "core/Translator.h"
#include "grid/DoneSumRow.h"
#include "model/Iteration.h"
#include "model/Story.h"
#include "sheets/BaseSheet.h"

namespace km::test {

namespace {

// Converts through QString, whose toStdString gives UTF-8.
std::string Utf8(const std::u16string& text) {
    return QString::fromStdU16String(text).toStdString();
}

// Returns 'valid' when every check passes, else the message; control gets the failing widget only
// on failure.
std::string Message(const TaskGeneralPage& page, QWidget** control = nullptr) {
    std::u16string message;
    QWidget* failing = nullptr;
    bool isEdit = false;
    if (page.Validate(message, failing, isEdit))
        return "valid";
    if (control)
        *control = failing;
    return Utf8(message);
}

}  // namespace

TEST_F(TaskSheetFixture, GeneralPageChecksNameAndEstimate) {
    struct Case {
        QString name;
        QString estimate;
        const char* message;
    };
    // "" : the page's own checks pass (the day figures may still fail
    // against a small estimate, as the grid's own message).
    const QString longest(256, QLatin1Char('n'));
    // 256 name characters pass and 257 fail; '1.2.3', '-5' and '5%1%' fail the format, while '-',
    // '0.0' and '' fail as numbers although '0' and '2,5' pass the page; 1000 passes and 1000.5
    // exceeds the maximum.
    const Case cases[] = {
        {"", "20", "Task name cannot be empty."},
        {"   ", "20", "Task name cannot consist of whitespaces."},
        {longest, "20", "valid"},
        {longest + "n", "20", "Task name cannot contain more than 256 characters."},
        {"Form", "1.2.3", "Estimation 1.2.3 does not match format XXX.XX"},
        {"Form", "-5", "Estimation -5 does not match format XXX.XX"},
        {"Form", "5%1%", "Estimation 5%1% does not match format XXX.XX"},
        {"Form", "-", "Estimation '-' is not a valid float number."},
        {"Form", "0.0", "Estimation '0.0' is not a valid float number."},
        {"Form", "", "Estimation '' is not a valid float number."},
        {"Form", "0", ""},
        {"Form", "2,5", ""},
        {"Form", "1000", "valid"},
        {"Form", "1000.5", "Estimation cannot be greater than 1000."},
    };
    // Each file opens a fresh document, so the same rows run on XP and SCRUM.
    for (const char* file : {"timegrid-xp.kstt", "timegrid-scrum.kstt"}) {
        Open(file);
        TaskGeneralPage& page = Select(0, 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(file + (" " + c.name + "/" + c.estimate).toStdString());
            page.NameEdit()->setText(c.name);
            page.EstimateEdit()->setText(c.estimate);
            QWidget* control = nullptr;
            const std::string message = Message(page, &control);
            // An empty expectation accepts a failure only when the grid is the failing control.
            if (std::string(c.message).empty()) {
                EXPECT_TRUE(message == "valid" || control == page.Grid()) << message;
                continue;
            }
            EXPECT_EQ(message, c.message);
            if (std::string(c.message) != "valid") {
                // Messages starting with T concern the name; the rest point at the estimate field.
                EXPECT_EQ(control, c.message[0] == 'T' ? page.NameEdit() : page.EstimateEdit());
            }
        }
    }
}

TEST_F(TaskSheetFixture, ChangeRequestDateMustLieInTheIteration) {
    for (const char* file : {"timegrid-xp.kstt", "timegrid-scrum.kstt"}) {
        SCOPED_TRACE(file);
        Open(file);
        TaskGeneralPage& page = Select(0, 0);
        page.ChangeRequestBox()->setChecked(true);
        // A date outside the iteration points at the grid, not the date picker, and the message
        // names the iteration's or the sprint's start by project kind; the later date passes.
        page.ChangeDatePicker()->setDate(QDate(2026, 1, 5));
        QWidget* control = nullptr;
        const std::string message = Message(page, &control);
        const std::string start = Model().IsXP() ? "iteration start" : "sprint start";
        EXPECT_EQ(message.rfind("Change Request Date should be between " + start, 0), 0u) << message;
        EXPECT_EQ(control, page.Grid());
        page.ChangeDatePicker()->setDate(QDate(2026, 3, 3));
        EXPECT_EQ(Message(page), "valid");
    }
}

TEST_F(TaskSheetFixture, TheGridShowsTheTaskDayByDay) {
    struct Case {
        const char* file;
        const char16_t* perDayLabel;
        const char16_t* taskLabel;
        const char16_t* lastDay;  // the task row's cell of day 4
    };
    const Case cases[] = {
        {"timegrid-xp.kstt", u"Done/delta:", u"Closed:", u"8"},
        {"timegrid-scrum.kstt", u"Done today/to do:     ", u"Done today/to do:", u"0/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Open(c.file);
        Select(0, 0);
        TaskGrid& grid = Grid();
        // Four fixed header rows and one task row, a label column and four day columns.
        ASSERT_EQ(grid.GetRowCount(), 5);
        EXPECT_EQ(grid.GetFixedRowCount(), 4);
        EXPECT_EQ(grid.GetFixedColumnCount(), 1);
        EXPECT_EQ(grid.GetColumnCount(), 1 + 4);
        EXPECT_EQ(grid.GetItemText(0, 0), u"Date:");
        EXPECT_EQ(grid.GetItemText(1, 0), u"Work day:");
        EXPECT_EQ(grid.GetItemText(1, 4), u"4");
        EXPECT_EQ(grid.GetItemText(2, 0), u"Done %:");
        EXPECT_EQ(grid.GetItemText(3, 0), c.perDayLabel);
        EXPECT_EQ(grid.GetItemText(4, 0), c.taskLabel);
        EXPECT_EQ(grid.GetItemText(4, 4), c.lastDay);
        // The current-estimate field shows only in SCRUM, holding 8 there.
        EXPECT_EQ(Page().CurrentEstimateEdit()->isHidden(), Model().IsXP());
        if (!Model().IsXP()) {
            EXPECT_EQ(Page().CurrentEstimateEdit()->text(), "8");
        }

        // Last day only: one column, the last passed day.
        Tree().SelectNode(Tree().NodeOf(Model().iterations[0].get()));
        doc->lastDayOnly = true;
        Tree().SelectNode(Tree().NodeOf(&TaskAt(0, 1)));
        EXPECT_EQ(Grid().GetColumnCount(), 2);
        EXPECT_EQ(Grid().GetItemText(1, 1), u"4");
    }
}

TEST_F(TaskSheetFixture, ADayTypedIntoTheGridIsAppliedUndoneAndRedone) {
    Open("timegrid-xp.kstt");
    Select(0, 0);
    // Estimate and day are edited together and recorded as one undo step.
    Page().EstimateEdit()->setText("20");
    // Row 4, column 4 is the task row's day 4, stored in days[3].
    TypeIntoCell(4, 4, "9");
    EXPECT_EQ(Grid().GetItemText(4, 4), u"9");
    EXPECT_TRUE(Sheet()->IsActivePageModified());
    Sheet()->PressApply();
    EXPECT_TRUE(prompt.shown.empty()) << prompt.Text(0);
    EXPECT_EQ(TaskAt(0, 0).days[3].done, 9.0f);
    EXPECT_EQ(Model().undoHistory->undoStack.size(), 1u);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(Tree().currentItem()->text(0), "1: Form");

    // UndoRedo(false) undoes and UndoRedo(true) redoes; the grid follows each, read through
    // freshly fetched accessors.
    ASSERT_TRUE(doc->UndoRedo(false));
    EXPECT_EQ(TaskAt(0, 0).days[3].done, 8.0f);
    ASSERT_NE(Sheet(), nullptr);
    EXPECT_EQ(Grid().GetItemText(4, 4), u"8");
    ASSERT_TRUE(doc->UndoRedo(true));
    EXPECT_EQ(TaskAt(0, 0).days[3].done, 9.0f);
    EXPECT_EQ(Grid().GetItemText(4, 4), u"9");
}

// A day typed finer than the grid writes it: the figures the page shows
// after the apply (the day's delta, its neighbour's) are those of the day as
// stored, as on a new sheet, not of the typed amount.
TEST_F(TaskSheetFixture, AnAppliedDayShowsTheFiguresOfTheStoredAmount) {
    Open("timegrid-xp.kstt");
    Select(0, 0);
    // 4.0004 is stored as 4, and the delta row then reads 4/2 from the stored value.
    TypeIntoCell(4, 2, "4.0004");
    Sheet()->PressApply();
    EXPECT_EQ(TaskAt(0, 0).days[1].done, 4.0f);
    EXPECT_EQ(Grid().GetItemText(3, 2), u"4/2");
    TypedPlaces typed;
    typed.Add(&Page(), Grid(), 4, 2);
    // The page after the apply must equal a page freshly built from the document, both read with
    // the typed cell (4, 2) marked.
    EXPECT_EQ(PageContents(Page(), typed.On(Page())), FreshPageContents(*doc, 0, typed.On(Page())));
}

TEST_F(TaskSheetFixture, AFailingDayIsFocusedBeforeItsMessage) {
    Open("timegrid-xp.kstt");
    Select(0, 0);
    TypeIntoCell(4, 2, "1");  // below the 2 of day 1: totals must not fall
    // The Done Sum check refuses the apply with one prompt, moves focus to the failing cell in a
    // day column, and leaves the day at 4 with no undo step.
    Sheet()->PressApply();
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.Text(0).rfind("Done Sum", 0), 0u) << prompt.Text(0);
    EXPECT_EQ(Grid().GetFocusCell().row, DoneSumRow::FailingRow());
    EXPECT_EQ(Grid().GetFocusCell().col, DoneSumRow::FailingColumn());
    EXPECT_GE(DoneSumRow::FailingColumn(), 1);
    EXPECT_EQ(TaskAt(0, 0).days[1].done, 4.0f);
    EXPECT_TRUE(Model().undoHistory->undoStack.empty());
}

TEST_F(TaskSheetFixture, TheGeneralPageStoresWhatItShows) {
    Open("timegrid-scrum.kstt");
    Task& task = TaskAt(0, 0);
    task.estimation = 12.3456f;
    task.description = "first line\r\nsecond line";
    TaskGeneralPage& page = Select(0, 0);
    // Shown rounded to three decimals, with CRLF shown as a single newline.
    EXPECT_EQ(page.EstimateEdit()->text(), "12.346");
    EXPECT_EQ(page.DescriptionEdit()->toPlainText(), "first line\nsecond line");
    EXPECT_EQ(page.NumberEdit()->text(), "1");
    EXPECT_EQ(page.AssigneeList(0)->currentText(), "ann");
    // Only the estimate's rounding differs: it shows as modified until applied.
    page.EstimateEdit()->setText("12.346");
    // With field and model both at 12.346 the page reads unmodified.
    task.estimation = 12.346f;
    EXPECT_FALSE(page.IsModified());

    // The comma decimal is stored as 2.5 and the newline as CRLF; the apply also marks the task's
    // syncStatus modified and renames its tree label.
    page.EstimateEdit()->setText("2,5");
    page.DescriptionEdit()->setPlainText("one\ntwo");
    page.NameEdit()->setText("Form it");
    page.ChangeRequestBox()->setChecked(true);
    page.ChangeDatePicker()->setDate(QDate(2026, 3, 3));
    Sheet()->PressApply();
    ASSERT_TRUE(prompt.shown.empty()) << prompt.Text(0);
    EXPECT_EQ(task.estimation, 2.5f);
    EXPECT_EQ(task.description, "one\r\ntwo");
    EXPECT_EQ(task.name, "Form it");
    EXPECT_TRUE(task.change);
    EXPECT_EQ(task.changeDate, MakeUtcTime(2026, 3, 3, 2, 0, 0));
    EXPECT_EQ(task.syncStatus, SyncModified);
    EXPECT_EQ(Tree().currentItem()->text(0), "1: Form it");
    EXPECT_FALSE(page.IsModified());

    // The date picker follows the check box at the next update.
    page.ChangeRequestBox()->setChecked(false);
    Sheet()->UpdateNow();
    EXPECT_FALSE(page.ChangeDatePicker()->isEnabled());
    page.ChangeRequestBox()->setChecked(true);
    Sheet()->UpdateNow();
    EXPECT_TRUE(page.ChangeDatePicker()->isEnabled());
}

TEST_F(TaskSheetFixture, ANewScrumTaskStartsWithItsEstimateToDoAndRecordsItsAddition) {
    Open("timegrid-scrum.kstt");
    Story& story = *Model().iterations[0]->stories[0];
    Tree().SelectNode(Tree().NodeOf(&story));
    Tree().AddTask();
    ASSERT_NE(Sheet(), nullptr);
    Task& task = *story.tasks.back();
    // The new task's sheet counts as new and fails on its empty name.
    EXPECT_TRUE(Sheet()->AnyPageIsNew());
    EXPECT_EQ(Message(Page()), "Task name cannot be empty.");
    Page().NameEdit()->setText("Review");
    Page().EstimateEdit()->setText("3");
    Sheet()->PressApply();
    ASSERT_TRUE(prompt.shown.empty()) << prompt.Text(0);
    EXPECT_FALSE(task.isNew);
    // In SCRUM the first apply sets every day's to-do to the estimate, 3.
    for (const auto& day : task.days)
        EXPECT_EQ(day.todo, 3.0f);
    ASSERT_EQ(Model().undoHistory->undoStack.size(), 1u);
    // The addition is recorded once, as a step that removes the child; undoing it takes the task
    // out again.
    EXPECT_EQ(Model().undoHistory->undoStack.back().action, UndoRemovesChild);
    const size_t count = story.tasks.size();
    ASSERT_TRUE(doc->UndoRedo(false));
    EXPECT_EQ(story.tasks.size(), count - 1);
}

TEST_F(TaskSheetFixture, AnAssigneeWhoIsNoResourceStaysListed) {
    Open("timegrid-xp.kstt");
    // An assignee missing from the resources is still offered and selected, next to the empty
    // entry, without marking the page modified.
    TaskAt(0, 1).assignedTo[1] = "Guest";
    TaskGeneralPage& page = Select(0, 1);
    EXPECT_EQ(page.AssigneeList(1)->currentText(), "Guest");
    EXPECT_GE(page.AssigneeList(1)->findText(""), 0);
    EXPECT_FALSE(page.IsModified());
}

// Saves a picture of each sheet when KM_RENDER_DIR names a directory, and always checks that the
// frame can be grabbed.
TEST_F(TaskSheetFixture, RendersForALook) {
    for (const char* file : {"timegrid-xp.kstt", "timegrid-scrum.kstt"}) {
        Open(file);
        Select(0, 0);
        const QString dir = QString::fromLocal8Bit(qgetenv("KM_RENDER_DIR"));
        if (!dir.isEmpty())
            frame->grab().save(dir + "/task-sheet-" + file + ".png");
        EXPECT_FALSE(frame->grab().isNull());
    }
}

}  // namespace km::test

#include "sheets/StoryGeneralPage.h"
#include "sheets/StoryPropSheet.h"

namespace km::test {

// The tree holds the step of an addition until the new object's first
// apply, whatever other steps are taken meanwhile.
TEST_F(TaskSheetFixture, ANewStoryAndANewTaskRecordTheirAdditions) {
    Open("timegrid-xp.kstt");
    Iteration& iteration = *Model().iterations[0];
    const size_t stories = iteration.stories.size();
    Tree().SelectNode(Tree().NodeOf(&iteration));
    Tree().AddStory();
    // Sheet() casts to the task sheet, so the story sheet is cast here.
    auto* storySheet = dynamic_cast<StoryPropSheet*>(frame->View()->GetSheet());
    ASSERT_NE(storySheet, nullptr);
    storySheet->General()->IdEdit()->setText("S-9");
    storySheet->General()->NameEdit()->setText("Search");
    storySheet->PressApply();
    ASSERT_TRUE(prompt.shown.empty()) << prompt.Text(0);
    Story& story = *iteration.stories.back();
    EXPECT_FALSE(story.isNew);

    // With the new story still selected the task is added to it, as the undo below confirms by
    // emptying its tasks.
    Tree().AddTask();
    ASSERT_NE(Sheet(), nullptr);
    Page().NameEdit()->setText("Index");
    Page().EstimateEdit()->setText("3");
    Sheet()->PressApply();
    ASSERT_TRUE(prompt.shown.empty()) << prompt.Text(0);
    ASSERT_EQ(Model().undoHistory->undoStack.size(), 2u);

    // The steps undo last first, the task and then the story; two redos bring both back.
    ASSERT_TRUE(doc->UndoRedo(false));
    EXPECT_TRUE(story.tasks.empty());
    ASSERT_TRUE(doc->UndoRedo(false));
    EXPECT_EQ(iteration.stories.size(), stories);
    ASSERT_TRUE(doc->UndoRedo(true));
    ASSERT_TRUE(doc->UndoRedo(true));
    EXPECT_EQ(iteration.stories.back()->name, "Search");
    EXPECT_EQ(iteration.stories.back()->tasks.size(), 1u);
}

// In German the XP task row's label ("Abgeschlossen:") is the longest, and it
// sits below the header rows that size the columns: its column still holds it.
TEST_F(TaskSheetFixture, EveryLabelFitsItsColumnInGerman) {
    // The translator is reset before and after, so German loads from the source tree's language
    // files and does not reach other tests.
    Translator::ResetForTests();
    Translator::SetLanguageDirectory(KM_SOURCE_DIR "/resources/Language");
    ASSERT_TRUE(Translator::Init("German"));
    Open("timegrid-xp.kstt");
    Select(0, 0);
    TaskGrid& grid = Grid();
    for (int row = 0; row < grid.GetRowCount(); ++row) {
        CGridCellBase* cell = grid.GetCell(row, 0);
        ASSERT_NE(cell, nullptr);
        // Each label's extent, measured as the grid measures, must fit within column 0's width.
        EXPECT_GE(grid.GetColumnWidth(0), cell->GetCellExtent(&grid.Measurer()).width())
            << Utf8(grid.GetItemText(row, 0));
    }
    // The frame and document go before the translator is reset.
    frame.reset();
    doc.reset();
    Translator::ResetForTests();
    Translator::SetLanguageDirectory({});
}

}  // namespace km::test
