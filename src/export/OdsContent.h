#pragma once
// The pieces of an exported spreadsheet's content.xml.

#include "export/ExportSources.h"

#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace km {

class ExportProgress;

// The key of one cell style. Cells with equal keys share a style.
struct OdsCellStyle {
    ExportColor backColor = kExportDefaultBackground;  // never the default marker
    ExportColor textColor = kExportDefaultColor;
    bool rightAligned = false;
    bool bold = false;
    bool italic = false;
    bool percent = false;

    auto Key() const {
        return std::tuple(static_cast<int32_t>(backColor), static_cast<int32_t>(textColor), rightAligned,
                          bold, italic, percent);
    }
    bool operator<(const OdsCellStyle& other) const { return Key() < other.Key(); }
};

// Row -> column -> the cell's XML.
using OdsCellMap = std::vector<std::vector<std::string>>;

// Trimmed, stripped of what XML cannot hold, and escaped.
std::u16string EscapeXmlText(std::u16string_view text);
std::string ColorToHex(ExportColor color);
std::string MakeBackgroundColorAttribute(std::string_view hexDigits);
// The fixed beginning of content.xml, up to the open automatic styles.
const std::string& GetOdsContentHeader();

// A text that is whole digits followed by "%", or digits with an optional
// fraction; these become typed percentages and numbers.
bool IsOdsPercentText(std::string_view text);
bool IsOdsNumberText(std::string_view text);

// Appends the column and cell styles to content and fills the cell map.
void WriteOdsColumnsAndCells(std::string& content, OdsCellMap& cells, ExportProgress* progress,
                             const ExportGridSource& grid);
std::string WriteOdsTitleRows(const std::u16string& subtitle, const std::u16string& title, int columnCount);

}  // namespace km
