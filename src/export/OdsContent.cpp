/*
 * Generates the XML pieces of content.xml: the fixed header with the shared styles ro1, ta1, N10
 * and ce0, one column style per grid column, one cell style per distinct look, and each cell as a
 * typed table cell. WriteOdsColumnsAndCells walks the grid column by column. It appends styles to
 * the content as they first appear and stores each cell's XML in a row-major map, so the caller
 * can emit the rows once the styles are closed.
 */
#include "export/OdsContent.h"

#include "core/TextEncoding.h"
#include "export/ExportText.h"

#include <charconv>
#include <cstdio>

namespace km {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Number of leading ASCII digits.
size_t DigitRun(std::string_view text, size_t from) {
    // Counts digits from `from`; returns 0 when from is at the end or not on a digit.
    size_t end = from;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    return end - from;
}

// Expects text already accepted by IsOdsPercentText; it drops the trailing "%" and divides by 100,
// so "45%" gives the text of 0.45.
std::string OdsPercentValue(std::string_view text) {
    double value = 0;
    const std::string_view digits = text.substr(0, text.size() - 1);
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A digit run too large for a double fails here; the cell then becomes a string, since a
    // percent text is never number text.
    if (parsed.ec != std::errc())
        return {};
    return ShortestNumberText(value / 100.0);
}

// Style ceN derives from Default; percent cells use the N10 data style from the header so that the
// value shows as a percentage.
std::string CellStyleXml(const OdsCellStyle& style, int number) {
    std::string xml = "<style:style style:name=\"ce" + std::to_string(number) +
                      "\" style:family=\"table-cell\" style:parent-style-name=\"Default\"";
    if (style.percent)
        xml += " style:data-style-name=\"N10\"";
    xml += ">";
    // Text properties are written only when bold, italic or a colour of the cell's own is set, so
    // a plain cell carries none.
    if (style.bold || style.italic || style.textColor != kExportDefaultColor) {
        xml += "<style:text-properties";
        if (style.bold)
            xml +=
                " fo:font-weight=\"bold\" style:font-weight-asian=\"bold\" "
                "style:font-weight-complex=\"bold\"";
        if (style.italic)
            xml +=
                " fo:font-style=\"italic\" style:font-style-asian=\"italic\" "
                "style:font-style-complex=\"italic\"";
        if (style.textColor != kExportDefaultColor)
            xml += " fo:color=\"#" + ColorToHex(style.textColor) + "\"";
        xml += "/>";
    }
    if (style.rightAligned)
        xml += "<style:paragraph-properties fo:text-align=\"end\" fo:margin-left=\"0cm\"/>";
    // The background is always written because the key never holds the default marker;
    // MakeBackgroundColorAttribute leaves its quote open and the "\"" here closes it.
    xml += "<style:table-cell-properties" + MakeBackgroundColorAttribute(ColorToHex(style.backColor)) + "\"";
    if (style.rightAligned)
        xml += " style:text-align-source=\"fix\" style:repeat-content=\"false\"";
    xml += "/></style:style>";
    return xml;
}

std::string CellXml(const std::string& text, int styleNumber) {
    std::string xml = "<table:table-cell table:style-name=\"ce" + std::to_string(styleNumber) + "\"";
    std::string percent;
    // Percent is tried first because "45%" is not number text; the assignment inside the condition
    // keeps the computed value, and an empty result falls through to a string cell.
    if (IsOdsPercentText(text) && !(percent = OdsPercentValue(text)).empty())
        xml += " office:value-type=\"percentage\" office:value=\"" + percent + "\"";
    else if (IsOdsNumberText(text))
        xml += " office:value-type=\"float\" office:value=\"" + text + "\"";
    else
        xml += " office:value-type=\"string\"";
    xml += "><text:p>" + text + "</text:p></table:table-cell>";
    return xml;
}

// The width is written in centimetres at six significant digits: 33 px gives 1.32 cm.
std::string ColumnStyleXml(int number, int widthPixels) {
    // Pixels times 0.04 cm, computed as a quotient so that 75 px is exactly 3.
    const double widthCm = widthPixels * 4 / 100.0;
    return "<style:style style:name=\"co" + std::to_string(number) +
           "\" style:family=\"table-column\"><style:table-column-properties fo:break-before=\"auto\" "
           "style:column-width=\"" +
           GeneralNumberText(widthCm, 6) + "cm\"/></style:style>";
}

std::string TitleRow(const std::string& text, int columnCount) {
    // Title cells use ce0, the bold style in the header.
    std::string xml =
        "<table:table-row table:style-name=\"ro1\"><table:table-cell table:style-name=\"ce0\" "
        "office:value-type=\"string\"><text:p>" +
        text + "</text:p></table:table-cell>";
    // The rest of the row is one repeated empty cell: three columns give a repeat of 2, and a
    // single column needs none.
    if (columnCount > 1)
        xml +=
            "<table:table-cell table:number-columns-repeated=\"" + std::to_string(columnCount - 1) + "\"/>";
    return xml + "</table:table-row>";
}

}  // namespace

std::u16string EscapeXmlText(std::u16string_view text) {
    // Invalid characters are removed before trimming, so a control character cannot shield a blank
    // from the trim: "\x01 a" becomes "a".
    const std::u16string clean = TrimExportText(RemoveXmlInvalidChars(text));
    std::u16string out;
    out.reserve(clean.size());
    for (char16_t c : clean) {
        switch (c) {
            case u'&': out += u"&amp;"; break;
            case u'<': out += u"&lt;"; break;
            case u'>': out += u"&gt;"; break;
            case u'\'': out += u"&apos;"; break;
            case u'"': out += u"&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string ColorToHex(ExportColor color) {
    // Six hex digits and the NUL fit; the top byte is not printed and the low byte comes first, so
    // 0x000000FF gives "ff0000".
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02x%02x%02x", color & 0xFF, (color >> 8) & 0xFF,
                  (color >> 16) & 0xFF);
    return buffer;
}

std::string MakeBackgroundColorAttribute(std::string_view hexDigits) {
    // Returns the attribute with its value quote left open; callers append the closing quote.
    return " fo:background-color=\"#" + std::string(hexDigits);
}

bool IsOdsPercentText(std::string_view text) {
    // Accepts only whole digits followed by the sign: "12%" passes, "%" and "1.5%" do not.
    const size_t digits = DigitRun(text, 0);
    return digits > 0 && digits + 1 == text.size() && text.back() == '%';
}

// Accepts "12" and "3.25"; rejects a sign, a leading or trailing point such as ".5" or "3.", and
// exponents.
bool IsOdsNumberText(std::string_view text) {
    const size_t whole = DigitRun(text, 0);
    if (whole == 0)
        return false;
    if (whole == text.size())
        return true;
    if (text[whole] != '.')
        return false;
    const size_t fraction = DigitRun(text, whole + 1);
    return fraction > 0 && whole + 1 + fraction == text.size();
}

const std::string& GetOdsContentHeader() {
    // Built once on first call and shared. The styles ro1, ta1, N10 and ce0 it defines are named
    // by the rows, the table, percent cells and title cells.
    static const std::string header =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-content"
        " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
        " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
        " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
        " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
        " xmlns:xlink=\"http://www.w3.org/1999/xlink\""
        " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
        " xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\""
        " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\""
        " xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\""
        " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
        " xmlns:chart=\"urn:oasis:names:tc:opendocument:xmlns:chart:1.0\""
        " xmlns:dr3d=\"urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0\""
        " xmlns:math=\"http://www.w3.org/1998/Math/MathML\""
        " xmlns:form=\"urn:oasis:names:tc:opendocument:xmlns:form:1.0\""
        " xmlns:script=\"urn:oasis:names:tc:opendocument:xmlns:script:1.0\""
        " xmlns:ooo=\"http://openoffice.org/2004/office\""
        " xmlns:ooow=\"http://openoffice.org/2004/writer\""
        " xmlns:oooc=\"http://openoffice.org/2004/calc\""
        " xmlns:dom=\"http://www.w3.org/2001/xml-events\""
        " xmlns:xforms=\"http://www.w3.org/2002/xforms\""
        " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
        " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
        " xmlns:rpt=\"http://openoffice.org/2005/report\""
        " xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\""
        " xmlns:xhtml=\"http://www.w3.org/1999/xhtml\""
        " xmlns:grddl=\"http://www.w3.org/2003/g/data-view#\""
        " xmlns:field=\"urn:openoffice:names:experimental:ooo-ms-interop:xmlns:field:1.0\""
        " office:version=\"1.2\""
        " grddl:transformation=\"http://docs.oasis-open.org/office/1.2/xslt/odf2rdf.xsl\">"
        "<office:scripts/>"
        "<office:font-face-decls>"
        "<style:font-face style:name=\"Arial\" svg:font-family=\"Arial\" style:font-family-generic=\"swiss\""
        " style:font-pitch=\"variable\"/>"
        "<style:font-face style:name=\"Arial Unicode MS\" svg:font-family=\"&apos;Arial Unicode MS&apos;\""
        " style:font-family-generic=\"system\" style:font-pitch=\"variable\"/>"
        "<style:font-face style:name=\"SimSun\" svg:font-family=\"SimSun\" "
        "style:font-family-generic=\"system\""
        " style:font-pitch=\"variable\"/>"
        "<style:font-face style:name=\"Tahoma\" svg:font-family=\"Tahoma\" "
        "style:font-family-generic=\"system\""
        " style:font-pitch=\"variable\"/>"
        "</office:font-face-decls>"
        "<office:automatic-styles>"
        "<style:style style:name=\"ro1\" style:family=\"table-row\"><style:table-row-properties"
        " style:row-height=\"0.453cm\" fo:break-before=\"auto\" style:use-optimal-row-height=\"true\"/>"
        "</style:style>"
        "<style:style style:name=\"ta1\" style:family=\"table\" style:master-page-name=\"Default\">"
        "<style:table-properties table:display=\"true\" style:writing-mode=\"lr-tb\"/></style:style>"
        "<style:style style:name=\"ta_extref\" style:family=\"table\"><style:table-properties"
        " table:display=\"false\"/></style:style>"
        "<number:percentage-style style:name=\"N10\"><number:number number:decimal-places=\"0\""
        " number:min-integer-digits=\"1\"/><number:text>%</number:text></number:percentage-style>"
        "<style:style style:name=\"ce0\" style:family=\"table-cell\" style:parent-style-name=\"Default\">"
        "<style:text-properties fo:font-weight=\"bold\" style:font-weight-asian=\"bold\""
        " style:font-weight-complex=\"bold\"/></style:style>";
    return header;
}

void WriteOdsColumnsAndCells(std::string& content, OdsCellMap& cells, ExportProgress* progress,
                             const ExportGridSource& grid) {
    const int rows = grid.GetRowCount();
    const int cols = grid.GetColumnCount();
    // Sized to rows by columns so that cells can be filled column by column and read back row by
    // row.
    cells.assign(static_cast<size_t>(rows), std::vector<std::string>(static_cast<size_t>(cols)));
    // Style numbers live only for this call, so the numbering starts at 1 in each export and ce0
    // stays the title style.
    std::map<OdsCellStyle, int> styles;
    for (int col = 0; col < cols; ++col) {
        if (progress)
            progress->StepIt();
        content += ColumnStyleXml(col + 1, grid.GetColumnWidth(col));
        for (int row = 0; row < rows; ++row) {
            const ExportCell cell = grid.GetCell(row, col);
            const std::string text = WideToUtf8(EscapeXmlText(cell.text));
            OdsCellStyle key;
            // Cells without a background of their own get the export default, so the key never
            // holds the marker.
            key.backColor = cell.backColor == kExportDefaultColor ? kExportDefaultBackground : cell.backColor;
            key.textColor = cell.textColor;
            key.rightAligned = cell.rightAligned;
            key.bold = cell.IsBold();
            key.italic = cell.italic;
            // Percent is part of the key because such cells need the N10 data style.
            key.percent = IsOdsPercentText(text);
            // The new number is computed before insertion, so styles are numbered 1, 2, 3 in the
            // order first met; a repeated look finds its existing number and writes no new style.
            auto [found, added] = styles.emplace(key, static_cast<int>(styles.size()) + 1);
            if (added)
                content += CellStyleXml(key, found->second);
            cells[static_cast<size_t>(row)][static_cast<size_t>(col)] = CellXml(text, found->second);
        }
    }
}

std::string WriteOdsTitleRows(const std::u16string& subtitle, const std::u16string& title, int columnCount) {
    std::string xml = TitleRow(WideToUtf8(EscapeXmlText(title)), columnCount);
    const std::string sub = WideToUtf8(EscapeXmlText(subtitle));
    // The title row is always written, even when empty; the subtitle row is written only when its
    // cleaned text is not empty.
    if (!sub.empty())
        xml += TitleRow(sub, columnCount);
    // A sheet without columns still gets its empty row, without a repeat
    // count of 0, which readers refuse.
    xml += "<table:table-row table:style-name=\"ro1\"><table:table-cell";
    if (columnCount > 1)
        xml += " table:number-columns-repeated=\"" + std::to_string(columnCount) + "\"";
    return xml + "/></table:table-row>";
}

}  // namespace km
