// The chart tabs of an iteration in the view of opened project files: the
// work-type combo and the filter every open document shares, the hover
// line and Print Chart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>

#include "charts/ChartDump.h"
#include "charts/ScopeGraph.h"
#include "charts/control/PrintWindowImage.h"
#include "export/Exporter.h"
#include "export/dialog/ExcelExportDlg.h"
#include "core/TextEncoding.h"
#include "model/Project.h"
#include "model/figures/ChartWorkTypes.h"
#include "platform/ScriptedPrompt.h"
#include "sheets/BaseSheet.h"
#include "sheets/IterationChartPages.h"
#include "sheets/SheetEnvironment.h"
#include "shell/ChildFrame.h"
#include "shell/DocumentManager.h"
#include "shell/KestrelmondeDoc.h"
#include "shell/KestrelmondeDocTemplate.h"
#include "shell/KestrelmondeView.h"
#include "shell/TreeView.h"

namespace km::test {
namespace {

class BlankGeneralPage : public BasePage {
public:
    explicit BlankGeneralPage(KestrelmondeDoc* document) : BasePage(QStringLiteral("General"), document) {}
};

// An iteration sheet holding just the chart tabs behind a General page.
class ChartTabsSheet : public BaseSheet {
public:
    ChartTabsSheet(Iteration& iteration, KestrelmondeDoc& document) : BaseSheet(&document) {
        AddPage(new BlankGeneralPage(&document));
        AddPage(new IterationTrackPage(&iteration));
        AddPage(new IterationScopePage(&iteration));
        AddPage(new IterationScope3Page(&iteration));
        Create(0);
    }
};

constexpr int kTrackTab = 1, kScopeTab = 2, kScope3Tab = 3;

class ChartPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScopeChartWorkType = TrackChartWorkType = -1;
        KestrelmondeView::SetSheetFactory([](SheetKind kind, ModelObject* object, KestrelmondeDoc& document,
                                             KestrelmondeView&) -> ViewSheet* {
            if (kind != SheetKind::Iteration) return nullptr;
            return new ChartTabsSheet(*static_cast<Iteration*>(object), document);
        });
        GetSheetEnvironment().activeDocument = [this]() -> const ShellDocument* { return documents.ActiveDocument(); };
        GetSheetEnvironment().setValidationText = [](const std::u16string&) {};
        area.resize(1200, 800);
        area.show();
        documents.SetArea(&area);
        documents.SetTemplate(std::make_unique<KestrelmondeDocTemplate>());
    }

    void TearDown() override {
        documents.CloseAllDocuments();
        KestrelmondeView::SetSheetFactory(nullptr);
        GetSheetEnvironment() = {};
        ScopeChartWorkType = TrackChartWorkType = -1;
    }

    KestrelmondeDoc* Open(const char* name) {
        const std::string path = std::string(KM_FIXTURES_DIR) + "/charts/" + name;
        auto* document = static_cast<KestrelmondeDoc*>(documents.OpenDocumentFile(std::u16string(path.begin(), path.end())));
        EXPECT_NE(document, nullptr) << name;
        return document;
    }

    // Selects the document's first iteration in its tree and shows the tab.
    ChartPage& ShowTab(KestrelmondeDoc& document, int tab) {
        auto* frame = static_cast<ChildFrame*>(documents.FrameOf(&document));
        frame->showMaximized();
        Iteration* iteration = document.GetProject().iterations[0].get();
        frame->Tree()->SelectNode(frame->Tree()->NodeOf(iteration));
        auto* sheet = dynamic_cast<ChartTabsSheet*>(frame->View()->GetSheet());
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

    ScriptedPrompt prompt;
    QMdiArea area;
    DocumentManager documents;
};

// Coding alone in the XP iteration on Mar 03: the change request's 4 and
// 14 - 5 - 4 = 5 more. In the SCRUM sprint Coding's change request leaves
// 3 - 1 = 2, the rest 9 - 5 = 4. All work types again: 4 under 12.
TEST_F(ChartPagesTest, TheWorkTypeComboFiltersTheChartAndEveryOpenDocumentFollows) {
    KestrelmondeDoc* xp = Open("xp-change.kstt");
    KestrelmondeDoc* scrum = Open("scrum-sprint.kstt");
    ASSERT_TRUE(xp && scrum);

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
    KestrelmondeDoc* xp = Open("xp-change.kstt");
    ASSERT_TRUE(xp);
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
    QMouseEvent away(QEvent::MouseMove, title, chart.mapToGlobal(title), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&chart, &away);
    EXPECT_EQ(page.HoverLine()->text(), "");
}

// Print Chart prints the chart window at a 10 per cent margin: one page
// holding one image.
TEST_F(ChartPagesTest, PrintChartPrintsTheChartOnOnePage) {
    KestrelmondeDoc* xp = Open("xp-change.kstt");
    ASSERT_TRUE(xp);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("chart.pdf");
    QWidget* printed = nullptr;
    int margin = -1;
    GetSheetEnvironment().printWindowImage = [&](QWidget* window, int percent) {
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
    bool ExportGrid(const ExportGridSource&, const std::u16string&, const std::u16string&, const std::u16string&,
                    const std::u16string&) override {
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
    KestrelmondeDoc* xp = Open("xp-change.kstt");
    ASSERT_TRUE(xp);
    QTemporaryDir dir;
    auto chooser = ExcelExportDlg::SetSavePathChooser(
        [&](const QString&, const QString&, const QString&) -> std::optional<std::u16string> {
            return dir.filePath("chart.ods").toStdU16String();
        });
    auto opener = ExcelExportDlg::SetFileOpener([](const std::u16string&) {});
    RecordingExporter writer;
    for (int tab : {kTrackTab, kScopeTab, kScope3Tab}) {
        prompt.Answer(PromptAnswer::No);
        ChartPage& page = ShowTab(*xp, tab);
        ASSERT_TRUE(page.CanExport());
        page.Export(writer);
    }
    Choose(*ShowTab(*xp, kTrackTab).WorkTypeCombo(), "Testing");
    prompt.Answer(PromptAnswer::No);
    ShowTab(*xp, kTrackTab).Export(writer);
    ExcelExportDlg::SetSavePathChooser(chooser);
    ExcelExportDlg::SetFileOpener(opener);
    EXPECT_EQ(writer.charts, (std::vector<std::string>{"Track Chart | Work Type: ----ALL----",
                                                       "Scope Chart | Work Type: ----ALL----", "3D Burn Down | ",
                                                       "Track Chart | Work Type: Testing"}));
}

}  // namespace
}  // namespace km::test
