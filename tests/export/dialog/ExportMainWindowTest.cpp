// From the main window: a project file opened by the application, an
// iteration's Stories tab selected in its sheet, and the ribbon's two export
// commands writing files that LibreOffice reads back.
#include "ExportTestTools.h"
#include "export/dialog/ExcelExportDlg.h"
#include "grid/control/CGridCtrl.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "platform/ScriptedPrompt.h"
#include "sheets/BasePage.h"
#include "sheets/BaseSheet.h"
#include "sheets/ChartPage.h"
#include "sheets/PropertySheets.h"
#include "shell/application/KestrelmondeApp.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/document/KestrelmondeDocTemplate.h"
#include "shell/frame/CommandIds.h"
#include "shell/frame/CommandRouter.h"
#include "shell/frame/MainFrame.h"
#include "shell/tree/TreeView.h"
#include "shell/view/KestrelmondeView.h"
#include "support/PrivateUserFolders.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace km {
namespace {

using namespace test;

// Starts the whole application on a copy of a fixture project and runs the ribbon's export
// commands. The chooser here never cancels and names each file after its sheet inside the test
// folder.
class ExportMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<KestrelmondeApp>();
        InstallPropertySheets();
        app->SetDocumentTemplate(std::make_unique<KestrelmondeDocTemplate>());
        app->SetRegisterFileTypes(false);
        // Stubbed so the application starts no background watch of server documents and makes no
        // version check.
        app->Hooks().watchServerDocuments = [](std::stop_token) {};
        app->Hooks().checkForNewVersion = [] { return false; };
        // The filter is ignored, and the file is named name.ext in the folder. For example,
        // "Stories" with "ods" gives folder/Stories.ods.
        previousChooser_ = ExcelExportDlg::SetSavePathChooser(
            [this](const QString&, const QString& name, const QString& ext) -> std::optional<std::u16string> {
                const std::string path = folder.File((name + "." + ext).toStdString());
                return std::u16string(path.begin(), path.end());
            });
    }
    void TearDown() override {
        // The scripted prompt sits on top of the application's own prompt, so it is dropped before
        // the application exits. The sheet factory is global and is cleared last.
        scripted.reset();
        ExcelExportDlg::SetSavePathChooser(previousChooser_);
        app->ExitInstance(0);
        app.reset();
        KestrelmondeView::SetSheetFactory(nullptr);
    }

    KestrelmondeDoc& Document() const {
        // Dereferenced without a check, so this is valid only after OpenFixture opened a document.
        return *dynamic_cast<KestrelmondeDoc*>(app->Documents().ActiveDocument());
    }

    // Selects the object's node, then the tab, as a user clicks them.
    void ShowTab(const ModelObject* object, const QString& tab) {
        KestrelmondeDoc& document = Document();
        TreeView& tree = *document.GetTreeView();
        tree.SelectNode(tree.NodeOf(object));
        // Lets the selection switch the view's sheet before the sheet is read.
        QApplication::processEvents();
        auto* sheet = dynamic_cast<BaseSheet*>(document.GetView()->GetSheet());
        ASSERT_NE(sheet, nullptr) << "the object has no sheet";
        // If several tabs match, the last one wins. If none matches, the index stays at -1 and the
        // next assertion fails.
        int index = -1;
        for (size_t i = 0; i < sheet->Pages().size(); ++i)
            if (sheet->Pages()[i]->Title() == tab)
                index = static_cast<int>(i);
        ASSERT_GE(index, 0) << "the sheet has no tab " << tab.toStdString();
        ASSERT_TRUE(sheet->ChangePage(index));
        QApplication::processEvents();
    }

    // The main window is active again once an export dialog is gone (the
    // offscreen platform has no window manager to do it).
    void ActivateMainWindow() const {
        QWidget* main = app->GetMainFrame();
        main->activateWindow();
        QApplication::setActiveWindow(main);
        QApplication::processEvents();
    }

    // Both ribbon commands, the OpenDocument one from the tree and the
    // workbook one from the view; the files are named after the sheet.
    void ExportBothWays(const std::string& sheetName, const std::string& title, const std::string& text) {
        ScriptedPrompt& prompt = *scripted;
        CommandRouter& router = app->Router();
        // Refreshes the commands' enabled states, which the checks below read.
        router.UpdateAll();
        ASSERT_TRUE(router.Action(cmd::ExportOds)->isEnabled());
        ASSERT_TRUE(router.Action(cmd::ExportExcel)->isEnabled());
        // Counts earlier prompts so that only this call's two prompts are checked.
        const size_t before = prompt.shown.size();
        // With the tree focused, the OpenDocument command is routed from the tree.
        Document().GetTreeView()->setFocus();
        prompt.Answer(PromptAnswer::No);
        EXPECT_TRUE(router.Execute(cmd::ExportOds));
        // A click into the page's grid puts the view's pane on the route.
        ActivateMainWindow();
        auto* sheet = dynamic_cast<BaseSheet*>(Document().GetView()->GetSheet());
        QWidget* grid = sheet->GetActivePage()->GridControl();
        (grid ? grid : static_cast<QWidget*>(sheet->GetActivePage()))->setFocus();
        // Unless the focus is inside the view, the workbook command would not reach the view's
        // pane.
        ASSERT_TRUE(Document().GetView()->isAncestorOf(QApplication::focusWidget()));
        prompt.Answer(PromptAnswer::No);
        EXPECT_TRUE(router.Execute(cmd::ExportExcel));
        ASSERT_EQ(prompt.shown.size(), before + 2);
        for (size_t i = before; i < prompt.shown.size(); ++i)
            EXPECT_EQ(prompt.Text(i), "File has been saved successfully. Do you want to open it now?");
        const std::string ods = folder.File(sheetName + ".ods");
        const std::string xlsx = folder.File(sheetName + ".xlsx");
        ASSERT_TRUE(std::filesystem::exists(ods));
        ASSERT_TRUE(std::filesystem::exists(xlsx));
        // The OpenDocument content must be valid XML whether or not LibreOffice is present.
        EXPECT_TRUE(XmlLintAccepts(ZipEntry(ods, "content.xml"), folder.Path()));
        // Without LibreOffice, the files are not read back as CSV.
        if (!HaveSoffice())
            return;
        for (const std::string& file : {ods, xlsx}) {
            const std::string csv = SofficeCsv(file, folder.Path());
            // The CSV starts with the title row, and the given text appears somewhere in the grid.
            EXPECT_EQ(csv.rfind(title, 0), 0u) << file << "\n" << csv;
            EXPECT_NE(csv.find(text), std::string::npos) << file << "\n" << csv;
        }
    }

    void OpenFixture() {
        const std::string fixture = folder.File("project.kstt");
        // The project is copied so the application opens and saves only a file inside the test
        // folder.
        std::filesystem::copy_file(std::string(KM_FIXTURES_DIR) + "/xml/project-xp.kstt", fixture);
        ASSERT_TRUE(app->InitInstance({"kestrelmonde", QString::fromStdString(fixture)}));
        // Created after InitInstance, which installs the application's own prompt, so this one is
        // on top.
        scripted.emplace();
    }

    // A text of the grid that a CSV shows unquoted: letters only.
    static std::string SomeGridText(const GridStore& grid) {
        // Scans rows, then columns, for the first text of at least 3 letters or spaces. It returns
        // empty when there is none, which ExportEveryTab reports as a failure.
        for (int row = 0; row < grid.GetRowCount(); ++row)
            for (int col = 0; col < grid.GetColumnCount(); ++col) {
                const std::u16string text = grid.GetItemText(row, col);
                if (text.size() >= 3 && std::all_of(text.begin(), text.end(), [](char16_t c) {
                        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u' ';
                    }))
                    return std::string(text.begin(), text.end());
            }
        return {};
    }

    // Every tab of the shown sheet that can export, each to both formats:
    // grids come back with the page's texts, charts with their picture; the
    // export buttons are off on the tabs that cannot export. Returns the
    // names of the exporting tabs.
    std::vector<std::string> ExportEveryTab(const std::string& titlePrefix) {
        auto* sheet = dynamic_cast<BaseSheet*>(Document().GetView()->GetSheet());
        EXPECT_NE(sheet, nullptr);
        if (!sheet)
            return {};
        // Records one written file: the tab it came from, whether it is a chart, and a grid text
        // to look for.
        struct Exported {
            std::string tab;
            std::string file;
            bool chart;
            std::string text;  // a text of the grid
        };
        std::vector<Exported> exported;
        std::vector<std::string> tabs, odsFiles, xlsxFiles;
        CommandRouter& router = app->Router();
        for (size_t i = 0; i < sheet->Pages().size(); ++i) {
            BasePage* page = sheet->Pages()[i];
            const std::string tab = page->Title().toStdString();
            EXPECT_TRUE(sheet->ChangePage(static_cast<int>(i))) << tab;
            QApplication::processEvents();
            // The commands come from the tree, which hands them to the view.
            ActivateMainWindow();
            Document().GetTreeView()->setFocus();
            router.UpdateAll();
            // Both commands must be enabled exactly when the page can export, including on tabs
            // that cannot.
            EXPECT_EQ(router.Action(cmd::ExportOds)->isEnabled(), page->CanExport()) << tab;
            EXPECT_EQ(router.Action(cmd::ExportExcel)->isEnabled(), page->CanExport()) << tab;
            if (!page->CanExport())
                continue;
            tabs.push_back(tab);
            // Chart pages have no grid, so no text is looked for in their files.
            const bool chart = dynamic_cast<ChartPage*>(page) != nullptr;
            std::string text;
            if (!chart) {
                auto* grid = page->findChild<CGridCtrl*>();
                EXPECT_NE(grid, nullptr) << tab;
                if (grid)
                    text = SomeGridText(*grid);
                EXPECT_FALSE(text.empty()) << tab;
            }
            for (int command : {cmd::ExportOds, cmd::ExportExcel}) {
                // Each command must add exactly one file. A tab whose sheet name repeats an
                // earlier one would overwrite that file and fail this check.
                const auto before = std::distance(std::filesystem::directory_iterator(folder.Path()), {});
                scripted->Answer(PromptAnswer::No);
                ActivateMainWindow();
                Document().GetTreeView()->setFocus();
                EXPECT_TRUE(router.Execute(command)) << tab;
                // Uses the last prompt, or an empty string when none was shown.
                EXPECT_EQ(scripted->shown.empty() ? "" : scripted->Text(scripted->shown.size() - 1),
                          "File has been saved successfully. Do you want to open it now?")
                    << tab;
                EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), before + 1)
                    << tab;
            }
            // Files already recorded belong to earlier tabs. Any new .ods or .xlsx file is
            // credited to this tab.
            for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
                const std::string file = entry.path().string();
                if (!file.ends_with(".ods") && !file.ends_with(".xlsx"))
                    continue;
                if (std::find_if(exported.begin(), exported.end(), [&](auto& e) { return e.file == file; }) !=
                    exported.end())
                    continue;
                exported.push_back({tab, file, chart, text});
                (file.ends_with(".ods") ? odsFiles : xlsxFiles).push_back(file);
            }
        }
        // Two files, one per format, for every exporting tab.
        EXPECT_EQ(exported.size(), 2 * tabs.size());
        for (const Exported& e : exported) {
            const std::string listing = ZipListing(e.file);
            if (e.chart) {
                EXPECT_NE(listing.find(e.file.ends_with(".ods") ? "Pictures/graphimage.png"
                                                                : "xl/media/image1.png"),
                          std::string::npos)
                    << e.tab;
            }
            if (e.file.ends_with(".ods")) {
                EXPECT_TRUE(XmlLintAccepts(ZipEntry(e.file, "content.xml"), folder.Path()));
            }
        }
        if (!HaveSoffice())
            return tabs;
        // Both batches are merged into one map keyed by file path.
        auto csvs = SofficeCsvs(odsFiles, folder.Path(), "ods-csv");
        csvs.merge(SofficeCsvs(xlsxFiles, folder.Path(), "xlsx-csv"));
        for (const Exported& e : exported) {
            // A file without a CSV gets an empty entry here, which then fails the title check.
            const std::string& csv = csvs[e.file];
            const std::string sheetName = std::filesystem::path(e.file).stem().string();
            // The title row is the prefix plus the file's stem. For example, "Sample -> Iteration
            // 1 -> " and "Stories" give "Sample -> Iteration 1 -> Stories".
            EXPECT_EQ(csv.rfind(titlePrefix + sheetName, 0), 0u) << e.file << "\n" << csv;
            if (!e.text.empty()) {
                EXPECT_NE(csv.find(e.text), std::string::npos) << e.file << " " << e.text << "\n" << csv;
            }
        }
        return tabs;
    }

    // Assumes the fixture project has at least one iteration.
    Iteration& FirstIteration() const { return *Document().GetProject().iterations[0]; }

    PrivateUserFolders folders;
    TempFolder folder;
    std::unique_ptr<KestrelmondeApp> app;
    // Installed after the start, which installs the application's own.
    std::optional<ScriptedPrompt> scripted;

private:
    ExcelExportDlg::SavePathChooser previousChooser_;
};

TEST_F(ExportMainWindowTest, IterationStoriesTabExportsThroughTheRibbonToBothFormats) {
    ASSERT_NO_FATAL_FAILURE(OpenFixture());
    ASSERT_NO_FATAL_FAILURE(ShowTab(&FirstIteration(), "Stories"));
    ExportBothWays("Stories", "Sample -> Iteration 1 -> Stories", "Login");
}

TEST_F(ExportMainWindowTest, StoryTasksTabExportsThroughTheRibbonToBothFormats) {
    ASSERT_NO_FATAL_FAILURE(OpenFixture());
    ASSERT_NO_FATAL_FAILURE(ShowTab(FirstIteration().stories[0].get(), "Tasks"));
    ExportBothWays("Tasks", "Sample -> Iteration 1 -> Login -> Tasks", "Form");
}

TEST_F(ExportMainWindowTest, ProjectBudgetAndScopeTabsExportThroughTheRibbon) {
    ASSERT_NO_FATAL_FAILURE(OpenFixture());
    // The tab title doubles the & as a Qt mnemonic escape. The file and the title row use a single
    // & ("Resources & Budget").
    ASSERT_NO_FATAL_FAILURE(ShowTab(&Document().GetProject(), "Resources && Budget"));
    {
        auto* sheet = dynamic_cast<BaseSheet*>(Document().GetView()->GetSheet());
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->ActivePageIndex(), 1);
        EXPECT_TRUE(sheet->ActivePageCanExport());
    }
    // Focus goes back to the tree after ShowTab, as ExportBothWays expects for its first command.
    ActivateMainWindow();
    Document().GetTreeView()->setFocus();
    ExportBothWays("Resources & Budget", "Sample -> Resources & Budget", "Iteration 1");
    ASSERT_NO_FATAL_FAILURE(ShowTab(&Document().GetProject(), "Scope Chart"));
    ActivateMainWindow();
    Document().GetTreeView()->setFocus();
    // The Scope Chart tab exports under the sheet name "Project burn down". An empty text is found
    // at position 0, so only the title is checked.
    ExportBothWays("Project burn down", "Sample -> Project burn down", "");
}

TEST_F(ExportMainWindowTest, EveryExportingTabOfTheIterationSheet) {
    ASSERT_NO_FATAL_FAILURE(OpenFixture());
    ASSERT_NO_FATAL_FAILURE(ShowTab(&FirstIteration(), "Stories"));
    // Listed in page order. Tabs not named here must have both export commands disabled.
    const std::vector<std::string> expected{"Stories",        "Track Chart",         "Scope Chart",
                                            "3D Burn Down",   "Resources && Budget", "Story Readiness Report",
                                            "Summary Report", "Workload Report"};
    EXPECT_EQ(ExportEveryTab("Sample -> Iteration 1 -> "), expected);
}

TEST_F(ExportMainWindowTest, EveryExportingTabOfTheProjectSheet) {
    ASSERT_NO_FATAL_FAILURE(OpenFixture());
    ASSERT_NO_FATAL_FAILURE(ShowTab(&Document().GetProject(), "General"));
    // Only these two project tabs export. The General tab they start from does not.
    const std::vector<std::string> expected{"Resources && Budget", "Scope Chart"};
    EXPECT_EQ(ExportEveryTab("Sample -> "), expected);
}

}  // namespace
}  // namespace km
