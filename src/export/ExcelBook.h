#pragma once
// The workbook that our spreadsheet automation server builds from the
// calls it receives, and its file.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace km {

struct SheetCell {
    enum class Kind { Empty, Text, Number, Percent };
    Kind kind = Kind::Empty;
    std::u16string text;
    double number = 0;
    int percentDecimals = 0;
    bool textFormat = false;  // number format "@"
    bool bold = false;
    bool italic = false;
    bool rightAligned = false;
    std::optional<uint32_t> fontColor;      // 0x00BBGGRR
    std::optional<uint32_t> interiorColor;  // 0x00BBGGRR
};

struct SheetPicture {
    int row = 0;
    int col = 0;
    std::vector<unsigned char> png;
};

struct SheetModel {
    std::u16string name;
    std::vector<std::vector<SheetCell>> rows;
    std::map<int, double> columnWidths;
    int activeRow = 0;
    int activeCol = 0;
    std::vector<SheetPicture> pictures;

    SheetCell& At(int row, int col);
};

struct BookModel {
    std::vector<std::shared_ptr<SheetModel>> sheets;
    std::array<uint32_t, 56> palette{};
};

// A cell reference or range as "B5", "B5:D5" or "A:C" (whole columns),
// zero-based and inclusive.
struct CellRange {
    int firstRow = 0;
    int firstCol = 0;
    int lastRow = 0;
    int lastCol = 0;
    bool wholeColumns = false;
};
std::optional<CellRange> ParseCellRange(std::u16string_view reference);

// What a typed entry becomes without the text format: whole or decimal
// numbers with an optional sign, and such numbers followed by "%". Nothing
// typed ever becomes a formula.
void ClassifyCellEntry(SheetCell& cell, const std::u16string& text);

// Sheet names the workbook accepts.
bool IsValidSheetName(const std::u16string& name);

// Writes the book as a workbook file at path (UTF-8) in one go; raises an
// AutomationException when it cannot. The caller makes it a safe replacement.
void SaveBookAsXlsx(const BookModel& book, const std::string& path);

}  // namespace km
