// The workbook file of our automation server, written with libxlsxwriter.
#include "core/TextEncoding.h"
#include "export/Automation.h"
#include "export/ExcelBook.h"
#include "export/ExportText.h"
#include "export/XlsxPartsCheck.h"

#include <xlsxwriter.h>

#include <map>
#include <tuple>

namespace km {

namespace {

// The model keeps colours as 0x00BBGGRR, while libxlsxwriter takes 0xRRGGBB, so the red and blue
// bytes are swapped: 0x000000FF becomes 0xFF0000.
uint32_t ToRgb(uint32_t bgr) {
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

// For example, 2 decimals gives "0.00%", and 0 decimals gives "0%".
std::string PercentFormat(int decimals) {
    return decimals > 0 ? "0." + std::string(decimals, '0') + "%" : "0%";
}

// The file's parts are XML, so characters that XML cannot hold are dropped before the UTF-8
// conversion.
std::string CellText(const std::u16string& text) {
    return WideToUtf8(RemoveXmlInvalidChars(text));
}

// Turns any libxlsxwriter error into an AutomationException that names the step and carries the
// library's message.
void Check(lxw_error error, const char* what) {
    if (error != LXW_NO_ERROR)
        throw AutomationException(std::string(what) + ": " + lxw_strerror(error));
}

// One format object per distinct look, as the workbook's style table wants.
class FormatCache {
public:
    explicit FormatCache(lxw_workbook* book) : book_(book) {}

    // The key holds every field that changes a cell's look, so cells that look alike share one
    // format. "@" takes precedence over a percent format, and plain numbers get no number format.
    // The formats belong to the workbook, so the cached pointers are valid only until
    // workbook_close.
    lxw_format* For(const SheetCell& cell) {
        const std::string numberFormat = cell.textFormat ? "@"
                                         : cell.kind == SheetCell::Kind::Percent
                                             ? PercentFormat(cell.percentDecimals)
                                             : "";
        auto key = std::tuple(numberFormat, cell.bold, cell.italic, cell.rightAligned, cell.fontColor,
                              cell.interiorColor);
        auto found = formats_.find(key);
        if (found != formats_.end())
            return found->second;
        lxw_format* format = workbook_add_format(book_);
        if (!numberFormat.empty())
            format_set_num_format(format, numberFormat.c_str());
        if (cell.bold)
            format_set_bold(format);
        if (cell.italic)
            format_set_italic(format);
        if (cell.rightAligned)
            format_set_align(format, LXW_ALIGN_RIGHT);
        if (cell.fontColor)
            format_set_font_color(format, ToRgb(*cell.fontColor));
        if (cell.interiorColor) {
            // A fill colour shows only under a solid pattern, so the pattern is set first.
            format_set_pattern(format, LXW_PATTERN_SOLID);
            format_set_bg_color(format, ToRgb(*cell.interiorColor));
        }
        formats_.emplace(std::move(key), format);
        return format;
    }

private:
    lxw_workbook* book_;
    std::map<std::tuple<std::string, bool, bool, bool, std::optional<uint32_t>, std::optional<uint32_t>>,
             lxw_format*>
        formats_;
};

void WriteSheet(lxw_workbook* book, FormatCache& formats, const SheetModel& sheet) {
    // The library returns null when it rejects the name, and that becomes an exception here.
    lxw_worksheet* out = workbook_add_worksheet(book, CellText(sheet.name).c_str());
    if (!out)
        throw AutomationException("The workbook refused the sheet name.");
    // Widths are set before any cell is written, and the map hands the columns over in ascending
    // order.
    for (const auto& [col, width] : sheet.columnWidths)
        Check(worksheet_set_column(out, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col), width,
                                   nullptr),
              "Column width");
    // Every stored cell is written, including Empty ones. These go out as blanks that keep their
    // format, so a fill or font colour on an empty cell survives, as do the padding cells that
    // SheetModel::At created.
    for (size_t r = 0; r < sheet.rows.size(); ++r) {
        const auto& line = sheet.rows[r];
        for (size_t c = 0; c < line.size(); ++c) {
            const SheetCell& cell = line[c];
            lxw_format* format = formats.For(cell);
            const auto row = static_cast<lxw_row_t>(r);
            const auto col = static_cast<lxw_col_t>(c);
            switch (cell.kind) {
                // A cell whose kind is not listed here is skipped without writing anything.
                case SheetCell::Kind::Empty:
                    Check(worksheet_write_blank(out, row, col, format), "Cell");
                    break;
                case SheetCell::Kind::Text:
                    Check(worksheet_write_string(out, row, col, CellText(cell.text).c_str(), format), "Cell");
                    break;
                case SheetCell::Kind::Number:
                // Percent cells already hold the fraction, such as 0.125; their "0.0%" format
                // makes them show as 12.5%.
                case SheetCell::Kind::Percent:
                    Check(worksheet_write_number(out, row, col, cell.number, format), "Cell");
                    break;
            }
        }
    }
    // Each picture is anchored at the top-left cell stored in the model.
    for (const SheetPicture& picture : sheet.pictures)
        Check(worksheet_insert_image_buffer(out, static_cast<lxw_row_t>(picture.row),
                                            static_cast<lxw_col_t>(picture.col), picture.png.data(),
                                            picture.png.size()),
              "Picture");
}

}  // namespace

void SaveBookAsXlsx(const BookModel& book, const std::string& path) {
    // workbook_new only sets up the workbook in memory; the file itself is produced by
    // workbook_close.
    lxw_workbook* out = workbook_new(path.c_str());
    if (!out)
        throw AutomationException("The workbook file could not be created.");
    try {
        FormatCache formats(out);
        for (const auto& sheet : book.sheets)
            WriteSheet(out, formats, *sheet);
    } catch (...) {
        // The workbook is closed so that the library releases it, and the original exception is
        // rethrown; any error from this close is ignored.
        workbook_close(out);
        throw;
    }
    // The file is written at this close, so write errors are reported only here.
    Check(workbook_close(out), "The workbook file could not be written");
    // Even after a close without error, the file is refused if XlsxPartsAreWhole finds a part cut
    // short.
    if (!XlsxPartsAreWhole(path))
        throw AutomationException("The workbook file could not be written: a part of it was cut short.");
}

}  // namespace km
