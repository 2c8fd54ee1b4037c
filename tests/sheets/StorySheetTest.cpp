// The story's sheet in the main window, opened from a project file: the
// General page's checks, assignees and rich description, and the Tasks
// tab's grid through apply, undo and save.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/RtfText.h"
#include "core/TextEncoding.h"
#include "export/ExportSources.h"
#include "export/Exporter.h"
#include "export/dialog/ExcelExportDlg.h"
#include "grid/StoryGrid.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/UndoHistory.h"
#include "model/xml/XMLSerializer.h"
#include "platform/ScriptedPrompt.h"
#include "sheets/DataExchange.h"
#include "sheets/DescriptionTextEdit.h"
#include "sheets/PropertySheets.h"
#include "sheets/SheetEnvironment.h"
#include "sheets/StoryGeneralPage.h"
#include "sheets/StoryPropSheet.h"
#include "sheets/StoryTaskPage.h"
#include "shell/common/CommandIds.h"
#include "shell/common/RecentFileList.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/frame/ChildFrame.h"
#include "shell/frame/CommandRouter.h"
#include "shell/frame/KestrelmondeDocTemplate.h"
#include "shell/frame/MainFrame.h"
#include "shell/tree/TreeView.h"
#include "shell/view/KestrelmondeView.h"

namespace km::test {
namespace {

// Builds the whole main window around a command router, a document manager and a recent-file list,
// so documents open through the manager and its template as in the program, and Undo travels
// through routed commands.
class StorySheetTest : public ::testing::Test {
protected:
    // The sheets are installed first, then router, documents and frame in that order, since the
    // frame is given the other two; the template is set before any test opens a file.
    void SetUp() override {
        InstallPropertySheets();
        router = std::make_unique<CommandRouter>();
        documents = std::make_unique<DocumentManager>();
        documents->SetRecentFileList(&recent);
        frame = std::make_unique<MainFrame>(*router, *documents, &recent, MainFrameServices{});
        ASSERT_TRUE(frame->Create());
        // Each command goes to the active document, if there is one, and then to the main frame,
        // so a command such as Undo reaches the document first.
        router->SetRouteProvider([this] {
            std::vector<CommandTarget*> route;
            if (ShellDocument* document = documents->ActiveDocument())
                route.push_back(document);
            route.push_back(frame.get());
            return route;
        });
        documents->SetTemplate(std::make_unique<KestrelmondeDocTemplate>());
        // Sheets ask this hook which document they belong to; setValidationText sends the text of
        // a failing check into status.
        GetSheetEnvironment().activeDocument = [this]() -> const ShellDocument* {
            return documents->ActiveDocument();
        };
        GetSheetEnvironment().setValidationText = [this](const std::u16string& text) { status = text; };
        frame->resize(1300, 850);
        frame->show();
    }

    // Documents are closed while the frame still exists, and the owners are released in reverse of
    // their creation. The sheet factory and sheet environment outlive the fixture, so they are
    // cleared for the next test.
    void TearDown() override {
        documents->CloseAllDocuments();
        frame.reset();
        documents.reset();
        router.reset();
        KestrelmondeView::SetSheetFactory(nullptr);
        GetSheetEnvironment() = {};
    }

    // A copy of the fixture, so that saving leaves the original alone.
    KestrelmondeDoc& Open(const char* name) {
        // The copy goes into the temporary directory; copy_file with default options throws when
        // the target exists, so a name can be opened only once per test.
        path = dir.filePath(QString::fromLatin1(name)).toStdString();
        std::filesystem::copy_file(std::string(KM_FIXTURES_DIR) + "/xml/" + name, path);
        // doc is set here and every helper below reads it.
        auto* document = static_cast<KestrelmondeDoc*>(documents->OpenDocumentFile(Utf8ToWide(path)));
        EXPECT_NE(document, nullptr);
        doc = document;
        return *document;
    }

    Story& StoryAt(int index) const {
        return *doc->GetProject().iterations[0]->stories[static_cast<size_t>(index)];
    }
    TreeView& Tree() const { return *static_cast<ChildFrame*>(documents->FrameOf(doc))->Tree(); }
    KestrelmondeView& View() const { return *static_cast<ChildFrame*>(documents->FrameOf(doc))->View(); }
    // Null when the view shows no sheet, or a sheet that is not a story sheet.
    StoryPropSheet* Sheet() const { return dynamic_cast<StoryPropSheet*>(View().GetSheet()); }

    // Selecting the story's tree node makes the view show its sheet; processEvents lets that
    // switch finish before the sheet is read.
    StoryPropSheet& Select(int story) {
        Tree().SelectNode(Tree().NodeOf(&StoryAt(story)));
        QApplication::processEvents();
        StoryPropSheet* sheet = Sheet();
        EXPECT_NE(sheet, nullptr);
        return *sheet;
    }

    // Keeps only the message of the General page's checks, which is empty when every check passes;
    // the failing control and isEdit are dropped.
    std::u16string ValidationOf(StoryGeneralPage& page) {
        std::u16string message;
        QWidget* control = nullptr;
        bool isEdit = false;
        page.Validate(message, control, isEdit);
        return message;
    }

    // Collects the prompts the program shows while the fixture lives, so tests read them from
    // shown.
    ScriptedPrompt prompt;
    QTemporaryDir dir;
    std::string path;
    RecentFileList recent;
    std::unique_ptr<CommandRouter> router;
    std::unique_ptr<DocumentManager> documents;
    std::unique_ptr<MainFrame> frame;
    KestrelmondeDoc* doc = nullptr;
    std::u16string status;
};

TEST_F(StorySheetTest, ADayEditedOnTheTasksTabIsAppliedUndoneAndSaved) {
    Open("timegrid-xp.kstt");
    StoryPropSheet& sheet = Select(0);
    ASSERT_TRUE(sheet.ChangePage(1));
    QApplication::processEvents();
    StoryGrid& grid = *sheet.Tasks()->Grid();
    EXPECT_EQ(grid.GetItemText(8, 1), u"Tests");
    EXPECT_EQ(grid.GetItemText(8, 8), u"3");

    // Row 8 is the task named Tests and column 8 its day stored at days[3], as the check after the
    // apply shows.
    grid.SetItemText(8, 8, u"4");
    sheet.UpdateNow();
    EXPECT_TRUE(sheet.IsActivePageModified());
    // Counted before the apply, so the check holds whatever history the project already has.
    const size_t steps = doc->GetProject().undoHistory->undoStack.size();
    sheet.PressApply();
    EXPECT_FLOAT_EQ(StoryAt(0).tasks[1]->days[3].done, 4.0f);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(sheet.IsActivePageModified());
    ASSERT_EQ(doc->GetProject().undoHistory->undoStack.size(), steps + 1);
    // The step remembers the Tasks page, index 1, so undoing it reopens the sheet there.
    EXPECT_EQ(doc->GetProject().undoHistory->undoStack.back().pageIndex, 1);
    EXPECT_EQ(grid.GetItemText(1, 8), u"100%");

    router->Execute(cmd::Undo);
    QApplication::processEvents();
    EXPECT_FLOAT_EQ(StoryAt(0).tasks[1]->days[3].done, 3.0f);
    // Sheet() is read afresh after the undo rather than through the earlier reference.
    ASSERT_NE(Sheet(), nullptr);
    EXPECT_EQ(Sheet()->ActivePageIndex(), 1);
    EXPECT_EQ(Sheet()->Tasks()->Grid()->GetItemText(8, 8), u"3");

    // The save writes the copy; a separately loaded Project shows that the file holds the undone
    // 3, not the applied 4.
    ASSERT_TRUE(doc->DoFileSave());
    Project reread;
    auto serializer = XMLSerializer::NewDocument(&reread);
    ASSERT_TRUE(serializer->LoadFile(path, nullptr));
    EXPECT_FLOAT_EQ(reread.iterations[0]->stories[0]->tasks[1]->days[3].done, 3.0f);
}

TEST_F(StorySheetTest, GeneralPageChecksInTheirOrder) {
    Open("timegrid-xp.kstt");
    // Differs from the typed ID 'a%2%b' only in case, so that row shows the uniqueness check
    // ignores case and quotes the % marks as typed.
    StoryAt(1).shortName = "A%2%B";
    StoryGeneralPage& page = *Select(0).General();
    struct Case {
        const char* id;
        QString name;
        const char* priority;
        std::u16string message;
    };
    // 256 characters is the longest accepted length: the cases add one x for 257, and the check
    // after the loop accepts exactly 256.
    const QString longText(256, QChar(u'x'));
    // Each row sets all three fields and expects the first failing check's message, so the rows
    // fix the order ID, name, priority: an empty name with ID S-1 reports the name. Priority '00'
    // is refused while '0' and '1000001' pass the page's checks, as does the ID 's-1 ' with its
    // space.
    const Case cases[] = {
        {"", "Login", "2", u"Story ID cannot be empty."},
        {"   ", "Login", "2", u"Story ID cannot consist of whitespaces."},
        {nullptr, "Login", "2", u"Story ID cannot exceed 256 characters."},
        {"a%2%b", "Login", "2", u"Story ID 'a%2%b' is not unique."},
        {"S-1", "", "2", u"Story Name cannot be empty."},
        {"S-1", "  ", "2", u"Story name cannot consist of whitespaces."},
        {"S-1", longText + "x", "2", u"Story Name cannot exceed 256 characters."},
        {"S-1", longText, "", u"User Story priority '' is not numeric."},
        {"S-1", "Login", "00", u"User Story priority '00' is not numeric."},
        {"S-1", "Login", "0", u""},
        {"s-1 ", "Login", "1000001", u""},
    };
    for (const Case& c : cases) {
        // A null id gives the 257-character ID.
        page.IdEdit()->setText(c.id ? QString::fromUtf8(c.id) : longText + "x");
        page.NameEdit()->setText(c.name);
        page.PriorityEdit()->setText(QString::fromUtf8(c.priority));
        EXPECT_EQ(ValidationOf(page), c.message) << (c.id ? c.id : "long") << " " << c.priority;
    }
    page.IdEdit()->setText(longText);
    EXPECT_EQ(ValidationOf(page), u"");

    // Past the page's own checks the range check of the field refuses the priority.
    page.IdEdit()->setText("S-1");
    // 1000001 passes Validate but not the field's range of 0 to 1000000; the apply shows that
    // range's message as a prompt and leaves the stored priority at 2.
    page.PriorityEdit()->setText("1000001");
    Select(0).PressApply();
    ASSERT_FALSE(prompt.shown.empty());
    EXPECT_EQ(prompt.shown.back().text, IntegerRangeMessage(0, 1000000));
    EXPECT_EQ(StoryAt(0).priority, 2);
}

TEST_F(StorySheetTest, AssignAllListsShowDifferentAndOverwriteEveryTaskOfTheWorkType) {
    Open("timegrid-xp.kstt");
    Story& story = StoryAt(1);  // coding tasks assigned to ann and bob, no testing task
    // The added task is in the model before the sheet opens, so the page reads three tasks.
    TaskPtr added = story.AddTask();
    added->workType = 1;
    added->assignedTo[0] = "zed";
    added->isNew = true;
    StoryPropSheet& sheet = Select(1);
    StoryGeneralPage& page = *sheet.General();
    // Brings the lists' enabled states up to date before they are checked.
    sheet.UpdateNow();
    EXPECT_EQ(page.AssigneeList(0)->currentText(), "- DIFFERENT -");
    EXPECT_EQ(page.AssigneeList(1)->currentIndex(), -1);
    EXPECT_EQ(page.AssigneeList(2)->currentText(), "- DIFFERENT -");
    EXPECT_FALSE(page.AssigneeList(2)->isEnabled());
    EXPECT_FALSE(page.AssigneeList(3)->isEnabled());
    EXPECT_TRUE(page.AssigneeList(0)->isEnabled());
    EXPECT_FALSE(page.IsModified());

    // An apply that leaves the lists alone keeps each task's own assignee, and the tree's label
    // takes the new name.
    page.NameEdit()->setText("Reports 2");
    sheet.PressApply();
    EXPECT_EQ(story.tasks[0]->assignedTo[0], "ann");
    EXPECT_EQ(story.tasks[1]->assignedTo[0], "bob");
    EXPECT_EQ(story.tasks[2]->assignedTo[0], "zed");
    EXPECT_EQ(Tree().NodeOf(&story)->text(0).contains("Reports 2"), true);

    // Choosing ann in list 0 marks the page modified; the apply then writes ann into assignedTo[0]
    // of every task of the story.
    page.AssigneeList(0)->setCurrentIndex(page.AssigneeList(0)->findText("ann"));
    EXPECT_TRUE(page.IsModified());
    sheet.PressApply();
    for (const auto& task : story.tasks)
        EXPECT_EQ(task->assignedTo[0], "ann");
    // Once all tasks agree, the refreshed list no longer offers '- DIFFERENT -'.
    EXPECT_EQ(page.AssigneeList(0)->findText("- DIFFERENT -"), -1);
    EXPECT_EQ(page.AssigneeList(0)->currentText(), "ann");
    EXPECT_FALSE(page.IsModified());
}

// Has LibreOffice convert the RTF bytes to UTF-8 text inside dir, then strips a leading byte-order
// mark, every carriage return and trailing newlines so the text compares with the test's own; a
// failing converter returns a text no test expects.
std::u16string LibreOfficeText(const std::vector<uint8_t>& rtf, const QTemporaryDir& dir) {
    const std::string base = dir.path().toStdString();
    {
        // The inner block closes the stream, so the file is complete before the converter reads
        // it.
        std::ofstream out(base + "/story.rtf", std::ios::binary);
        out.write(reinterpret_cast<const char*>(rtf.data()), static_cast<std::streamsize>(rtf.size()));
    }
    // A profile inside dir keeps the headless run apart from any user profile; its output goes to
    // convert.log.
    const std::string command =
        "cd '" + base + "' && soffice -env:UserInstallation=file://" + base +
        "/profile --headless --convert-to 'txt:Text (encoded):UTF8' story.rtf > convert.log 2>&1";
    if (std::system(command.c_str()) != 0)
        return u"(conversion failed)";
    std::ifstream in(base + "/story.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    std::erase(text, '\r');
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return Utf8ToWide(text);
}

TEST_F(StorySheetTest, TheDescriptionIsStoredAsRtfThatOthersReadAndAsUnicodeText) {
    Open("timegrid-xp.kstt");
    Story& story = StoryAt(2);
    // Stored with CRLF, shown with a single newline, and unmodified since nothing was typed.
    story.description = "plain\r\ntext";
    StoryPropSheet& sheet = Select(2);
    StoryGeneralPage& page = *sheet.General();
    EXPECT_EQ(page.DescriptionEdit()->toPlainText(), "plain\ntext");
    EXPECT_FALSE(page.IsModified());

    page.DescriptionEdit()->clear();
    // The cursor starts in the emptied document: a bold run, a plain run, then a new paragraph.
    QTextCursor cursor(page.DescriptionEdit()->document());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QString::fromStdU16String(u"Z\u00FCrich \u2013 "), bold);
    cursor.insertText(QString::fromStdU16String(u"\u6771\u4EAC"), QTextCharFormat());
    cursor.insertBlock();
    cursor.insertText("second line");
    EXPECT_TRUE(page.IsModified());
    sheet.PressApply();
    ASSERT_FALSE(story.rtf.empty());
    EXPECT_FALSE(story.rtfSynchronized);
    EXPECT_EQ(story.description, WideToUtf8(u"Z\u00FCrich \u2013 \u6771\u4EAC\r\nsecond line"));
    // Runs only where soffice is on the PATH: another RTF reader must get the same text from the
    // stored bytes.
    if (std::system("command -v soffice > /dev/null 2>&1") == 0) {
        EXPECT_EQ(LibreOfficeText(story.rtf, dir), u"Z\u00FCrich \u2013 \u6771\u4EAC\nsecond line");
    }

    // Shown again from the stored RTF, formatting included.
    Select(1);
    StoryGeneralPage& again = *Select(2).General();
    EXPECT_EQ(again.DescriptionEdit()->toPlainText().toStdU16String(),
              u"Z\u00FCrich \u2013 \u6771\u4EAC\nsecond line");
    QTextCursor start(again.DescriptionEdit()->document());
    // One step right puts the cursor after the first character, and charFormat gives the format of
    // the character before the cursor, the bold Z.
    start.movePosition(QTextCursor::Right);
    EXPECT_EQ(start.charFormat().fontWeight(), QFont::Bold);
    EXPECT_FALSE(again.IsModified());
}

TEST_F(StorySheetTest, ALongPasteIsLaidOutOnceOnAPageOfOneWidthAndTheCaretShownAtItsEnd) {
    Open("project-xp.kstt");
    StoryPropSheet& sheet = Select(0);
    auto& description = dynamic_cast<DescriptionTextEdit&>(*sheet.General()->DescriptionEdit());
    description.setFocus();
    QString log;
    // Each line is padded with dots to 149 characters plus a newline, 150 in all; lines are added
    // until the text reaches 2^21 = 2,097,152 characters, which takes 13,982 lines and 2,097,300
    // characters.
    for (int line = 0; log.size() < (1 << 21); ++line)
        log += QStringLiteral("2026-03-04 12:00:00 INFO GET /api/stories/%1 ")
                   .arg(line)
                   .leftJustified(149, '.') +
               '\n';
    QApplication::clipboard()->setText(log);
    const int caret = description.textCursor().position();

    description.paste();
    // The widths the page had while the text was laid out, and whether the
    // layout, once whole, started over.
    QList<int> widths{description.viewport()->width()};
    // Runs events for at most 20 ms and records the viewport width whenever it differs from the
    // last one recorded.
    const auto look = [&] {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (widths.back() != description.viewport()->width())
            widths << description.viewport()->width();
    };
    QElapsedTimer clock;
    clock.start();
    // Waits for the layout to finish, bounded at two minutes so a stuck layout fails instead of
    // hanging.
    while (description.IsLayingOut() && clock.elapsed() < 120'000)
        look();
    bool startedOver = false;
    // Half a second more catches a layout that starts again once finished.
    for (clock.restart(); clock.elapsed() < 500;) {
        look();
        startedOver = startedOver || description.IsLayingOut();
    }

    // A single recorded width means the text was laid out at one width throughout.
    EXPECT_EQ(widths.size(), 1) << widths.size();
    EXPECT_FALSE(startedOver);
    EXPECT_TRUE(description.verticalScrollBar()->isVisible());
    EXPECT_TRUE(description.hasFocus());
    EXPECT_EQ(description.textCursor().position(), caret + log.size());
    EXPECT_GT(description.verticalScrollBar()->value(), 0);
}

TEST_F(StorySheetTest, RtfOfAnotherWriterSurvivesASaveThatDidNotTouchIt) {
    Open("timegrid-xp.kstt");
    // Text with a font table, a colour table and a two-cell table row.
    const std::string foreign =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Calibri;}}{\\colortbl ;\\red200\\green0\\blue0;}"
        "\\pard\\cf1 Intro\\par\\trowd\\cellx2000\\cellx4000 Cell A\\cell Cell B\\cell\\row}";
    Story& story = StoryAt(0);
    story.rtf.assign(foreign.begin(), foreign.end());
    StoryPropSheet& sheet = Select(0);
    EXPECT_EQ(sheet.General()->DescriptionEdit()->toPlainText(), "Intro\nCell A\tCell B\t");
    sheet.General()->NameEdit()->setText("Login page");
    sheet.PressApply();
    EXPECT_EQ(story.name, "Login page");
    // Only the name changed, so the stored RTF comes back byte for byte instead of being rewritten
    // from the page.
    EXPECT_EQ(std::string(story.rtf.begin(), story.rtf.end()), foreign);
}

TEST_F(StorySheetTest, HostileRtfLoadsAsText) {
    Open("timegrid-xp.kstt");
    const std::string cases[] = {
        "{\\rtf1 " + std::string(100000, '{') + "deep",
        "{\\rtf1 head\\bin999999999999 tail}",
        "{\\rtf1 cut \\u",
        "not rtf at all",
    };
    StoryAt(0).description = "fallback";
    for (const std::string& rtf : cases) {
        StoryAt(0).rtf.assign(rtf.begin(), rtf.end());
        // Selecting another story first makes the next selection build story 0's page from the new
        // bytes.
        Select(1);
        StoryPropSheet& sheet = Select(0);
        EXPECT_FALSE(sheet.General()->DescriptionEdit()->toPlainText().isNull()) << rtf.substr(0, 20);
    }
    // The last input is not RTF, and the page shows the plain description instead.
    EXPECT_EQ(Sheet()->General()->DescriptionEdit()->toPlainText(), "fallback");
}

TEST_F(StorySheetTest, ATaskNumberSelectsTheTaskAfterTheClickThatDestroysTheGrid) {
    Open("timegrid-xp.kstt");
    StoryPropSheet& sheet = Select(0);
    ASSERT_TRUE(sheet.ChangePage(1));
    QApplication::processEvents();
    // QPointer turns null when the grid is destroyed.
    QPointer<StoryGrid> grid = sheet.Tasks()->Grid();
    GridRect r;
    // Row 7, column 0 holds the number of the story's first task; the click lands at its centre.
    ASSERT_TRUE(grid->GetCellBounds(7, 0, r));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    QApplication::processEvents();
    // The click moves the tree to that task, whose sheet replaces the story sheet and its grid.
    EXPECT_TRUE(grid.isNull());
    EXPECT_EQ(Tree().currentItem(), Tree().NodeOf(StoryAt(0).tasks[0].get()));
}

TEST_F(StorySheetTest, AStoryTheTreeAddedOpensChangedAndItsFirstApplyRecordsTheAddition) {
    Open("timegrid-xp.kstt");
    Iteration& iteration = *doc->GetProject().iterations[0];
    // The Tasks page is recorded as last active, yet the new story's sheet must open on General.
    doc->GetProject().storyLastActiveIndex = 1;
    Tree().SelectNode(Tree().NodeOf(&iteration));
    Tree().AddStory();
    QApplication::processEvents();
    StoryPropSheet* sheet = Sheet();
    ASSERT_NE(sheet, nullptr);
    Story& added = *iteration.stories.back();
    EXPECT_EQ(sheet->ActivePageIndex(), 0);
    EXPECT_TRUE(sheet->General()->IsModified());
    EXPECT_EQ(ValidationOf(*sheet->General()), u"Story ID cannot be empty.");

    sheet->General()->IdEdit()->setText("S-4");
    sheet->General()->NameEdit()->setText("Search");
    sheet->PressApply();
    // The first apply clears isNew and records the addition as a step whose undo removes the
    // child; undoing it leaves three stories.
    EXPECT_FALSE(added.isNew);
    EXPECT_EQ(added.name, "Search");
    ASSERT_FALSE(doc->GetProject().undoHistory->undoStack.empty());
    EXPECT_EQ(doc->GetProject().undoHistory->undoStack.back().action, UndoRemovesChild);

    router->Execute(cmd::Undo);
    QApplication::processEvents();
    EXPECT_EQ(iteration.stories.size(), 3u);
}

// A writer that keeps what the page handed it.
class GridRecorder final : public Exporter {
public:
    // Records the sheet name, the subtitle and the text of cell (1, 4) as one line, and reports
    // success.
    bool ExportGrid(const ExportGridSource& grid, const std::u16string&, const std::u16string& sheet,
                    const std::u16string& sub, const std::u16string&) override {
        exported.push_back(WideToUtf8(sheet) + " | " + WideToUtf8(sub) + " | " +
                           WideToUtf8(grid.GetCell(1, 4).text));
        return true;
    }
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

TEST_F(StorySheetTest, TheTasksTabExportsItsGridUnderTheDocumentsFilters) {
    KestrelmondeDoc& document = Open("timegrid-xp.kstt");
    // The subtitle below spells these filters out as 'Work Status: Done; Last Day only'.
    document.workStatusFilter = 2;
    document.lastDayOnly = true;
    StoryPropSheet& sheet = Select(0);
    ASSERT_TRUE(sheet.ChangePage(1));
    EXPECT_FALSE(sheet.General()->CanExport());
    ASSERT_TRUE(sheet.Tasks()->CanExport());
    QTemporaryDir target;
    // The setters return the hooks they replace, restored after the export: the chooser answers
    // with a file in target and the opener does nothing, so the export runs with no dialog and no
    // opened file.
    auto chooser = ExcelExportDlg::SetSavePathChooser(
        [&](const QString&, const QString&, const QString&) -> std::optional<std::u16string> {
            return target.filePath("tasks.ods").toStdU16String();
        });
    auto opener = ExcelExportDlg::SetFileOpener([](const std::u16string&) {});
    GridRecorder writer;
    sheet.Tasks()->Export(writer);
    ExcelExportDlg::SetSavePathChooser(chooser);
    ExcelExportDlg::SetFileOpener(opener);
    EXPECT_EQ(writer.exported,
              (std::vector<std::string>{"Tasks | Work Status: Done; Last Day only | Done  %:"}));
    // Only the finished tasks, in one day column.
    EXPECT_EQ(sheet.Tasks()->Grid()->GetRowCount(), 9);
    EXPECT_EQ(sheet.Tasks()->Grid()->GetColumnCount(), 6);
}

}  // namespace
}  // namespace km::test
