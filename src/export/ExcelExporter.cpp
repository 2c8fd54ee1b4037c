/*
 * Drives a spreadsheet application through dispatch identifiers to export either a grid or a chart
 * picture into a new workbook with one named sheet. Each export creates the "Excel.Application"
 * object, opens a workbook trimmed to its first sheet, and writes two title rows. It then writes
 * either the grid body (column widths, colour palette, runs of matching cells) or a pasted chart,
 * and finally saves and quits. palette_ is state kept across calls: it fills the workbook's
 * 56-colour table in the order the colours are first seen. GetExtension picks the file extension
 * from the version the application reports.
 */
#include "export/ExcelExporter.h"

#include "core/TextEncoding.h"
#include "export/ExportText.h"
#include "platform/UserPrompt.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace km {

namespace {

// Dispatch identifiers of the object model.
enum : int {
    // These identifiers must match the members that the server dispatches on; a wrong value calls
    // a different member.
    kVersion = 392,
    kQuit = 302,
    kWorkbooks = 572,
    kAdd = 181,
    kWorksheets = 494,
    kCount = 118,
    kItem = 170,
    kDelete = 117,
    kName = 110,
    kActivate = 304,
    kRange = 197,
    kPaste = 211,
    kSaveAs = 1925,
    kColors = 286,
    kFont = 146,
    kBold = 96,
    kItalic = 101,
    kColor = 99,
    kInterior = 129,
    kColumnWidth = 242,
    kHorizontalAlignment = 136,
    kFormula = 261,
    kNumberFormat = 193,
};

constexpr size_t kPaletteSize = 56;

std::u16string Wide(const std::string& text) {
    return Utf8ToWide(text);
}

// from_chars reads the longest numeric prefix, so "16.0" gives 16.0. Text that does not start with
// a number gives 0.
double LeadingNumber(const std::u16string& text) {
    const std::string narrow = WideToUtf8(text);
    double value = 0;
    const auto parsed = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    return parsed.ec == std::errc() ? value : 0;
}

std::string CellReference(const std::string& letters, int row) {
    return letters + std::to_string(row);
}

}  // namespace

std::string ExcelExporter::NextColumnLetters(const std::string& letters) {
    // Counting in base 26 without a zero carries past ZZ to AAA, where the
    // fixed two-letter table would stop.
    std::string next = letters;
    // Walks from the last letter, turning each Z into A and carrying: "AZ" becomes "BA". "ZZ" ends
    // as "AA", and the prefix then makes it "AAA".
    for (size_t i = next.size(); i-- > 0;) {
        if (next[i] != 'Z') {
            ++next[i];
            return next;
        }
        next[i] = 'A';
    }
    return "A" + next;
}

std::string ExcelExporter::GetExtension() {
    WaitCursor wait;
    double version = 0;
    // If the object cannot be created, or the version is not text, version stays 0 and "xls" is
    // chosen.
    if (auto application = CreateDispatch("Excel.Application")) {
        const AutomationValue text = GetProperty(*application, kVersion);
        if (const auto* value = std::get_if<std::u16string>(&text))
            version = LeadingNumber(*value);
        InvokeMethod(*application, kQuit);
    }
    // The comparison is strict, so "11.5" gives "xls" and "16.0" gives "xlsx".
    return version > 11.5 ? "xlsx" : "xls";
}

ExcelExporter::Opened ExcelExporter::OpenWorkbook(std::shared_ptr<DispatchObject> application,
                                                  const std::u16string& sheetName) {
    Opened opened;
    opened.application = std::move(application);
    auto workbooks = GetObjectProperty(*opened.application, kWorkbooks);
    // Add is called with one missing argument. If the result is not an object, std::get throws
    // bad_variant_access.
    opened.workbook = std::get<std::shared_ptr<DispatchObject>>(InvokeMethod(*workbooks, kAdd, {missing_}));
    auto sheets = GetObjectProperty(*opened.workbook, kWorksheets);
    const AutomationValue count = GetProperty(*sheets, kCount);
    // Sheets are deleted from the highest index down to 2, so the sheets still to be deleted keep
    // their indices. The count must come back as int32_t, or std::get throws.
    for (int32_t n = std::get<int32_t>(count); n >= 2; --n)
        InvokeMethod(*GetObjectProperty(*sheets, kItem, {static_cast<int16_t>(n)}), kDelete);
    opened.sheet = GetObjectProperty(*sheets, kItem, {static_cast<int16_t>(1)});
    SetProperty(*opened.sheet, kName, {sheetName});
    InvokeMethod(*opened.sheet, kActivate);
    return opened;
}

void ExcelExporter::WriteTitleRows(DispatchObject& sheet, const std::u16string& subtitle,
                                   const std::u16string& title, bool subtitleFirst) {
    // The title is made of node names: typed as text first, so that a name
    // such as =1+1 never turns into a formula.
    SetRangeTextFormat(sheet, "A1:A2");
    // Both exports fill A1 and A2 with the same format and bold; only the order of the writes
    // differs. The chart export passes true and the grid export passes false.
    if (subtitleFirst)
        SetRangeFormula(sheet, "A2", subtitle);
    SetRangeFormula(sheet, "A1", title);
    if (!subtitleFirst)
        SetRangeFormula(sheet, "A2", subtitle);
    SetRangeBold(sheet, "A1:A2");
}

void ExcelExporter::SaveAndQuit(Opened& opened, const std::u16string& targetPath) {
    // SaveAs gets twelve arguments, all missing except the target path at index 0 and a 0 at index
    // 6.
    std::vector<AutomationValue> args(12, missing_);
    args[0].emplace<std::u16string>(targetPath);
    args[6].emplace<int32_t>(0);
    InvokeMethod(*opened.workbook, kSaveAs, std::move(args));
    InvokeMethod(*opened.application, kQuit);
}

bool ExcelExporter::ExportGrid(const ExportGridSource& grid, const std::u16string& targetPath,
                               const std::u16string& sheetName, const std::u16string& subtitle,
                               const std::u16string& title) {
    WaitCursor wait;
    auto application = CreateDispatch("Excel.Application");
    if (!application)
        return false;
    // The product is taken in long long so that large grids cannot overflow int; 100000 rows by
    // 30000 columns gives 3e9, which is clamped to INT_MAX.
    const long long cells = static_cast<long long>(grid.GetRowCount()) * grid.GetColumnCount();
    SetProgressRange(static_cast<int>(std::min<long long>(cells, INT_MAX)));
    Opened opened = OpenWorkbook(std::move(application), sheetName);
    WriteTitleRows(*opened.sheet, subtitle, title, false);
    WriteGridBody(*opened.workbook, *opened.sheet, grid, !subtitle.empty());
    SaveAndQuit(opened, targetPath);
    return true;
}

bool ExcelExporter::ExportChart(ExportChartSource& chart, const std::u16string& targetPath,
                                const std::u16string& sheetName, const std::u16string& subtitle,
                                const std::u16string& title) {
    WaitCursor wait;
    auto application = CreateDispatch("Excel.Application");
    if (!application)
        return false;
    // Six steps, matched by the six StepProgress calls below.
    SetProgressRange(6);
    StepProgress();
    Opened opened = OpenWorkbook(std::move(application), sheetName);
    StepProgress();
    chart.CopyToClipboard();
    StepProgress();
    WriteTitleRows(*opened.sheet, subtitle, title, true);
    // The paste below passes no destination, so the chart lands at the active cell, A4, below the
    // title rows.
    InvokeMethod(*Range(*opened.sheet, "A4"), kActivate);
    StepProgress();
    InvokeMethod(*opened.sheet, kPaste, {missing_, missing_});
    StepProgress();
    SaveAndQuit(opened, targetPath);
    StepProgress();
    return true;
}

void ExcelExporter::WriteGridBody(DispatchObject& workbook, DispatchObject& sheet,
                                  const ExportGridSource& grid, bool hasSubtitle) {
    const int rows = grid.GetRowCount();
    const int cols = grid.GetColumnCount();
    std::string letters = "A";
    for (int col = 0; col < cols; ++col) {
        // Pixels times 0.15, computed as a quotient so that 64 px is 9.6.
        SetColumnWidth(sheet, letters + ":" + letters, grid.GetColumnWidth(col) * 15 / 100.0);
        letters = NextColumnLetters(letters);
        // The text colours of every cell are registered before any run is written, so they take
        // the first palette slots.
        for (int row = 0; row < rows; ++row)
            RegisterPaletteColor(workbook, grid.GetCell(row, col).textColor);
    }
    // With no columns there is nothing to write for any row.
    if (cols == 0)
        return;
    // Each row is split into runs of adjacent cells with the same text and look, and each run is
    // written with one range call. For cells A and B alike and C different, A:B is written when C
    // is met, and C:C is written after the loop.
    for (int row = 0; row < rows; ++row) {
        std::string current = "A";
        std::string start = "A";
        std::string last = "A";
        ExcelCellRun run;
        for (int col = 0; col < cols; ++col) {
            const ExportCell cell = grid.GetCell(row, col);
            ExcelCellRun candidate;
            candidate.text = WideToUtf8(TrimExportText(cell.text));
            candidate.backColor = cell.backColor;
            candidate.textColor = cell.textColor;
            candidate.rightAligned = cell.rightAligned;
            candidate.bold = cell.IsBold();
            candidate.italic = cell.italic;
            // run starts as a default ExcelCellRun. A first cell equal to it simply continues the
            // run, and the write after the loop still covers it.
            if (!(candidate == run)) {
                if (current != start) {
                    WriteCellRun(workbook, start, last, row, hasSubtitle, run, sheet);
                    start = current;
                }
                run = std::move(candidate);
            }
            StepProgress();
            last = current;
            current = NextColumnLetters(current);
        }
        WriteCellRun(workbook, start, last, row, hasSubtitle, run, sheet);
    }
}

void ExcelExporter::WriteCellRun(DispatchObject& workbook, const std::string& first, const std::string& last,
                                 int gridRow, bool hasSubtitle, const ExcelCellRun& run,
                                 DispatchObject& sheet) {
    // Grid row 0 goes to sheet row 3, or to row 4 when there is a subtitle, below the title rows
    // in A1 and A2.
    const int sheetRow = gridRow + 3 + (hasSubtitle ? 1 : 0);
    const std::string reference = CellReference(first, sheetRow) + ":" + CellReference(last, sheetRow);
    // Anything but digits and number signs goes in as text, so that a text
    // such as =A1 or 0012a stays what the grid showed.
    if (Utf8ContainsCharNotIn(u"1234567890%.,-", run.text))
        SetRangeTextFormat(sheet, reference);
    SetRangeFormula(sheet, reference, Wide(run.text));
    // Both colours are registered in the palette before they are applied to the range.
    RegisterPaletteColor(workbook, run.backColor);
    RegisterPaletteColor(workbook, run.textColor);
    SetRangeBackColor(sheet, reference, run.backColor);
    SetRangeTextColor(sheet, reference, run.textColor);
    if (run.rightAligned)
        SetRangeRightAligned(sheet, reference);
    if (run.bold)
        SetRangeBold(sheet, reference);
    if (run.italic)
        SetRangeItalic(sheet, reference);
}

void ExcelExporter::RegisterPaletteColor(DispatchObject& workbook, ExportColor color) {
    // The default colour is stored as the default background, so the two share one palette entry.
    if (color == kExportDefaultColor)
        color = kExportDefaultBackground;
    // Colours beyond 56 and repeated colours are skipped without a call. Otherwise the new colour
    // goes into the one-based slot equal to its position, so the first new colour fills slot 1.
    if (palette_.size() >= kPaletteSize ||
        std::find(palette_.begin(), palette_.end(), color) != palette_.end())
        return;
    palette_.push_back(color);
    SetProperty(workbook, kColors, {static_cast<int16_t>(palette_.size()), static_cast<int32_t>(color)});
}

std::shared_ptr<DispatchObject> ExcelExporter::Range(DispatchObject& sheet, const std::string& reference) {
    return GetObjectProperty(sheet, kRange, {Wide(reference), missing_});
}

void ExcelExporter::SetRangeFormula(DispatchObject& sheet, const std::string& reference,
                                    const std::u16string& text) {
    SetProperty(*Range(sheet, reference), kFormula, {text});
}

void ExcelExporter::SetRangeTextFormat(DispatchObject& sheet, const std::string& reference) {
    SetProperty(*Range(sheet, reference), kNumberFormat, {std::u16string(u"@")});
}

void ExcelExporter::SetRangeBold(DispatchObject& sheet, const std::string& reference) {
    SetProperty(*GetObjectProperty(*Range(sheet, reference), kFont), kBold, {int16_t{1}});
}

void ExcelExporter::SetRangeItalic(DispatchObject& sheet, const std::string& reference) {
    SetProperty(*GetObjectProperty(*Range(sheet, reference), kFont), kItalic, {int16_t{1}});
}

void ExcelExporter::SetRangeRightAligned(DispatchObject& sheet, const std::string& reference) {
    SetProperty(*Range(sheet, reference), kHorizontalAlignment, {int16_t{4}});
}

void ExcelExporter::SetRangeBackColor(DispatchObject& sheet, const std::string& reference,
                                      ExportColor color) {
    // An empty fill is written as the default background, while SetRangeTextColor leaves the font
    // untouched for the default colour.
    if (color == kExportDefaultColor)
        color = kExportDefaultBackground;
    SetProperty(*GetObjectProperty(*Range(sheet, reference), kInterior), kColor,
                {static_cast<int32_t>(color)});
}

void ExcelExporter::SetRangeTextColor(DispatchObject& sheet, const std::string& reference,
                                      ExportColor color) {
    if (color == kExportDefaultColor)
        return;
    SetProperty(*GetObjectProperty(*Range(sheet, reference), kFont), kColor, {static_cast<int32_t>(color)});
}

void ExcelExporter::SetColumnWidth(DispatchObject& sheet, const std::string& reference, double width) {
    SetProperty(*Range(sheet, reference), kColumnWidth, {width});
}

}  // namespace km
