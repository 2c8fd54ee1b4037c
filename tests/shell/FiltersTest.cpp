// The ribbon's filters: filled as the project says, shown for the active
// document, and a change reaches the document only when its tree lets it.
#include <QCheckBox>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>

#include "FrameFixture.h"
#include "shell/common/CommandIds.h"
#include "shell/frame/ColorStatusBar.h"
#include "shell/ribbon/RibbonBar.h"

namespace km::test {
namespace {

// Fixture helpers find the ribbon's work-type and status combos by their command ids and drive
// them the way a user does, so each test reads the controls as they stand after the frame has
// handled a change.
class FiltersTest : public FrameFixture {
protected:
    QComboBox* WorkTypes() { return frame->GetRibbonBar()->FindComboBox(cmd::WorkTypeFilter); }
    QComboBox* Statuses() { return frame->GetRibbonBar()->FindComboBox(cmd::WorkStatusFilter); }
    // Collects every entry's text in index order, so a whole list can be compared at once; an
    // empty combo gives an empty list.
    QStringList Items(QComboBox* combo) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    // The user picks an entry: the combo changes, then the command runs.
    void Choose(QComboBox* combo, const QString& text, int id) {
        // The index changes before the command runs, because the command reads the combo's current
        // entry; findText gives -1 for an absent text, which leaves no entry current.
        combo->setCurrentIndex(combo->findText(text));
        router->Execute(id);
    }
    // Registers a Review work type under id 3, the id later tests expect, then refills the combo
    // from the document's own list.
    StubDocument* OpenWithReview(const std::u16string& path) {
        StubDocument* document = OpenStub(path);
        document->workTypes.Add({"Review", 1}, 3);
        frame->RefillRibbonWorkTypeCombo(document->workTypes);
        return document;
    }
};

TEST_F(FiltersTest, CombosFilledAsTheProjectSays) {
    // Before any document the status combo already holds its fixed entries with the ALL entry
    // current, while the work-type combo stays empty until a document refills it.
    EXPECT_EQ(Items(Statuses()), (QStringList{"----ALL----", "To Do", "Done"}));
    EXPECT_EQ(Statuses()->currentIndex(), 0);
    EXPECT_EQ(WorkTypes()->count(), 0);

    OpenWithReview(u"/tmp/a.kstz");
    EXPECT_EQ(Items(WorkTypes()), (QStringList{"Coding", "Testing", "Review", "----ALL----"}));
    EXPECT_EQ(WorkTypes()->currentText(), "----ALL----");
    // The frame holds -1 while no particular work type has been applied.
    EXPECT_EQ(frame->LastAppliedWorkType(), -1);
}

TEST_F(FiltersTest, EnabledOnlyOnTheEditableTaskLists) {
    StubDocument* document = OpenStub(u"/tmp/a.kstz");
    struct Case {
        SheetKind kind;
        int page;
        bool combos;
        bool lastDay;
    };
    // The combos are enabled only on page 1 of Iteration and Story sheets; the last-day box is
    // enabled there and also on page 0 of a Task sheet, so {Task, 0} gives combos off but last day
    // on.
    const Case cases[] = {
        {SheetKind::Iteration, 1, true, true},   {SheetKind::Story, 1, true, true},
        {SheetKind::Iteration, 0, false, false}, {SheetKind::Story, 2, false, false},
        {SheetKind::Task, 0, false, true},       {SheetKind::Project, 1, false, false},
        {SheetKind::None, -1, false, false},
    };
    for (const Case& c : cases) {
        document->sheet = {c.kind, c.page};
        // Enabled states are recomputed only by the update pass, so each case refreshes before it
        // checks.
        router->UpdateAll();
        EXPECT_EQ(WorkTypes()->isEnabled(), c.combos) << int(c.kind) << "/" << c.page;
        EXPECT_EQ(Statuses()->isEnabled(), c.combos) << int(c.kind) << "/" << c.page;
        EXPECT_EQ(frame->GetRibbonBar()->FindCheckBox(cmd::LastDayOnly)->isEnabled(), c.lastDay);
    }
}

TEST_F(FiltersTest, ChosenValuesReachTheDocument) {
    StubDocument* document = OpenWithReview(u"/tmp/a.kstz");
    // Each change is stored before the sheet is asked to be made again,
    // which reads it.
    using Filters = StubDocument::Filters;
    Choose(WorkTypes(), "Testing", cmd::WorkTypeFilter);
    EXPECT_EQ(document->workTypeFilter, WorkTypeList::kTestingId);
    // Filters holds work type, status and last-day, in that order.
    EXPECT_EQ(document->reselectedWith, (Filters{WorkTypeList::kTestingId, 0, false}));
    EXPECT_EQ(frame->LastAppliedWorkType(), WorkTypeList::kTestingId);
    EXPECT_EQ(frame->statusBar()->currentMessage(),
              "Show testing tasks only in editable tabs 'Stories' and 'Tasks'");
    Choose(WorkTypes(), "Review", cmd::WorkTypeFilter);
    // Review's id is the 3 that OpenWithReview registered, not its position in the combo.
    EXPECT_EQ(document->workTypeFilter, 3);

    Choose(Statuses(), "Done", cmd::WorkStatusFilter);
    EXPECT_EQ(document->workStatusFilter, 2);
    EXPECT_EQ(document->reselectedWith, (Filters{3, 2, false}));
    EXPECT_EQ(frame->statusBar()->currentMessage(),
              "Show done tasks only in editable tabs 'Stories' and 'Tasks'");

    frame->GetRibbonBar()->FindCheckBox(cmd::LastDayOnly)->click();
    EXPECT_TRUE(document->lastDayOnly);
    EXPECT_EQ(document->reselectedWith, (Filters{3, 2, true}));
    EXPECT_TRUE(frame->GetRibbonBar()->FindCheckBox(cmd::LastDayOnly)->isChecked());
    // Four changes each made the sheet again once: Testing, Review, Done and the last-day box.
    EXPECT_EQ(document->reselects, 4);
}

TEST_F(FiltersTest, RefusedSavePromptPutsTheComboBack) {
    StubDocument* document = OpenWithReview(u"/tmp/a.kstz");
    Choose(WorkTypes(), "Coding", cmd::WorkTypeFilter);
    // Each refusal, Invalid or Cancelled, must leave the stored value and its control as they
    // were, for all three filters.
    for (SavePromptResult refusal : {SavePromptResult::Invalid, SavePromptResult::Cancelled}) {
        document->promptResult = refusal;
        Choose(WorkTypes(), "Testing", cmd::WorkTypeFilter);
        EXPECT_EQ(document->workTypeFilter, WorkTypeList::kCodingId);
        EXPECT_EQ(WorkTypes()->currentText(), "Coding");
        Choose(Statuses(), "To Do", cmd::WorkStatusFilter);
        EXPECT_EQ(document->workStatusFilter, 0);
        EXPECT_EQ(Statuses()->currentIndex(), 0);
        frame->GetRibbonBar()->FindCheckBox(cmd::LastDayOnly)->click();
        EXPECT_FALSE(document->lastDayOnly);
        EXPECT_FALSE(frame->GetRibbonBar()->FindCheckBox(cmd::LastDayOnly)->isChecked());
    }
    // Only the first Coding choice, made before any refusal, made the sheet again.
    EXPECT_EQ(document->reselects, 1);
}

TEST_F(FiltersTest, WithoutSelectedNodeOnlyThePromptShows) {
    StubDocument* document = OpenWithReview(u"/tmp/a.kstz");
    document->selectedNode = false;
    // Without a selected node the status bar still shows the filter's prompt, but nothing is
    // stored or remade.
    Choose(Statuses(), "To Do", cmd::WorkStatusFilter);
    EXPECT_EQ(frame->statusBar()->currentMessage(),
              "Show todo tasks only in editable tabs 'Stories' and 'Tasks'");
    EXPECT_EQ(document->workStatusFilter, 0);
    Choose(WorkTypes(), "----ALL----", cmd::WorkTypeFilter);
    EXPECT_EQ(frame->statusBar()->currentMessage(), "Show ALL tasks in editable tabs 'Stories' and 'Tasks'");
    // Neither choice made the sheet again, the ALL one included.
    EXPECT_EQ(document->reselects, 0);
}

TEST_F(FiltersTest, SwitchingDocumentsShowsEachOnesFilters) {
    // Each document keeps its own filters, and activating its window puts them back into the
    // controls.
    StubDocument* first = OpenWithReview(u"/tmp/first.kstz");
    Choose(WorkTypes(), "Review", cmd::WorkTypeFilter);
    Choose(Statuses(), "Done", cmd::WorkStatusFilter);
    StubDocument* second = OpenStub(u"/tmp/second.kstz");  // knows no Review
    EXPECT_EQ(documents->ActiveDocument(), second);
    EXPECT_EQ(Statuses()->currentText(), "----ALL----");
    EXPECT_EQ(WorkTypes()->currentText(), "----ALL----");

    frame->MdiArea()->setActiveSubWindow(documents->FrameOf(first));
    EXPECT_EQ(Statuses()->currentText(), "Done");
    EXPECT_EQ(WorkTypes()->currentText(), "Review");

    // The second project has no Review: choosing it there counts as all.
    second->workTypeFilter = 3;
    frame->MdiArea()->setActiveSubWindow(documents->FrameOf(second));
    EXPECT_EQ(WorkTypes()->currentText(), "Review");  // unknown id: the selection stays
    Choose(WorkTypes(), "Review", cmd::WorkTypeFilter);
    // Choosing an entry the active project does not know stores -1, the same value as ALL.
    EXPECT_EQ(second->workTypeFilter, -1);
}

TEST_F(FiltersTest, AfterTheLastDocumentTheFiltersStartOver) {
    OpenWithReview(u"/tmp/first.kstz");
    Choose(WorkTypes(), "Coding", cmd::WorkTypeFilter);
    Choose(Statuses(), "Done", cmd::WorkStatusFilter);
    // With no document left, the work-type combo empties and the status combo returns to ALL,
    // while the frame's last applied values go back to -1 and 0.
    documents->CloseAllDocuments();
    EXPECT_EQ(WorkTypes()->count(), 0);
    EXPECT_EQ(Statuses()->currentText(), "----ALL----");
    EXPECT_EQ(frame->LastAppliedWorkType(), -1);
    EXPECT_EQ(frame->LastAppliedWorkStatus(), 0);
}

TEST_F(FiltersTest, ValidationPaneShowsTheTextInRedOnOneLine) {
    ValidationPane* pane = frame->GetStatusBar()->GetValidationPane();
    ASSERT_NE(pane, nullptr);
    frame->SetValidationText(u"Task name cannot be empty.\nPlease type one.");
    router->UpdateAll();
    EXPECT_EQ(pane->Text(), "Task name cannot be empty.\nPlease type one.");
    pane->resize(600, 24);
    // The stored text keeps its line break, and the pane shows it on one line with a space in its
    // place.
    EXPECT_EQ(pane->DisplayedText(), "Task name cannot be empty. Please type one.");

    pane->resize(60, 24);
    // At 60 pixels wide the text no longer fits, so what is shown is elided at its end.
    EXPECT_TRUE(pane->DisplayedText().endsWith(QChar(0x2026)));

    ValidationPane alone(QStringLiteral("Validation OK"));
    alone.SetText(QStringLiteral("Task name cannot be empty.\nPlease type one."));
    alone.resize(600, 24);
    const QImage image = alone.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // left starts at the width and right at -1, so an image with no red-tinted pixel fails both
    // extent checks below.
    int red = 0, left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Glyph edges are blended with the background: red-tinted counts.
            const QRgb p = image.pixel(x, y);
            // A pixel counts only when red exceeds both green and blue by at least 60.
            if (qRed(p) - qGreen(p) < 60 || qRed(p) - qBlue(p) < 60)
                continue;
            red += p == qRgb(255, 0, 0);
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    EXPECT_GT(red, 10);
    // Right-aligned: the text ends at the right inset and its left third
    // of the pane stays free.
    EXPECT_GE(right, image.width() * 96 / 100);
    EXPECT_GT(left, image.width() / 3);
}

TEST(ValidationPaneInitial, ShowsValidationOkUntilTheFirstUpdate) {
    // A new pane shows the text it was built with until something sets another.
    ValidationPane pane(QStringLiteral("Validation OK"));
    EXPECT_EQ(pane.Text(), "Validation OK");
}

}  // namespace
}  // namespace km::test
