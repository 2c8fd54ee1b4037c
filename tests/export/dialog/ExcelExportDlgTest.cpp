// The export dialog over a real grid control and chart: choosing the file,
// running either writer, and every report it gives.
#include "export/dialog/ExcelExportDlg.h"

#include "ExportTestTools.h"
#include "charts/control/CGraph.h"
#include "charts/control/GraphType.h"
#include "core/Translator.h"
#include "export/ExcelExporter.h"
#include "export/ODSExporter.h"
#include "grid/control/CGridCellBase.h"
#include "grid/control/CGridCtrl.h"
#include "platform/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

namespace km {
namespace {

using namespace test;

// Each byte becomes one UTF-16 unit, so the result matches the path only while the path is ASCII.
// For example, "a.ods" becomes u"a.ods".
std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Uses a 2×2 grid with a header row and one styled cell. The dialog's static save-path chooser and
// file opener are replaced by recorders, and the earlier hooks are put back afterwards.
class ExcelExportDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid.SetRowCount(2);
        grid.SetColumnCount(2);
        grid.SetItemText(0, 0, u"Story");
        grid.SetItemText(0, 1, u"Done");
        grid.SetItemText(1, 0, u"Login");
        grid.SetItemText(1, 1, u"75%");
        CGridCellBase* cell = grid.GetCell(1, 1);
        // In the first test, 0x0000FF is written as fo:color "#ff0000", so the low byte is taken
        // as red.
        cell->SetTextColor(0x0000FF);
        cell->SetRightAligned(true);
        // Records every request as "filter|name|ext". An empty chosen returns no path, which these
        // tests use as a cancelled save dialog. The setter returns the hook it replaced.
        previousChooser_ =
            ExcelExportDlg::SetSavePathChooser([this](const QString& filter, const QString& name,
                                                      const QString& ext) -> std::optional<std::u16string> {
                asked.push_back((filter + "|" + name + "|" + ext).toStdString());
                if (chosen.empty())
                    return std::nullopt;
                return Wide(chosen);
            });
        // Records the path instead of opening it, so a Yes answer can be checked without launching
        // anything.
        previousOpener_ =
            ExcelExportDlg::SetFileOpener([this](const std::u16string& path) { opened.push_back(path); });
    }
    // The hooks are static and shared by every dialog, so leaving the recorders installed would
    // affect every later test.
    void TearDown() override {
        ExcelExportDlg::SetSavePathChooser(previousChooser_);
        ExcelExportDlg::SetFileOpener(previousOpener_);
    }

    // What a page does: construct, choose, run only after a yes.
    bool ExportGrid(Exporter& writer, const std::u16string& sheetName,
                    const std::u16string* subtitle = nullptr) {
        // Returns false only when ChooseTargetFile refuses: cancel, read-only target, or No to
        // replacing. True means DoModal ran, whether or not the writer succeeded. Writer failures
        // show up only as prompts.
        ExcelExportDlg dialog(subtitle, writer, &grid, sheetName);
        if (!dialog.ChooseTargetFile())
            return false;
        dialog.DoModal();
        return true;
    }

    TempFolder folder;
    CGridCtrl grid;
    // Answers the dialog's questions in order and keeps each prompt it showed in shown.
    ScriptedPrompt prompt;
    // The path the chooser returns. Empty means the save dialog was cancelled.
    std::string chosen;
    std::vector<std::string> asked;
    std::vector<std::u16string> opened;

private:
    ExcelExportDlg::SavePathChooser previousChooser_;
    ExcelExportDlg::FileOpener previousOpener_;
};

TEST_F(ExcelExportDlgTest, ExportsTheGridAndOpensTheFileOnYes) {
    chosen = folder.File("Summary Report.ods");
    prompt.Answer(PromptAnswer::Yes);
    ODSExporter writer;
    // The sheet name is also the suggested file name, as the recorded request shows.
    ASSERT_TRUE(ExportGrid(writer, u"Summary Report"));
    EXPECT_EQ(asked, std::vector<std::string>{"ODF Spreadsheet (*.ods)|Summary Report|ods"});
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.Text(0), "File has been saved successfully. Do you want to open it now?");
    EXPECT_EQ(prompt.shown[0].buttons, PromptButtons::YesNo);
    // Yes passes exactly the chosen path to the opener.
    EXPECT_EQ(opened, std::vector<std::u16string>{Wide(chosen)});
    const std::string content = ZipEntry(chosen, "content.xml");
    // No document is open: the title row holds an empty text.
    EXPECT_NE(
        content.find(
            "<table:table-cell table:style-name=\"ce0\" office:value-type=\"string\"><text:p></text:p>"),
        std::string::npos);
    // The text "75%" is stored as a percentage value of 0.75, with the text kept as shown.
    EXPECT_NE(content.find("office:value-type=\"percentage\" office:value=\"0.75\"><text:p>75%</text:p>"),
              std::string::npos);
    // The colour and right alignment of cell (1,1) end up in the same cell style.
    EXPECT_NE(content.find("fo:color=\"#ff0000\"/><style:paragraph-properties fo:text-align=\"end\""),
              std::string::npos);
}

TEST_F(ExcelExportDlgTest, AnsweringNoOpensNothingAndTheDialogShowsTheWritersTexts) {
    chosen = folder.File("Tasks.xlsx");
    prompt.Answer(PromptAnswer::No);
    ExcelExporter writer;
    // Built directly, not through ExportGrid, so its title and labels can be read after DoModal.
    ExcelExportDlg dialog(nullptr, writer, &grid, u"Tasks");
    ASSERT_TRUE(dialog.ChooseTargetFile());
    EXPECT_EQ(asked, std::vector<std::string>{"Excel Workbook (*.xlsx)|Tasks|xlsx"});
    EXPECT_EQ(dialog.DoModal(), 0);
    EXPECT_EQ(dialog.windowTitle(), "Excel Export");
    const auto labels = dialog.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->text(), "Please do not use Excel application while export is in progress.");
    EXPECT_EQ(labels[1]->text(), "Export progress:");
    EXPECT_TRUE(opened.empty());
    // An .xlsx file is a zip, so its listing is searched for the first worksheet.
    EXPECT_NE(ZipListing(chosen).find("xl/worksheets/sheet1.xml"), std::string::npos);
}

// The cases share one prompt list, so each reported failure is checked at the next index: 0, then
// 1, then 2.
TEST_F(ExcelExportDlgTest, CancelReadOnlyTargetAndFailuresAreReported) {
    ODSExporter ods;
    // chosen is still empty, so the chooser returns no path and nothing is prompted.
    EXPECT_FALSE(ExportGrid(ods, u"S"));  // save dialog cancelled
    EXPECT_TRUE(prompt.shown.empty());

    // A read-only file is refused before the export and left as it was.
    chosen = folder.File("locked.ods");
    WriteFile(chosen, "kept");
    std::filesystem::permissions(chosen, std::filesystem::perms::owner_read);
    // The refusal comes from ChooseTargetFile, because ExportGrid returns false.
    EXPECT_FALSE(ExportGrid(ods, u"S"));
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.Text(0), "Cannot overwrite destination file (probably the file is read-only).");
    EXPECT_TRUE(ReadFile(chosen) == "kept");

    // The writer could not create the file.
    chosen = folder.File("no such folder/x.ods");
    // The target is accepted here. The writer fails afterwards, and its system reason follows the
    // file name on a second line.
    EXPECT_TRUE(ExportGrid(ods, u"S"));
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_EQ(prompt.Text(1), "File could not be created.\nFile '" + chosen + "': No such file or directory");

    // The automation server refuses the sheet name: the old file stays.
    chosen = folder.File("old.xlsx");
    WriteFile(chosen, "old workbook");
    ExcelExporter excel;
    EXPECT_TRUE(ExportGrid(excel, u"Budget: 2026"));
    ASSERT_EQ(prompt.shown.size(), 3u);
    // A position of 0 from rfind means the prompt starts with this text. Anything after it is not
    // checked.
    EXPECT_EQ(prompt.Text(2).rfind("Export Failed! The sheet name \"Budget: 2026\" is not valid", 0), 0u)
        << prompt.Text(2);
    EXPECT_TRUE(ReadFile(chosen) == "old workbook");
}

// The written name follows the writer, not the typed name. In these cases .ods, .xls and .xlsx are
// replaced, so a.ods becomes a.xlsx. Other suffixes are kept and the writer's suffix is appended,
// so e.v2 becomes e.v2.ods. A name without a suffix gets one, so b becomes b.xlsx. An extension
// that already matches is kept in any case, so c.XLSX stays as typed.
TEST_F(ExcelExportDlgTest, TheExportKeepsTheKindOfItsCommand) {
    struct Case {
        const char* typed;
        bool workbook;
        const char* written;
    };
    const Case cases[] = {
        {"a.ods", true, "a.xlsx"},         {"b", true, "b.xlsx"},       {"c.XLSX", true, "c.XLSX"},
        {"d.xlsx", false, "d.ods"},        {"e.v2", false, "e.v2.ods"}, {"f.xls", false, "f.ods"},
        {"g.tar.ods", true, "g.tar.xlsx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        chosen = folder.File(c.typed);
        prompt.Answer(PromptAnswer::No);
        ODSExporter ods;
        ExcelExporter excel;
        ASSERT_TRUE(
            ExportGrid(c.workbook ? static_cast<Exporter&>(excel) : static_cast<Exporter&>(ods), u"S"));
        const std::string written = folder.File(c.written);
        EXPECT_NE(ZipListing(written).find(c.workbook ? "xl/worksheets/sheet1.xml" : "content.xml"),
                  std::string::npos);
        // When the name was changed, nothing may be created under the typed name.
        if (written != chosen) {
            EXPECT_FALSE(std::filesystem::exists(chosen));
        }
    }
    // A changed name that exists is asked about; No leaves it.
    WriteFile(folder.File("kept.xlsx"), "kept");
    chosen = folder.File("kept.ods");
    // Cleared so that this question is the only prompt, at index 0.
    prompt.shown.clear();
    prompt.Answer(PromptAnswer::No);
    ExcelExporter excel;
    EXPECT_FALSE(ExportGrid(excel, u"S"));
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.Text(0),
              "'" + folder.File("kept.xlsx") + "' already exists.\nDo you want to replace it?");
    EXPECT_TRUE(ReadFile(folder.File("kept.xlsx")) == "kept");
}

// Builds the chart dialog with a writer and a chart instead of a grid. The picture lands in
// Pictures/graphimage.png in ODS and in xl/media/image1.png in .xlsx, so either is accepted.
TEST_F(ExcelExportDlgTest, ChartGoesToBothFormatsWithItsPicture) {
    CGraph chart(GraphTypeStackedBar);
    chart.resize(400, 250);
    chart.SetTitle(u"Scope");
    for (const char* name : {"Scope.ods", "Scope.xlsx"}) {
        chosen = folder.File(name);
        prompt.Answer(PromptAnswer::No);
        ODSExporter ods;
        ExcelExporter excel;
        Exporter& writer = std::string(name).ends_with("ods") ? static_cast<Exporter&>(ods) : excel;
        ExcelExportDlg dialog(writer, &chart, u"Scope Chart", u"Work Type: Development");
        ASSERT_TRUE(dialog.ChooseTargetFile());
        dialog.DoModal();
        const std::string listing = ZipListing(chosen);
        EXPECT_TRUE(listing.find("Pictures/graphimage.png") != std::string::npos ||
                    listing.find("xl/media/image1.png") != std::string::npos)
            << listing;
    }
    // One "saved" prompt per format, each answered No.
    EXPECT_EQ(prompt.shown.size(), 2u);
}

// German runs longer than English: the texts are set as the dialog shows,
// and it takes the size they need. A failure's detail line is German too.
TEST_F(ExcelExportDlgTest, TheGermanDialogShowsItsWholeTextsAndReasons) {
    // Reset first so any language loaded before does not stay. The German files are read from the
    // source tree.
    Translator::ResetForTests();
    Translator::SetLanguageDirectory(KM_SOURCE_DIR "/resources/Language");
    ASSERT_TRUE(Translator::Init("German"));
    for (const char* name : {"Bericht.ods", "Bericht.xlsx"}) {
        SCOPED_TRACE(name);
        chosen = folder.File(name);
        prompt.Answer(PromptAnswer::No);
        ODSExporter ods;
        ExcelExporter excel;
        Exporter& writer = std::string(name).ends_with("ods") ? static_cast<Exporter&>(ods) : excel;
        ExcelExportDlg dialog(nullptr, writer, &grid, u"Bericht");
        ASSERT_TRUE(dialog.ChooseTargetFile());
        dialog.DoModal();
        const auto labels = dialog.findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 2);
        // Checks the first label was translated, not left in English.
        EXPECT_TRUE(labels[0]->text().startsWith("Bitte ")) << labels[0]->text().toStdString();
        for (const QLabel* label : labels) {
            // Each label must be at least as wide as its text in its own font, so no German text
            // is cut off.
            EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
                << label->text().toStdString();
        }
        // Saves a picture of each dialog only when KM_RENDER_DIR is set.
        if (qEnvironmentVariableIsSet("KM_RENDER_DIR"))
            dialog.grab().save(qEnvironmentVariable("KM_RENDER_DIR") + "/export-dialog-" + name + ".png");
    }
    chosen = folder.File("kein Ordner/Bericht.ods");
    prompt.shown.clear();
    ODSExporter ods;
    EXPECT_TRUE(ExportGrid(ods, u"Bericht"));
    ASSERT_EQ(prompt.shown.size(), 1u);
    // Both the message and the system's reason are in German here.
    EXPECT_EQ(prompt.Text(0), "Die Datei konnte nicht erstellt werden.\nDatei '" + chosen +
                                  "': Die Datei oder der Ordner existiert nicht");
    // Goes back to the default language so later tests see English texts.
    Translator::ResetForTests();
    Translator::SetLanguageDirectory({});
}

}  // namespace
}  // namespace km
