// The chart tabs of an iteration in the main window, from the project
// files a user opens: the work-type combo and the filter every open
// document shares, the hover line, Print Chart and export.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>

#include "charts/ChartDump.h"
#include "charts/ScopeGraph.h"
#include "charts/control/PrintWindowImage.h"
#include "core/TextEncoding.h"
#include "export/Exporter.h"
#include "export/dialog/ExcelExportDlg.h"
#include "model/Project.h"
#include "model/figures/ChartWorkTypes.h"
#include "platform/ProjectFileLock.h"
#include "platform/ScriptedPrompt.h"
#include "sheets/IterationChartPages.h"
#include "sheets/IterationPropSheet.h"
#include "sheets/PropertySheets.h"
#include "sheets/SheetEnvironment.h"
#include "shell/application/KestrelmondeApp.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/document/KestrelmondeDocTemplate.h"
#include "shell/frame/ChildFrame.h"
#include "shell/tree/TreeView.h"
#include "shell/view/KestrelmondeView.h"
#include "support/PrivateUserFolders.h"

namespace km::test {
namespace {

constexpr int kTrackTab = IterationPropSheet::TrackChart, kScopeTab = IterationPropSheet::ScopeChart,
              kScope3Tab = IterationPropSheet::BurnDown3D;

// The application started on a copy of the XP fixture, as a user starts it
// with a file; more files open through its document manager.
class ChartPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScopeChartWorkType = TrackChartWorkType = -1;
        ProjectFileLock::retries = 3;
        ProjectFileLock::retryDelayMs = 1;
        app = std::make_unique<KestrelmondeApp>();
        app->SetDocumentTemplate(std::make_unique<KestrelmondeDocTemplate>());
        app->SetRegisterFileTypes(false);
        app->Hooks().checkForNewVersion = [] { return false; };
        InstallPropertySheets();
        // After the application, which installs its own prompt.
        prompt = std::make_unique<ScriptedPrompt>();
        ASSERT_TRUE(app->InitInstance({QStringLiteral("kestrelmonde"), Copy("xp-change.kstt")}));
        QApplication::processEvents();
    }

    void TearDown() override {
        prompt.reset();
        if (app)
            app->ExitInstance(0);
        app.reset();
        KestrelmondeView::SetSheetFactory(nullptr);
        ProjectFileLock::retries = 50;
        ProjectFileLock::retryDelayMs = 100;
        ScopeChartWorkType = TrackChartWorkType = -1;
    }

    QString Copy(const char* name) {
        const QString path = folders.Path(name);
        EXPECT_TRUE(QFile::copy(QStringLiteral(KM_FIXTURES_DIR "/charts/") + QLatin1String(name), path));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }

    KestrelmondeDoc& First() { return *dynamic_cast<KestrelmondeDoc*>(app->Documents().ActiveDocument()); }

    KestrelmondeDoc* Open(const char* name) {
        auto* document =
            dynamic_cast<KestrelmondeDoc*>(app->Documents().OpenDocumentFile(Copy(name).toStdU16String()));
        EXPECT_NE(document, nullptr) << name;
        QApplication::processEvents();
        return document;
    }

    // Selects the document's first iteration in its tree and shows the tab.
    ChartPage& ShowTab(KestrelmondeDoc& document, int tab) {
        TreeView& tree = *document.GetTreeView();
        tree.SelectNode(tree.NodeOf(document.GetProject().iterations[0].get()));
        auto* sheet = dynamic_cast<IterationPropSheet*>(document.GetView()->GetSheet());
        EXPECT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->ChangePage(tab));
        QApplication::processEvents();
        return *static_cast<ChartPage*>(sheet->GetPage(tab));
    }

    static void Choose(QComboBox& combo, const QString& text) {
        const int index = combo.findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo.setCurrentIndex(index);
        emit combo.activated(index);
    }

    static std::string SeriesLine(const CGraph& chart, const std::string& label) {
        const std::string dump = ChartDump::Dump(chart);
        const size_t at = dump.find("series \"" + label + "\"");
        return at == std::string::npos ? std::string() : dump.substr(at, dump.find('\n', at) - at);
    }

    PrivateUserFolders folders;
    std::unique_ptr<KestrelmondeApp> app;
    std::unique_ptr<ScriptedPrompt> prompt;
};

// Coding alone in the XP iteration on Mar 03: the change request's 4 and
// 14 - 5 - 4 = 5 more. In the SCRUM sprint Coding's change request leaves
// 3 - 1 = 2, the rest 9 - 5 = 4. All work types again: 4 under 12.
TEST_F(ChartPagesTest, TheWorkTypeComboFiltersTheChartAndEveryOpenDocumentFollows) {
    KestrelmondeDoc* xp = &First();
    KestrelmondeDoc* scrum = Open("scrum-sprint.kstt");
    ASSERT_TRUE(scrum);

    ChartPage& xpScope = ShowTab(*xp, kScopeTab);
    ASSERT_NE(xpScope.WorkTypeCombo(), nullptr);
    EXPECT_EQ(xpScope.WorkTypeCombo()->currentText(), "----ALL----");
    EXPECT_EQ(xpScope.WorkTypeCombo()->count(), 4);  // the three trackable work types and "all"
    EXPECT_EQ(SeriesLine(*xpScope.Chart(), "Mar 03"), "series \"Mar 03\": 0=4 1=12 2=0");
    Choose(*xpScope.WorkTypeCombo(), "Coding");
    EXPECT_EQ(ScopeChartWorkType, 1);
    EXPECT_EQ(SeriesLine(*xpScope.Chart(), "Mar 03"), "series \"Mar 03\": 0=4 1=5 2=0");
    EXPECT_EQ(TrackChartWorkType, -1);  // the track chart keeps its own choice
    EXPECT_EQ(ShowTab(*xp, kTrackTab).WorkTypeCombo()->currentText(), "----ALL----");

    ChartPage& scrumScope = ShowTab(*scrum, kScopeTab);
    EXPECT_EQ(scrumScope.WorkTypeCombo()->currentText(), "Coding");
    EXPECT_EQ(SeriesLine(*scrumScope.Chart(), "Mar 03"), "series \"Mar 03\": 0=2 1=4 2=0 3=0");
    Choose(*scrumScope.WorkTypeCombo(), "----ALL----");
    EXPECT_EQ(ScopeChartWorkType, -1);

    // The first document's tab, shown again, catches up.
    ChartPage& again = ShowTab(*xp, kScopeTab);
    EXPECT_EQ(&again, &xpScope);
    EXPECT_EQ(again.WorkTypeCombo()->currentText(), "----ALL----");
    EXPECT_EQ(SeriesLine(*again.Chart(), "Mar 03"), "series \"Mar 03\": 0=4 1=12 2=0");

    // The three-dimensional tab has no work type to choose.
    EXPECT_EQ(ShowTab(*xp, kScope3Tab).WorkTypeCombo(), nullptr);
}

// The mouse over the change request's segment of Mar 03 names it; over the
// title nothing is named. The hover line shows text as it is.
TEST_F(ChartPagesTest, TheHoverLineNamesTheItemUnderTheMouse) {
    KestrelmondeDoc* xp = &First();
    ChartPage& page = ShowTab(*xp, kScopeTab);
    CGraph& chart = *page.Chart();
    ASSERT_TRUE(chart.isVisible());
    ASSERT_GT(chart.width(), 300);
    chart.RenderImage();  // lays the plot out
    const QPoint segment(ChartDump::ColumnXOf(chart, 2), chart.ValueToY(2));
    QMouseEvent move(QEvent::MouseMove, segment, chart.mapToGlobal(segment), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&chart, &move);
    EXPECT_EQ(page.HoverLine()->text(), "Mar 03 - Scope of changes: 4");
    EXPECT_EQ(page.HoverLine()->textFormat(), Qt::PlainText);
    // The page as the user sees it, kept to look at.
    QDir().mkpath(QDir::temp().filePath("km-chart-renders"));
    page.grab().save(QDir::temp().filePath("km-chart-renders/scope-page.png"));

    const QPoint title(chart.width() / 2, 5);
    QMouseEvent away(QEvent::MouseMove, title, chart.mapToGlobal(title), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&chart, &away);
    EXPECT_EQ(page.HoverLine()->text(), "");
}

// Print Chart prints the chart window at a 10 per cent margin: one page
// holding one image.
TEST_F(ChartPagesTest, PrintChartPrintsTheChartOnOnePage) {
    KestrelmondeDoc* xp = &First();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("chart.pdf");
    QWidget* printed = nullptr;
    int margin = -1;
    app->Hooks().printWindowImage = [&](QWidget* window, int percent) {
        printed = window;
        margin = percent;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        PrintWindowImage(window, percent, printer);
    };
    ChartPage& page = ShowTab(*xp, kTrackTab);
    page.PrintButton()->click();
    EXPECT_EQ(printed, page.Chart());
    EXPECT_EQ(margin, 10);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
    EXPECT_EQ(bytes.count("/Subtype /Image"), 1);
}

// A writer that keeps what the page handed it.
class RecordingExporter final : public Exporter {
public:
    bool ExportGrid(const ExportGridSource&, const std::u16string&, const std::u16string&,
                    const std::u16string&, const std::u16string&) override {
        return false;
    }
    bool ExportChart(ExportChartSource&, const std::u16string& path, const std::u16string& sheet,
                     const std::u16string& sub, const std::u16string&) override {
        charts.push_back(WideToUtf8(sheet) + " | " + WideToUtf8(sub));
        (void)path;
        return true;
    }
    std::string GetExtension() override { return "ods"; }
    std::string GetFilterName() const override { return "Spreadsheet"; }
    std::string GetTitle() const override { return "Export"; }
    std::string GetWaitText() const override { return "Wait"; }
    std::vector<std::string> charts;
};

// Each tab exports its chart under its sheet name, with the work type it
// shows as the subtitle ("----ALL----" for all).
TEST_F(ChartPagesTest, EachTabExportsItsChartWithItsSheetNameAndSubtitle) {
    KestrelmondeDoc* xp = &First();
    QTemporaryDir dir;
    auto chooser = ExcelExportDlg::SetSavePathChooser(
        [&](const QString&, const QString&, const QString&) -> std::optional<std::u16string> {
            return dir.filePath("chart.ods").toStdU16String();
        });
    auto opener = ExcelExportDlg::SetFileOpener([](const std::u16string&) {});
    RecordingExporter writer;
    for (int tab : {kTrackTab, kScopeTab, kScope3Tab}) {
        prompt->Answer(PromptAnswer::No);
        ChartPage& page = ShowTab(*xp, tab);
        ASSERT_TRUE(page.CanExport());
        page.Export(writer);
    }
    Choose(*ShowTab(*xp, kTrackTab).WorkTypeCombo(), "Testing");
    prompt->Answer(PromptAnswer::No);
    ShowTab(*xp, kTrackTab).Export(writer);
    ExcelExportDlg::SetSavePathChooser(chooser);
    ExcelExportDlg::SetFileOpener(opener);
    EXPECT_EQ(writer.charts,
              (std::vector<std::string>{"Track Chart | Work Type: ----ALL----",
                                        "Scope Chart | Work Type: ----ALL----", "3D Burn Down | ",
                                        "Track Chart | Work Type: Testing"}));
}

}  // namespace
}  // namespace km::test
