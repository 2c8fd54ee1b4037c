/*
 * Builds an OpenDocument content.xml in memory for a grid or a chart and hands it to WriteOdsFile,
 * which packs it into the template archive and replaces the target. The shared header leaves the
 * automatic styles open, so column and cell styles are appended before TableStart closes them and
 * opens the body; title rows, data rows and the closing tags follow. Both exports clear
 * failureError_ first and let WriteOdsFile fill it.
 */
#include "export/ODSExporter.h"

#include "core/TextEncoding.h"
#include "export/ExportText.h"
#include "export/OdsContent.h"
#include "export/OdsPackage.h"
#include "platform/UserPrompt.h"

namespace km {

namespace {

// The sheet name is escaped and trimmed, and the table uses the ta1 style defined in the shared
// header.
std::string TableStart(const std::u16string& sheetName) {
    return "</office:automatic-styles><office:body><office:spreadsheet><table:table table:name=\"" +
           WideToUtf8(EscapeXmlText(sheetName)) + "\" table:style-name=\"ta1\" table:print=\"false\">";
}

const char* const kDocumentEnd =
    "</table:table></office:spreadsheet></office:body></office:document-content>";

}  // namespace

bool ODSExporter::ExportGrid(const ExportGridSource& grid, const std::u16string& targetPath,
                             const std::u16string& sheetName, const std::u16string& subtitle,
                             const std::u16string& title) {
    WaitCursor wait;
    failureError_ = 0;
    const int rows = grid.GetRowCount();
    const int cols = grid.GetColumnCount();
    // One step per column comes from WriteOdsColumnsAndCells, one per row from the loop below, and
    // two from WriteOdsFile: a grid of 3 rows and 4 columns counts to 9.
    SetProgressRange(rows + cols + 2);
    std::string content = GetOdsContentHeader();
    OdsCellMap cells;
    // Must run before TableStart: the styles it appends belong inside the still-open automatic
    // styles.
    WriteOdsColumnsAndCells(content, cells, progress_, grid);
    content += TableStart(sheetName);
    // The column elements name co1 to coN, the styles WriteOdsColumnsAndCells wrote from the
    // grid's pixel widths.
    for (int col = 1; col <= cols; ++col)
        content += "<table:table-column table:style-name=\"co" + std::to_string(col) +
                   "\" table:default-cell-style-name=\"Default\"/>";
    content += WriteOdsTitleRows(subtitle, title, cols);
    for (const auto& row : cells) {
        content += "<table:table-row table:style-name=\"ro1\">";
        for (const std::string& cell : row)
            content += cell;
        content += "</table:table-row>";
        StepProgress();
    }
    content += kDocumentEnd;
    return WriteOdsFile(progress_, WideToUtf8(targetPath), content, nullptr, failureError_);
}

bool ODSExporter::ExportChart(ExportChartSource& chart, const std::u16string& targetPath,
                              const std::u16string& sheetName, const std::u16string& subtitle,
                              const std::u16string& title) {
    WaitCursor wait;
    failureError_ = 0;
    // Four steps: one after rendering, one after building the content and two inside WriteOdsFile.
    SetProgressRange(4);
    double widthCm = 0;
    double heightCm = 0;
    std::vector<unsigned char> png;
    chart.RenderToPng(widthCm, heightCm, png);
    StepProgress();
    // Without a picture nothing is written, and failureError_ stays 0 because no errno is known.
    if (png.empty())
        return false;
    std::string content = GetOdsContentHeader();
    content +=
        "<style:style style:name=\"co1\" style:family=\"table-column\"><style:table-column-properties"
        " fo:break-before=\"auto\" style:column-width=\"2.267cm\"/></style:style>"
        "<style:style style:name=\"gr1\" style:family=\"graphic\"><style:graphic-properties "
        "draw:stroke=\"none\""
        " draw:fill=\"none\" draw:textarea-horizontal-align=\"center\" "
        "draw:textarea-vertical-align=\"middle\""
        " draw:color-mode=\"standard\" draw:luminance=\"0%\" draw:contrast=\"0%\" draw:gamma=\"100%\""
        " draw:red=\"0%\" draw:green=\"0%\" draw:blue=\"0%\" fo:clip=\"rect(0cm, 0cm, 0cm, 0cm)\""
        " draw:image-opacity=\"100%\" style:mirror=\"none\"/></style:style>"
        "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:paragraph-properties"
        " fo:text-align=\"center\"/></style:style>";
    content += TableStart(sheetName);
    content += "<table:table-column table:style-name=\"co1\" table:default-cell-style-name=\"Default\"/>";
    content += WriteOdsTitleRows(subtitle, title, 1);
    // The frame's size comes from the chart at nine significant digits; the image path matches the
    // entry WriteOdsFile adds for png.
    content +=
        "<table:table-row table:style-name=\"ro1\"><table:table-cell><draw:frame draw:z-index=\"0\""
        " draw:name=\"Graphics 1\" draw:style-name=\"gr1\" draw:text-style-name=\"P1\" svg:width=\"" +
        GeneralNumberText(widthCm, 9) + "cm\" svg:height=\"" + GeneralNumberText(heightCm, 9) +
        "cm\" svg:x=\"0cm\" svg:y=\"0cm\"><draw:image xlink:href=\"Pictures/graphimage.png\""
        " xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"><text:p/></draw:image>"
        "</draw:frame></table:table-cell></table:table-row>";
    content += kDocumentEnd;
    StepProgress();
    return WriteOdsFile(progress_, WideToUtf8(targetPath), content, &png, failureError_);
}

}  // namespace km
