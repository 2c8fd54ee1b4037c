/*
 * Parses A1-style cell references into zero-based inclusive ranges, grows a sheet's ragged cell
 * grid on demand, decides whether a typed entry is stored as text, a number or a percentage, and
 * checks sheet names. ParseCellRange splits the reference at the colon and hands each side to
 * ParseCell. ClassifyCellEntry first has NumberShape accept only plain decimal digits, and only
 * then lets from_chars convert them. The row and column limits bound the parsing, so a reference
 * that is too large is refused rather than overflowing.
 */
#include "export/ExcelBook.h"

#include "core/TextEncoding.h"

#include <charconv>

namespace km {

namespace {

// Row and column limits of the workbook format. ParseCell stops as soon as a running value passes
// one of them, which also keeps its long accumulators from overflowing on very long input.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

bool IsUpper(char16_t c) {
    return c >= u'A' && c <= u'Z';
}
bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// One side of a reference: letters and optional digits.
bool ParseCell(std::u16string_view text, int& row, int& col, bool& hasRow) {
    size_t i = 0;
    long column = 0;
    while (i < text.size() && IsUpper(text[i])) {
        // Base 26 without a zero, where "A" is 1 and "Z" is 26: "AB" gives 1*26+2 = 28, and the -1
        // below stores column 27.
        column = column * 26 + (text[i] - u'A' + 1);
        if (column > kMaxColumns)
            return false;
        ++i;
    }
    // With no leading capital letter the side is not a reference, so "5", "a1" or "$A$1" are
    // refused.
    if (i == 0)
        return false;
    long number = 0;
    const size_t digitsAt = i;
    while (i < text.size() && IsDigit(text[i])) {
        number = number * 10 + (text[i] - u'0');
        if (number > kMaxRows)
            return false;
        ++i;
    }
    // Any character left after the digits, such as "A1B", makes the whole side invalid.
    if (i != text.size())
        return false;
    // A side of letters only, like "C", has no row; this is allowed only in whole-column ranges.
    // Row "0" is refused because references are one-based.
    hasRow = i > digitsAt;
    if (hasRow && number < 1)
        return false;
    col = static_cast<int>(column - 1);
    row = hasRow ? static_cast<int>(number - 1) : 0;
    return true;
}

// Digits with an optional sign and fraction; returns the decimals, -1 when
// the text is not such a number.
int NumberShape(std::string_view text) {
    // Only a leading '-' is skipped as a sign; "+5" fails at the digit check below.
    size_t i = text.empty() || text[0] != '-' ? 0 : 1;
    const size_t whole = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    // At least one whole-number digit is required, so ".5" and "-" return -1.
    if (i == whole)
        return -1;
    if (i == text.size())
        return 0;
    if (text[i] != '.')
        return -1;
    const size_t fraction = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    // A dot needs digits after it and nothing more: "5." returns -1, and "3.25" returns 2.
    if (i == fraction || i != text.size())
        return -1;
    return static_cast<int>(i - fraction);
}

}  // namespace

// Grows the row list and then only the addressed row, so rows stay ragged and other rows may be
// shorter. Growing a vector can invalidate a reference that an earlier call returned.
SheetCell& SheetModel::At(int row, int col) {
    if (rows.size() <= static_cast<size_t>(row))
        rows.resize(static_cast<size_t>(row) + 1);
    auto& line = rows[static_cast<size_t>(row)];
    if (line.size() <= static_cast<size_t>(col))
        line.resize(static_cast<size_t>(col) + 1);
    return line[static_cast<size_t>(col)];
}

std::optional<CellRange> ParseCellRange(std::u16string_view reference) {
    // With no colon, substr(0, npos) takes the whole text and the last side repeats the first, so
    // "B5" yields a one-cell range.
    const size_t colon = reference.find(u':');
    const std::u16string_view first = reference.substr(0, colon);
    const std::u16string_view last = colon == std::u16string_view::npos ? first : reference.substr(colon + 1);
    CellRange range;
    bool firstHasRow = false;
    bool lastHasRow = false;
    // Both sides must agree on having a row, so "A1:C" is refused.
    if (!ParseCell(first, range.firstRow, range.firstCol, firstHasRow) ||
        !ParseCell(last, range.lastRow, range.lastCol, lastHasRow) || firstHasRow != lastHasRow)
        return std::nullopt;
    // "A:C" is accepted but a bare "A" is not. The rows then run from 0 (set by ParseCell) to the
    // last row of the sheet.
    if (!firstHasRow) {
        if (colon == std::u16string_view::npos)
            return std::nullopt;
        range.wholeColumns = true;
        range.lastRow = kMaxRows - 1;
    }
    // A reversed range such as "D5:B5" is refused rather than swapped.
    if (range.lastRow < range.firstRow || range.lastCol < range.firstCol)
        return std::nullopt;
    return range;
}

void ClassifyCellEntry(SheetCell& cell, const std::u16string& text) {
    cell.text = text;
    cell.kind = text.empty() ? SheetCell::Kind::Empty : SheetCell::Kind::Text;
    // The text format keeps any entry as text; cell.text is stored in every case.
    if (cell.textFormat || text.empty())
        return;
    const std::string narrow = WideToUtf8(text);
    // narrow is non-empty here because text is. For example, "12.5%" leaves digits "12.5" with 1
    // decimal and stores 0.125.
    const bool percent = narrow.back() == '%';
    const std::string_view digits = std::string_view(narrow).substr(0, narrow.size() - (percent ? 1 : 0));
    const int decimals = NumberShape(digits);
    if (decimals < 0)
        return;
    double value = 0;
    // The shape is already checked, so a failure here is a value that double cannot hold.
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (parsed.ec != std::errc())
        return;
    cell.kind = percent ? SheetCell::Kind::Percent : SheetCell::Kind::Number;
    cell.number = percent ? value / 100.0 : value;
    cell.percentDecimals = decimals;
}

bool IsValidSheetName(const std::u16string& name) {
    if (name.empty() || name.size() > 31 || name.front() == u'\'' || name.back() == u'\'')
        return false;
    return name.find_first_of(u"[]:*?/\\") == std::u16string::npos;
}

}  // namespace km
