/*
 * Drives ExcelExporter through a recording automation call log and checks both the sequence of
 * calls it makes and the workbook files it leaves. SetUp installs the fixture's own log and offers
 * the fixture itself as the clipboard image source. TearDown puts the previous hooks back, so each
 * test sees only its own calls. Several tests read the written .xlsx back through unzip or
 * LibreOffice. The failure tests also check that a refused or cut-short export leaves the earlier
 * file with the same bytes and no temporary file beside it.
 */
#include "export/ExcelApplication.h"
#include "export/ExcelExporter.h"

#include "ExportFixtures.h"
#include "support/FileFaults.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <algorithm>
#include <csignal>

namespace km {
namespace {

using namespace test;

// Each byte becomes one UTF-16 unit, which is exact only for ASCII; the TempFolder paths under
// /tmp/km-export- are ASCII.
std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Records the server's calls and offers a picture on the clipboard.
class ExcelExporterTest : public ::testing::Test, public ClipboardImageSource {
protected:
    void SetUp() override {
        // Each Install call returns the hook it replaces, so TearDown can restore it and later
        // tests do not keep writing into this fixture's log.
        previousLog_ = InstallAutomationCallLog(&log);
        previousClipboard_ = InstallClipboardImageSource(this);
    }
    void TearDown() override {
        InstallAutomationCallLog(previousLog_);
        InstallClipboardImageSource(previousClipboard_);
    }
    // Serves the member below to the exporter's clipboard read; emptying it makes a chart export
    // fail, as ChartIsPastedAtA4 checks.
    std::vector<unsigned char> GetClipboardPng() override { return clipboard; }

    // The calls from the first range write on, without the opening.
    std::vector<std::string> CallsFrom(const std::string& first) const {
        // If first was never logged, find yields end and the result is empty, so a comparison
        // fails instead of reading out of range.
        auto at = std::find(log.calls.begin(), log.calls.end(), first);
        return {at, log.calls.end()};
    }

    AutomationCallLog log;
    // Starts as a valid PNG so chart exports find a picture unless a test clears it.
    std::vector<unsigned char> clipboard = TinyPng();

private:
    AutomationCallLog* previousLog_ = nullptr;
    ClipboardImageSource* previousClipboard_ = nullptr;
};

// The first row holds three alike cells; the second holds a bold, red, padded number followed by
// two equal texts. The columns are 64, 10 and 20 px wide.
TEST_F(ExcelExporterTest, CallLogOfASmallGrid) {
    TempFolder folder;
    ExportCell same{u"x"};
    ExportCell bold{u" 7 "};
    bold.fontWeight = 700;
    bold.textColor = 0x0000FF;
    const TableGrid grid({{same, same, same}, {bold, ExportCell{u"a"}, ExportCell{u"a"}}}, {64, 10, 20});
    ExcelExporter writer;
    RecordedProgress progress;
    writer.SetProgressCtrl(&progress);
    ASSERT_TRUE(writer.ExportGrid(grid, Wide(folder.File("s.xlsx")), u"Stories", u"", u"=1+1"));
    // The writer sets a range of 6 and steps it exactly that often.
    EXPECT_EQ(progress.upper, 6);
    EXPECT_EQ(progress.steps, 6);

    // The workbook starts with three sheets; sheets 3 and 2 are deleted from the highest index
    // down, and sheet 1 is renamed. The title and subtitle go into A1 and A2 under the "@" text
    // format, which is set first so "=1+1" is stored as text; both rows are then made bold.
    const std::vector<std::string> opening{
        "572 Application.Workbooks get ()",
        "181 Workbooks.Add call (missing)",
        "494 Workbook.Worksheets get ()",
        "118 Sheets.Count get ()",
        "170 Sheets.Item get (short 3)",
        "117 Worksheet.Delete call ()",
        "170 Sheets.Item get (short 2)",
        "117 Worksheet.Delete call ()",
        "170 Sheets.Item get (short 1)",
        "110 Worksheet.Name put (\"Stories\")",
        "304 Worksheet.Activate call ()",
        "197 Worksheet.Range get (\"A1:A2\", missing)",
        "193 Range.NumberFormat put (\"@\")",
        "197 Worksheet.Range get (\"A1\", missing)",
        "261 Range.Formula put (\"=1+1\")",
        "197 Worksheet.Range get (\"A2\", missing)",
        "261 Range.Formula put (\"\")",
        "197 Worksheet.Range get (\"A1:A2\", missing)",
        "146 Range.Font get ()",
        "96 Font.Bold put (short 1)",
    };
    // Guards the iterator arithmetic on the next line against a shorter log.
    ASSERT_GE(log.calls.size(), opening.size());
    EXPECT_EQ(std::vector<std::string>(log.calls.begin(), log.calls.begin() + opening.size()), opening);

    // Column widths and the text colours of each column, then one write per
    // run: the whole first row at once, the second cut where the cells differ.
    const std::vector<std::string> body{
        "197 Worksheet.Range get (\"A:A\", missing)",
        "242 Range.ColumnWidth put (double 9.6)",
        "286 Workbook.Colors put (short 1, long 15066597)",
        "286 Workbook.Colors put (short 2, long 255)",
        "197 Worksheet.Range get (\"B:B\", missing)",
        "242 Range.ColumnWidth put (double 1.5)",
        "197 Worksheet.Range get (\"C:C\", missing)",
        "242 Range.ColumnWidth put (double 3)",
        "197 Worksheet.Range get (\"A3:C3\", missing)",
        "193 Range.NumberFormat put (\"@\")",
        "197 Worksheet.Range get (\"A3:C3\", missing)",
        "261 Range.Formula put (\"x\")",
        "197 Worksheet.Range get (\"A3:C3\", missing)",
        "129 Range.Interior get ()",
        "99 Interior.Color put (long 15066597)",
        "197 Worksheet.Range get (\"A4:A4\", missing)",
        "261 Range.Formula put (\"7\")",
        "197 Worksheet.Range get (\"A4:A4\", missing)",
        "129 Range.Interior get ()",
        "99 Interior.Color put (long 15066597)",
        "197 Worksheet.Range get (\"A4:A4\", missing)",
        "146 Range.Font get ()",
        "99 Font.Color put (long 255)",
        "197 Worksheet.Range get (\"A4:A4\", missing)",
        "146 Range.Font get ()",
        "96 Font.Bold put (short 1)",
        "197 Worksheet.Range get (\"B4:C4\", missing)",
        "193 Range.NumberFormat put (\"@\")",
        "197 Worksheet.Range get (\"B4:C4\", missing)",
        "261 Range.Formula put (\"a\")",
        "197 Worksheet.Range get (\"B4:C4\", missing)",
        "129 Range.Interior get ()",
        "99 Interior.Color put (long 15066597)",
        "1925 Workbook.SaveAs call (\"" + folder.File("s.xlsx") +
            "\", missing, missing, missing, missing, missing, long 0, missing, missing, missing, missing, "
            "missing)",
        "302 Application.Quit call ()",
    };
    // Widths go at 0.15 per pixel: 64 px gives 9.6, 10 gives 1.5 and 20 gives 3. The palette
    // receives 15066597, the background each run here gets, then 255, which is the bold cell's
    // 0x0000FF. The padded " 7 " is written trimmed as "7" and, being number-like, without the "@"
    // format that "x" and "a" get.
    EXPECT_EQ(CallsFrom(body.front()), body);
}

// With a subtitle the grid starts in row 4, one row lower than the row-3 start when the subtitle
// is empty; the nine cells fill A4 to I4.
TEST_F(ExcelExporterTest, SubtitleMovesTheGridDownAndOnlyNumberLikeTextsSkipTheTextFormat) {
    TempFolder folder;
    const std::u16string texts[] = {u"12", u"45%", u"1,5", u"-3", u"", u"0012a", u"=A1", u"-fix", u"@x"};
    std::vector<ExportCell> row;
    for (const auto& text : texts)
        row.push_back(ExportCell{text});
    ExcelExporter writer;
    ASSERT_TRUE(writer.ExportGrid(TableGrid({row}), Wide(folder.File("s.xlsx")), u"S", u"Filter", u"T"));
    // Collects the range fetched just before each "@" format write, which names the cells kept as
    // text.
    std::vector<std::string> formats;
    for (size_t i = 1; i < log.calls.size(); ++i)
        if (log.calls[i] == "193 Range.NumberFormat put (\"@\")")
            formats.push_back(log.calls[i - 1]);
    const std::vector<std::string> expected{
        "197 Worksheet.Range get (\"A1:A2\", missing)", "197 Worksheet.Range get (\"F4:F4\", missing)",
        "197 Worksheet.Range get (\"G4:G4\", missing)", "197 Worksheet.Range get (\"H4:H4\", missing)",
        "197 Worksheet.Range get (\"I4:I4\", missing)"};
    EXPECT_EQ(formats, expected);
}

// Sixty cells with text colours 0 to 59 and the default back colour, so every cell differs from
// its neighbour.
TEST_F(ExcelExporterTest, PaletteTakesFiftySixColoursInOrderOfFirstUse) {
    TempFolder folder;
    std::vector<ExportCell> row;
    for (uint32_t i = 0; i < 60; ++i) {
        ExportCell cell{u"c"};
        cell.textColor = i;
        cell.backColor = kExportDefaultColor;
        row.push_back(cell);
    }
    ExcelExporter writer;
    ASSERT_TRUE(writer.ExportGrid(TableGrid({row}), Wide(folder.File("p.xlsx")), u"S", u"", u"T"));
    // Only the first 56 distinct colours enter, 0 through 55, in the order the cells use them; 56
    // to 59 get no entry.
    ASSERT_EQ(writer.Palette().size(), 56u);
    EXPECT_EQ(writer.Palette()[0], 0u);
    EXPECT_EQ(writer.Palette()[55], 55u);
    // The grey of cells without a background comes too late to get an entry.
    EXPECT_EQ(std::count(writer.Palette().begin(), writer.Palette().end(), kExportDefaultBackground), 0);
    // Each of the 60 one-cell runs still has its background written directly, whether or not the
    // colour has a palette entry.
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "99 Interior.Color put (long 15066597)"), 60);
}

// Letters step like a base-26 counter with no zero digit: a trailing Z wraps to A and carries, and
// an all-Z run grows by one letter, as ZZ goes to AAA.
TEST(ExcelExporterLetters, NextColumnLetters) {
    const std::pair<const char*, const char*> cases[] = {{"A", "B"},    {"Y", "Z"},    {"Z", "AA"},
                                                         {"AA", "AB"},  {"AZ", "BA"},  {"ZY", "ZZ"},
                                                         {"ZZ", "AAA"}, {"AZZ", "BAA"}};
    for (const auto& [from, to] : cases)
        EXPECT_EQ(ExcelExporter::NextColumnLetters(from), to) << from;
}

// A default-built exporter reports xlsx. Once the factory yields no server, the extension falls
// back to xls, and both exports return false without throwing.
TEST_F(ExcelExporterTest, ExtensionFollowsTheServersVersionAndAMissingServerWritesNothing) {
    EXPECT_EQ(ExcelExporter().GetExtension(), "xlsx");
    auto previous = SetAutomationServerFactory([](std::string_view) { return nullptr; });
    TempFolder folder;
    ExcelExporter writer;
    EXPECT_EQ(writer.GetExtension(), "xls");
    SampleChart chart(TinyPng());
    EXPECT_FALSE(writer.ExportGrid(SampleGrid(), Wide(folder.File("g.xlsx")), u"S", u"", u"T"));
    EXPECT_FALSE(writer.ExportChart(chart, Wide(folder.File("c.xlsx")), u"S", u"", u"T"));
    SetAutomationServerFactory(std::move(previous));
    // The failed grid export created no file under the requested name.
    EXPECT_FALSE(std::filesystem::exists(folder.File("g.xlsx")));
}

// The server refuses four sheet names with AutomationException: one with a slash, an empty one,
// one over 31 letters and one with brackets. After each refusal the old file must still hold its
// bytes.
TEST_F(ExcelExporterTest, RefusedSheetNameOrFullDiskLeavesTheOldFile) {
    TempFolder folder;
    const std::string path = folder.File("old.xlsx");
    WriteFile(path, "the old export");
    for (const char16_t* name :
         {u"Resources/Budget", u"", u"A name much longer than thirty-one letters", u"[x]"}) {
        ExcelExporter writer;
        EXPECT_THROW(writer.ExportGrid(SampleGrid(), Wide(path), name, u"", u"T"), AutomationException);
        EXPECT_TRUE(ReadFile(path) == "the old export");
    }
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of killing the
    // test process. The 2000-byte soft limit is restored right after the one export so nothing
    // else runs under it.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 2000;
    setrlimit(RLIMIT_FSIZE, &small);
    ExcelExporter writer;
    EXPECT_THROW(writer.ExportGrid(SampleGrid(), Wide(path), u"S", u"", u"T"), AutomationException);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_TRUE(ReadFile(path) == "the old export");
    // Only old.xlsx remains, so the failed saves left no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

// The library writes each sheet to a temporary file of its own and zips
// whatever got there: a limit that cuts the sheet part but leaves room for
// the smaller package must still fail the export.
TEST_F(ExcelExporterTest, ASheetPartCutByAFileSizeLimitFailsTheExport) {
    // 3000 rows of 8 numbers such as "0.25" make an uncompressed sheet part far larger than the
    // zipped package.
    TempFolder folder;
    std::vector<std::vector<ExportCell>> rows(3000);
    for (size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 8; ++c)
            rows[r].push_back(ExportCell{Wide(std::to_string(r * 8 + c) + ".25")});
    const TableGrid grid(std::move(rows));
    const std::string path = folder.File("big.xlsx");
    ExcelExporter writer;
    ASSERT_TRUE(writer.ExportGrid(grid, Wide(path), u"S", u"", u"T"));
    const std::string whole = ReadFile(path);
    const size_t sheetBytes = ZipEntry(path, "xl/worksheets/sheet1.xml").size();
    // The limit leaves 20000 bytes of room above the finished package yet stays below the sheet
    // part, so only the library's sheet file is cut.
    const size_t limit = whole.size() + 20000;
    ASSERT_LT(limit, sheetBytes) << "the limit must cut the sheet part only";
    {
        // The inner braces destroy the limit object before the reads below.
        FileSizeLimit small(limit);
        EXPECT_THROW(writer.ExportGrid(grid, Wide(path), u"S", u"", u"T"), AutomationException);
    }
    // The earlier successful export survives byte for byte, and the folder holds no leftover
    // temporary file.
    EXPECT_TRUE(ReadFile(path) == whole);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

// The chart is copied once through CopyToClipboard and the fixture serves the PNG. The drawing
// must anchor at zero-based column 0, row 3, which is A4.
TEST_F(ExcelExporterTest, ChartIsPastedAtA4) {
    TempFolder folder;
    const std::string path = folder.File("chart.xlsx");
    SampleChart chart(TinyPng());
    ExcelExporter writer;
    RecordedProgress progress;
    writer.SetProgressCtrl(&progress);
    ASSERT_TRUE(writer.ExportChart(chart, Wide(path), u"Track Chart", u"", u"A -> Track Chart"));
    EXPECT_EQ(chart.copies, 1);
    EXPECT_EQ(progress.upper, 6);
    EXPECT_EQ(progress.steps, 6);
    // A4 is selected with Range.Activate before Worksheet.Paste places the picture there.
    const std::vector<std::string> tail{"197 Worksheet.Range get (\"A4\", missing)",
                                        "304 Range.Activate call ()",
                                        "211 Worksheet.Paste call (missing, missing)"};
    const std::vector<std::string> calls = CallsFrom(tail[0]);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3), tail);
    EXPECT_NE(ZipListing(path).find("xl/media/image1.png"), std::string::npos);
    const std::string drawing = ZipEntry(path, "xl/drawings/drawing1.xml");
    EXPECT_NE(drawing.find("<xdr:from><xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>3</xdr:row>"),
              std::string::npos)
        << drawing;

    // An empty clipboard makes the second export throw AutomationException.
    clipboard.clear();
    EXPECT_THROW(writer.ExportChart(chart, Wide(path), u"Track Chart", u"", u"T"), AutomationException);
}

// SampleGrid's styled cell holds 0x0000FF text on a 0x00FFFF background as 0x00BBGGRR. The styles
// part must show these as ARGB red FFFF0000 and yellow FFFFFF00, beside the grey E5E5E5 of the
// plain cells.
TEST_F(ExcelExporterTest, WorkbookKeepsTheLookOfTheCells) {
    TempFolder folder;
    const std::string path = folder.File("look.xlsx");
    ExcelExporter writer;
    ASSERT_TRUE(writer.ExportGrid(SampleGrid(), Wide(path), u"Stories", u"", u"T"));
    const std::string styles = ZipEntry(path, "xl/styles.xml");
    EXPECT_NE(styles.find("<b/>"), std::string::npos);
    EXPECT_NE(styles.find("<color rgb=\"FFFF0000\"/>"), std::string::npos) << styles;
    EXPECT_NE(styles.find("<fgColor rgb=\"FFFFFF00\"/>"), std::string::npos);
    EXPECT_NE(styles.find("<fgColor rgb=\"FFE5E5E5\"/>"), std::string::npos);
    EXPECT_NE(styles.find("horizontal=\"right\""), std::string::npos);
    EXPECT_NE(styles.find("formatCode=\"@\""), std::string::npos);
    const std::string sheet = ZipEntry(path, "xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find("<col min=\"1\" max=\"1\" width=\"18.7109375\""), std::string::npos) << sheet;
    // With no <f> element anywhere, texts such as "=1+1" are stored as text, not as formulas.
    EXPECT_EQ(sheet.find("<f>"), std::string::npos);
}

// LibreOffice's CSV must hold each text as typed, with the bell character dropped and the title
// and subtitle in the first two rows. The test is skipped when soffice is absent.
TEST_F(ExcelExporterTest, LibreOfficeReadsTheGridAndChartBack) {
    KM_REQUIRE_SOFFICE();
    TempFolder folder;
    const std::string grid = folder.File("Stories.xlsx");
    ExcelExporter writer;
    ASSERT_TRUE(writer.ExportGrid(SampleGrid(), Wide(grid), u"Stories", u"Filter: Open",
                                  u"Alpha -> Sprint 3 -> Stories"));
    EXPECT_EQ(SofficeCsv(grid, folder.Path()),
              "Alpha -> Sprint 3 -> Stories,,\n"
              "Filter: Open,,\n"
              ",,\n"
              "Story,Done,Estimate\n"
              "=1+1,45%,42\n"
              "-fix,@x,R&D <ü> €\n"
              "12.5,bell,\n");
    const std::string chart = folder.File("Chart.xlsx");
    SampleChart source(TinyPng());
    ASSERT_TRUE(
        writer.ExportChart(source, Wide(chart), u"Scope Chart", u"Work Type: Development", u"=A -> B"));
    // A chart sheet converts to its two title rows only; the picture has no CSV form.
    EXPECT_EQ(SofficeCsv(chart, folder.Path()), "=A -> B\nWork Type: Development\n");
}

}  // namespace
}  // namespace km
