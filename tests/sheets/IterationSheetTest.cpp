// The iteration sheet in the window: its nine tabs, the tab it opens on,
// the budget tab behind the password, and a day of work from opening a
// file to saving it.
#include "IterationSheetFixture.h"

#include <QDir>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>

#include "core/TextEncoding.h"
#include "export/ExportSources.h"
#include "export/Exporter.h"
#include "export/dialog/ExcelExportDlg.h"
#include "grid/IterationGrid.h"
#include "grid/ReadinessGrid.h"
#include "grid/ResourceGrid.h"
#include "grid/SummaryGrid.h"
#include "grid/WorkloadGrid.h"
#include "model/Iteration.h"
#include "model/Story.h"
#include "model/Task.h"
#include "sheets/IterationGeneralPage.h"
#include "sheets/IterationReportPages.h"
#include "sheets/IterationResourcesPage.h"
#include "sheets/IterationStoryPage.h"
#include "sheets/SheetTabBar.h"
#include "sheets/WeekendListBox.h"
#include "shell/common/CommandIds.h"
#include "shell/dialogs/BudgetPassword.h"

namespace km::test {
namespace {

// Scans one column from row 0 down and returns the first row whose text matches exactly, or -1
// when none does. Callers assert the result is above 0, so a match in row 0 fails their check too.
int FindRow(const GridStore& grid, int col, const char16_t* text) {
    for (int row = 0; row < grid.GetRowCount(); ++row) {
        if (grid.GetItemText(row, col) == text)
            return row;
    }
    return -1;
}

// Visits every tab in index order and checks that each visit stores its index as the project's
// last active tab. Idle lets deferred work run before visibility is checked. The test ends by
// checking that merely showing all nine pages leaves the document unmodified.
TEST_F(IterationSheetTest, NineTabsEachShowingItsPage) {
    KestrelmondeDoc* doc = Open("timegrid-xp.kstt");
    ASSERT_TRUE(doc);
    IterationPropSheet* sheet = Select(*doc);
    ASSERT_TRUE(sheet);
    std::vector<std::string> titles;
    for (int i = 0; i < sheet->TabBar()->count(); ++i)
        titles.push_back(sheet->TabBar()->tabText(i).toStdString());
    // Tab text is compared raw, so "Resources && Budget" is the escaped form that Qt displays as a
    // single ampersand.
    EXPECT_EQ(titles,
              (std::vector<std::string>{"General", "Stories", "Track Chart", "Scope Chart", "3D Burn Down",
                                        "Resources && Budget", "Story Readiness Report", "Summary Report",
                                        "Workload Report"}));
    for (int tab = 0; tab < IterationPropSheet::TabCount; ++tab) {
        ASSERT_TRUE(sheet->ChangePage(tab)) << tab;
        Idle();
        EXPECT_EQ(doc->GetProject().iterationLastActiveIndex, tab);
        EXPECT_TRUE(sheet->GetPage(tab)->isVisible()) << tab;
        // Screenshots are taken only when KM_RENDER_DIR is set, one iteration-tab-N.png per tab
        // index N.
        if (qEnvironmentVariableIsSet("KM_RENDER_DIR"))
            Frame(*doc).grab().save(qEnvironmentVariable("KM_RENDER_DIR") +
                                    QStringLiteral("/iteration-tab-%1.png").arg(tab));
    }
    // Spot checks that each grid was filled from timegrid-xp.kstt once its tab had been shown.
    EXPECT_EQ(sheet->StoryPage()->Grid()->GetItemText(0, 5), u"Mar 02");
    EXPECT_EQ(sheet->ResourcesPage()->Grid()->GetRowCount(), 6);
    EXPECT_EQ(sheet->SummaryPage()->Grid()->GetItemText(1, 1), u"1");  // work days left
    EXPECT_EQ(sheet->WorkloadPage()->Grid()->GetItemText(1, 0), u"ann");
    EXPECT_FALSE(doc->IsModified());
}

// A stored tab index is honoured only while it lies inside the tabs. A new or unnamed iteration
// opens on General with its General page already modified.
TEST_F(IterationSheetTest, OpensOnTheLastTabOfTheProjectWithinTheTabs) {
    KestrelmondeDoc* doc = Open("timegrid-scrum.kstt");
    ASSERT_TRUE(doc);
    Project& project = doc->GetProject();
    project.iterationLastActiveIndex = IterationPropSheet::Summary;
    EXPECT_EQ(Select(*doc)->ActivePageIndex(), IterationPropSheet::Summary);
    // 99 is past TabCount, as a file could hold, so the sheet falls back to General.
    project.iterationLastActiveIndex = 99;  // from a file
    EXPECT_EQ(Select(*doc)->ActivePageIndex(), IterationPropSheet::General);
    // Changed while no sheet shows it: a new object's sheet asks on leaving.
    Frame(*doc).Tree()->SelectNode(Frame(*doc).Tree()->topLevelItem(0));
    project.iterationLastActiveIndex = IterationPropSheet::Workload;
    // isNew overrides the stored Workload index, so the sheet opens on General.
    project.iterations[0]->isNew = true;
    IterationPropSheet* fresh = Select(*doc);
    EXPECT_EQ(fresh->ActivePageIndex(), IterationPropSheet::General);
    EXPECT_TRUE(fresh->GeneralPage()->IsModified());
    Frame(*doc).Tree()->SelectNode(Frame(*doc).Tree()->topLevelItem(0));
    project.iterations[0]->isNew = false;
    // An existing iteration with an empty name also starts with its General page modified.
    project.iterations[0]->name.clear();
    EXPECT_TRUE(Select(*doc)->GeneralPage()->IsModified());
}

TEST_F(IterationSheetTest, BudgetTabAsksForThePasswordAndGoesBackWhenRefused) {
    KestrelmondeDoc* doc = Open("timegrid-xp.kstt");
    ASSERT_TRUE(doc);
    Project& project = doc->GetProject();
    // Clearing project.password after protecting the budget leaves the tab locked until the
    // password is typed again.
    ApplyBudgetPassword(project, u"budget!");
    project.password.clear();  // as after opening the file in a new run
    for (auto& resource : project.iterations[0]->resources->resources)
        resource->rate = 0.0f;
    // Resources is stored as the last tab, yet the assertion below shows the sheet opens on
    // General instead.
    project.iterationLastActiveIndex = IterationPropSheet::Resources;

    IterationPropSheet* sheet = Select(*doc);
    EXPECT_EQ(sheet->ActivePageIndex(), IterationPropSheet::General);  // never opened directly
    ASSERT_TRUE(sheet->ChangePage(IterationPropSheet::Readiness));

    // Each queued answer serves the next dialog shown. The Cancel and the wrong entry both refuse
    // the change, and only the wrong entry raises the "Wrong password" prompt.
    dialogs.Cancel();
    EXPECT_FALSE(sheet->ChangePage(IterationPropSheet::Resources));
    // "Budget!" differs from "budget!" only in case, and it is refused.
    dialogs.Ok({{"edit1029", "Budget!"}});
    EXPECT_FALSE(sheet->ChangePage(IterationPropSheet::Resources));
    // A refused change keeps both the visible tab and the stored last index on Readiness, and the
    // Resources page never creates its window.
    EXPECT_EQ(sheet->ActivePageIndex(), IterationPropSheet::Readiness);
    EXPECT_EQ(project.iterationLastActiveIndex, IterationPropSheet::Readiness);
    EXPECT_FALSE(sheet->ResourcesPage()->HasWindow());
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.Text(0), "Wrong password");

    dialogs.Ok({{"edit1029", "budget!"}});
    ASSERT_TRUE(sheet->ChangePage(IterationPropSheet::Resources));
    EXPECT_EQ(sheet->ResourcesPage()->Grid()->GetItemText(4, 2), u"50");
    // Three dialogs were shown: the cancelled one, the wrong entry and the right one.
    EXPECT_EQ(dialogs.titles.size(), 3u);
    // Given once, the tab opens freely, in this sheet and the next.
    ASSERT_TRUE(sheet->ChangePage(IterationPropSheet::General));
    ASSERT_TRUE(sheet->ChangePage(IterationPropSheet::Resources));
    EXPECT_EQ(Select(*doc)->ActivePageIndex(), IterationPropSheet::Resources);
    // No fourth dialog appears, either for the second visit or for the new sheet built by Select.
    EXPECT_EQ(dialogs.titles.size(), 3u);
}

TEST_F(IterationSheetTest, AStoryIdOfTheReadinessReportOpensThatStory) {
    KestrelmondeDoc* doc = Open("timegrid-xp.kstt");
    ASSERT_TRUE(doc);
    IterationPropSheet* sheet = Select(*doc);
    ASSERT_TRUE(sheet->ChangePage(IterationPropSheet::Readiness));
    ReadinessGrid& grid = *sheet->ReadinessPage()->Grid();
    // S-2 is expected to lead to stories[1], the second story of the first iteration.
    const int row = FindRow(grid, 0, u"S-2");
    ASSERT_GT(row, 0);
    CCellID cell(row, 0);
    grid.OnFixedColumnClick(cell);
    // The selection waits for the click to be handled: the sheet is still there.
    EXPECT_EQ(Frame(*doc).View()->GetSheet(), sheet);
    Idle();
    QTreeWidgetItem* current = Frame(*doc).Tree()->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(TreeView::ObjectOf(current), doc->GetProject().iterations[0]->stories[1].get());
}

// What a writer is given: sheet name, subtitle and the first header text.
class GridRecorder final : public Exporter {
public:
    // Records "sheet | subtitle | text of cell (0,1)" for each grid passed in; ExportGrid always
    // returns true.
    bool ExportGrid(const ExportGridSource& grid, const std::u16string&, const std::u16string& sheet,
                    const std::u16string& sub, const std::u16string&) override {
        exported.push_back(WideToUtf8(sheet) + " | " + WideToUtf8(sub) + " | " +
                           WideToUtf8(grid.GetCell(0, 1).text));
        return true;
    }
    // Chart exports record nothing and return false.
    bool ExportChart(ExportChartSource&, const std::u16string&, const std::u16string&, const std::u16string&,
                     const std::u16string&) override {
        return false;
    }
    std::string GetExtension() override { return "ods"; }
    std::string GetFilterName() const override { return "Spreadsheet"; }
    std::string GetTitle() const override { return "Export"; }
    std::string GetWaitText() const override { return "Wait"; }
    std::vector<std::string> exported;
};

// The work-type filter and the last-day-only flag appear only in the subtitle of the Stories
// export. Stories and Resources have an empty cell (0,1), so their records end in "| ".
TEST_F(IterationSheetTest, GridTabsExportUnderTheirSheetNames) {
    KestrelmondeDoc* doc = Open("timegrid-xp.kstt");
    ASSERT_TRUE(doc);
    doc->workTypeFilter = 1;
    doc->lastDayOnly = true;
    IterationPropSheet* sheet = Select(*doc);
    QTemporaryDir target;
    // Replaces the save dialog with a fixed path in a temporary directory and keeps the previous
    // chooser, which is restored after the loop. The file opener becomes a no-op.
    auto chooser = ExcelExportDlg::SetSavePathChooser(
        [&](const QString&, const QString&, const QString&) -> std::optional<std::u16string> {
            return target.filePath("out.ods").toStdU16String();
        });
    auto opener = ExcelExportDlg::SetFileOpener([](const std::u16string&) {});
    GridRecorder writer;
    // General has no grid to export, unlike the five tabs exported below.
    EXPECT_FALSE(sheet->GeneralPage()->CanExport());
    for (int tab : {IterationPropSheet::Stories, IterationPropSheet::Resources, IterationPropSheet::Readiness,
                    IterationPropSheet::Summary, IterationPropSheet::Workload}) {
        ASSERT_TRUE(sheet->ChangePage(tab));
        ASSERT_TRUE(sheet->GetPage(tab)->CanExport());
        sheet->GetPage(tab)->Export(writer);
    }
    ExcelExportDlg::SetSavePathChooser(chooser);
    ExcelExportDlg::SetFileOpener(opener);
    EXPECT_EQ(writer.exported, (std::vector<std::string>{
                                   "Stories | Work Type: Coding; Last Day only | ",
                                   "Resources & Budget |  | ", "Story Readiness Report |  | Story Name",
                                   "Summary Report |  | Implementation", "Workload Report |  | Assigned"}));
}

TEST_F(IterationSheetTest, ADayOfWorkFromOpeningToSavingAndReopening) {
    // The edited project is later saved and reopened from Path("day.kstt").
    KestrelmondeDoc* doc = Open("timegrid-xp.kstt", "day.kstt");
    ASSERT_TRUE(doc);
    IterationPropSheet* sheet = Select(*doc);
    ASSERT_TRUE(sheet);
    Iteration& iteration = *doc->GetProject().iterations[0];

    // Stories: Tests finished on day 4 (column 8), 4 instead of 3.
    ASSERT_TRUE(sheet->ChangePage(IterationPropSheet::Stories));
    IterationGrid& grid = *sheet->StoryPage()->Grid();
    // Column 8 of the Tests row is day 4, which is days[3] in the model, zero-based.
    const int tests = FindRow(grid, 1, u"Tests");
    ASSERT_GT(tests, 0);
    ASSERT_EQ(grid.GetItemText(tests, 8), u"3");
    grid.SetItemText(tests, 8, u"4");
    // UpdateNow makes the sheet register the typed cell, so the page reports modified and the
    // button reads "Apply".
    sheet->UpdateNow();
    EXPECT_TRUE(sheet->IsActivePageModified());
    EXPECT_EQ(sheet->ApplyButton()->text(), "Apply");
    sheet->PressApply();
    const Task& task = *iteration.stories[0]->tasks[1];
    EXPECT_EQ(task.days[3].done, 4.0f);
    EXPECT_TRUE(doc->IsModified());
    ASSERT_EQ(doc->GetProject().undoHistory->undoStack.size(), 1u);
    // Each apply pushes one undo step tagged with the tab it came from.
    EXPECT_EQ(doc->GetProject().undoHistory->undoStack.back().pageIndex, IterationPropSheet::Stories);
    // The other pages follow the apply.
    ASSERT_TRUE(sheet->ChangePage(IterationPropSheet::Workload));
    WorkloadGrid& workload = *sheet->WorkloadPage()->Grid();
    EXPECT_EQ(workload.GetItemText(FindRow(workload, 0, u"bob"), 2), u"4");

    // General: Friday becomes a day without work.
    ASSERT_TRUE(sheet->ChangePage(IterationPropSheet::General));
    IterationGeneralPage& general = *sheet->GeneralPage();
    // Item 4 is the fifth work day, Friday 06 Mar 26. Moving it leaves 4 work days and 1 day
    // without work.
    general.WorkList()->item(4)->setSelected(true);
    general.OnMoveSelected(true);
    sheet->PressApply();
    ASSERT_EQ(iteration.workDay.size(), 4u);
    ASSERT_EQ(iteration.noWorkDay.size(), 1u);
    EXPECT_EQ(FormatShortDate(iteration.noWorkDay[0], "%d %b %y, %a"), u"06 Mar 26, Fri");
    EXPECT_EQ(doc->GetProject().undoHistory->undoStack.back().pageIndex, IterationPropSheet::General);

    // Undo takes the calendar back and shows its tab; save and reopen.
    ASSERT_TRUE(doc->OnCommand(cmd::Undo));
    EXPECT_EQ(doc->GetProject().iterations[0]->workDay.size(), 5u);
    ASSERT_TRUE(doc->DoFileSave());
    // Closing all documents forces the reopen to read the saved file from disk.
    documents.CloseAllDocuments();
    KestrelmondeDoc* again = OpenPath(Path("day.kstt"));
    ASSERT_TRUE(again);
    const Iteration& reopened = *again->GetProject().iterations[0];
    EXPECT_EQ(reopened.workDay.size(), 5u);
    EXPECT_TRUE(reopened.noWorkDay.empty());
    EXPECT_EQ(reopened.stories[0]->tasks[1]->days[3].done, 4.0f);
    EXPECT_EQ(Select(*again)->ActivePageIndex(), IterationPropSheet::General);
}

// The dates of an iteration, field by field.
struct IterationDates {
    // Copies the start, track, work and no-work dates plus the change date of the first task of
    // the first story. at() throws if either list is empty.
    explicit IterationDates(const Iteration& iteration)
        : start(iteration.startDate),
          track(iteration.trackDate),
          work(iteration.workDay),
          noWork(iteration.noWorkDay),
          change(iteration.stories.at(0)->tasks.at(0)->changeDate) {}
    // The defaulted comparison checks every date field, so any drift through undo or redo fails
    // the test.
    bool operator==(const IterationDates&) const = default;
    Date start, track;
    std::vector<Date> work, noWork;
    Date change;
};

// Dates beyond January 2038, which the date pickers reach: an undo gives
// them back exactly, and a .qvl file, whose dates are 32-bit, refuses them
// without touching the file it would have replaced.
TEST_F(IterationSheetTest, ADateIn2039ComesBackFromAnUndoAndStopsAQvlSave) {
    KestrelmondeDoc* doc = Open("iteration-2039.kstt");
    ASSERT_TRUE(doc);
    const IterationDates opened(*doc->GetProject().iterations.at(0));
    ASSERT_EQ(FormatShortDate(opened.start, "%d %b %Y"), u"07 Mar 2039");
    IterationPropSheet* sheet = Select(*doc);
    ASSERT_TRUE(sheet);
    // A rename gives a step to undo and redo; the dates themselves are never edited.
    sheet->GeneralPage()->NameEdit()->setText("Renamed");
    sheet->PressApply();
    ASSERT_EQ(doc->GetProject().iterations.at(0)->name, "Renamed");
    ASSERT_TRUE(doc->OnCommand(cmd::Undo));
    EXPECT_EQ(doc->GetProject().iterations.at(0)->name, "Iteration 2039");
    EXPECT_TRUE(IterationDates(*doc->GetProject().iterations.at(0)) == opened);
    ASSERT_TRUE(doc->OnCommand(cmd::Redo));
    EXPECT_TRUE(IterationDates(*doc->GetProject().iterations.at(0)) == opened);

    const std::u16string qvl = Path("far.qvl");
    // Known bytes in an existing .qvl file show later whether the refused save touched it.
    const QByteArray old("an older project file");
    {
        QFile file(QString::fromStdU16String(qvl));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    const std::u16string kstt = doc->GetPathName();
    prompt.shown.clear();
    doc->chooseSavePath = [&] { return std::optional<std::u16string>(qvl); };
    // The command itself succeeds. The refusal appears only as one prompt naming the first date
    // that cannot be stored.
    ASSERT_TRUE(doc->OnCommand(cmd::FileSaveAs));
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.Text(0),
              "Cannot save data into file '" + WideToUtf8(qvl) +
                  "'\nThe date 07 Mar 2039 cannot be stored in a .qvl file, whose dates end in "
                  "January 2038.\nSave the project as Compressed XML (*.kstz) or Uncompressed "
                  "XML (*.kstt) instead.");
    QFile file(QString::fromStdU16String(qvl));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    // The directory still holds only two files, hidden ones included, so the refused save left
    // nothing extra behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    // The document keeps its .kstt path and stays modified from the redone rename.
    EXPECT_EQ(doc->GetPathName(), kstt);
    EXPECT_TRUE(doc->IsModified());
}

}  // namespace
}  // namespace km::test
