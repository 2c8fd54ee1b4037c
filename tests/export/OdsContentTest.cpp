/*
 * Tests the content.xml builders of the ODS writer. Styles runs WriteOdsColumnsAndCells on a grid
 * and returns the column and cell style text, while each cell's markup lands in the OdsCellMap,
 * indexed by row and then column. The cases check how texts are typed and escaped, which cells
 * share a style, how pixel widths become centimetres, and how the title rows and small helpers
 * come out.
 */
#include "export/OdsContent.h"

#include "ExportTestTools.h"

#include <gtest/gtest.h>

namespace km {
namespace {

using test::TableGrid;

// Tests read each cell's markup through cells[row][col] after this call.
std::string Styles(const ExportGridSource& grid, OdsCellMap& cells) {
    std::string content;
    WriteOdsColumnsAndCells(content, cells, nullptr, grid);
    return content;
}

TEST(OdsContent, CellTextsAreTypedAsPercentagesNumbersOrStrings) {
    struct Case {
        std::u16string text;
        std::string expected;
    };
    // Only unsigned digits, with at most one dot between digits, become floats. Unsigned digits
    // followed directly by % become a percentage divided by 100. A sign, a comma, a leading or
    // trailing dot, a decimal percent, or a space before % keeps the text a string.
    const Case cases[] = {
        {u"12", "office:value-type=\"float\" office:value=\"12\"><text:p>12<"},
        {u"12.5", "office:value-type=\"float\" office:value=\"12.5\""},
        {u"0.75", "office:value-type=\"float\" office:value=\"0.75\""},
        {u"45%", "office:value-type=\"percentage\" office:value=\"0.45\"><text:p>45%<"},
        {u" 45%\r\n", "office:value-type=\"percentage\" office:value=\"0.45\"><text:p>45%<"},
        {u"100%", "office:value-type=\"percentage\" office:value=\"1\""},
        // Many digits keep their value exactly rather than six digits of it.
        {u"123456789%", "office:value-type=\"percentage\" office:value=\"1234567.89\""},
        {u"-3", "office:value-type=\"string\"><text:p>-3<"},
        {u"1,5", "office:value-type=\"string\""},
        {u"12.", "office:value-type=\"string\""},
        {u".5", "office:value-type=\"string\""},
        {u"45.5%", "office:value-type=\"string\""},
        {u"12 %", "office:value-type=\"string\""},
        {u"", "office:value-type=\"string\"><text:p></text:p>"},
        {u"=1+1", "office:value-type=\"string\"><text:p>=1+1<"},
        {u"R&D <x> \"q\" 'a'", "<text:p>R&amp;D &lt;x&gt; &quot;q&quot; &apos;a&apos;</text:p>"},
        // XML 1.0 cannot hold these; they are left out, not the whole file.
        {std::u16string(u"a\x01"
                        "b\x1f") +
             u"c" + char16_t(0xFFFF) + char16_t(0xD800),
         "<text:p>abc</text:p>"},
        {u"\x01 7 ", "office:value-type=\"float\" office:value=\"7\""},
    };
    // Surrounding whitespace and bad characters go before typing, so " 45%\r\n" becomes a
    // percentage and "\x01 7 " the float 7.
    for (const Case& c : cases) {
        OdsCellMap cells;
        Styles(TableGrid::FromTexts({{c.text}}), cells);
        EXPECT_NE(cells[0][0].find(c.expected), std::string::npos)
            << std::string(c.text.begin(), c.text.end()) << " gave " << cells[0][0];
    }
}

// Cells with the same look share a style whatever their text, and a percentage format alone makes
// a new one.
TEST(OdsContent, CellStylesAreSharedByEqualKeysAndCarryTheLook) {
    ExportCell plain{u"a"};
    ExportCell plainOther{u"other text"};
    ExportCell percent{u"5%"};
    ExportCell look{u"7"};
    look.fontWeight = 700;
    look.italic = true;
    look.rightAligned = true;
    look.textColor = 0x0000FF;  // red as 0x00BBGGRR
    look.backColor = 0x00FF00;
    OdsCellMap cells;
    const std::string styles = Styles(TableGrid({{plain, percent}, {plainOther, look}}), cells);

    // plain and plainOther share ce1, the percentage gets ce2 and the styled cell ce3, and no
    // fourth style is made.
    EXPECT_NE(cells[0][0].find("table:style-name=\"ce1\""), std::string::npos);
    EXPECT_NE(cells[1][0].find("table:style-name=\"ce1\""), std::string::npos);
    EXPECT_NE(cells[0][1].find("table:style-name=\"ce2\""), std::string::npos);
    EXPECT_NE(cells[1][1].find("table:style-name=\"ce3\""), std::string::npos);
    EXPECT_EQ(styles.find("ce4"), std::string::npos);

    // A cell without colours: the grey background, no text colour.
    EXPECT_NE(styles.find("<style:style style:name=\"ce1\" style:family=\"table-cell\" "
                          "style:parent-style-name=\"Default\"><style:table-cell-properties "
                          "fo:background-color=\"#e5e5e5\"/></style:style>"),
              std::string::npos)
        << styles;
    // Percentages point at the data style N10.
    EXPECT_NE(
        styles.find("style:name=\"ce2\" style:family=\"table-cell\" style:parent-style-name=\"Default\" "
                    "style:data-style-name=\"N10\""),
        std::string::npos);
    // The 0x0000FF text becomes #ff0000 and the 0x00FF00 background #00ff00. Right alignment
    // writes text-align end with a fixed alignment source.
    EXPECT_NE(
        styles.find("<style:style style:name=\"ce3\" style:family=\"table-cell\" "
                    "style:parent-style-name=\"Default\"><style:text-properties fo:font-weight=\"bold\" "
                    "style:font-weight-asian=\"bold\" style:font-weight-complex=\"bold\" "
                    "fo:font-style=\"italic\" style:font-style-asian=\"italic\" "
                    "style:font-style-complex=\"italic\" fo:color=\"#ff0000\"/><style:paragraph-properties "
                    "fo:text-align=\"end\" fo:margin-left=\"0cm\"/><style:table-cell-properties "
                    "fo:background-color=\"#00ff00\" style:text-align-source=\"fix\" "
                    "style:repeat-content=\"false\"/></style:style>"),
        std::string::npos)
        << styles;
}

// Widths go at 0.04 cm per pixel: 75 px gives 3cm, 64 gives 2.56cm and 1 gives 0.04cm. Each width
// gets its own co style in column order.
TEST(OdsContent, ColumnWidthsAreFourHundredthsOfACentimetrePerPixel) {
    OdsCellMap cells;
    const std::string styles =
        Styles(TableGrid({{ExportCell{}, ExportCell{}, ExportCell{}}}, {75, 64, 1}), cells);
    EXPECT_NE(styles.find("style:name=\"co1\" style:family=\"table-column\"><style:table-column-properties "
                          "fo:break-before=\"auto\" style:column-width=\"3cm\"/>"),
              std::string::npos);
    EXPECT_NE(styles.find("style:name=\"co2\""), std::string::npos);
    EXPECT_NE(styles.find("style:column-width=\"2.56cm\""), std::string::npos);
    EXPECT_NE(styles.find("style:column-width=\"0.04cm\""), std::string::npos);
}

TEST(OdsContent, TitleRowsFollowTheSubtitleAndColumnCount) {
    const std::string row = "<table:table-row table:style-name=\"ro1\">";
    const std::string bold = "<table:table-cell table:style-name=\"ce0\" office:value-type=\"string\">";
    // The title sits in a bold ce0 cell, the remaining 2 of the 3 columns are repeated empty, and
    // one empty row then spans all 3.
    EXPECT_EQ(WriteOdsTitleRows(u"", u"A -> B", 3),
              row + bold +
                  "<text:p>A -&gt; B</text:p></table:table-cell><table:table-cell "
                  "table:number-columns-repeated=\"2\"/></table:table-row>" +
                  row + "<table:table-cell table:number-columns-repeated=\"3\"/></table:table-row>");
    // After the empty title, the trimmed subtitle gets its own bold row. With one column, no
    // repeat count is written.
    EXPECT_EQ(WriteOdsTitleRows(u" Filter ", u"", 1),
              row + bold + "<text:p></text:p></table:table-cell></table:table-row>" + row + bold +
                  "<text:p>Filter</text:p></table:table-cell></table:table-row>" + row +
                  "<table:table-cell/></table:table-row>");
    // A grid without columns never writes a repeat count of 0.
    EXPECT_EQ(WriteOdsTitleRows(u"", u"T", 0).find("repeated"), std::string::npos);
}

TEST(OdsContent, SmallHelpers) {
    // The bytes are reversed from 0x00BBGGRR into RRGGBB, so 0x00563412 gives 123456.
    EXPECT_EQ(ColorToHex(0x00563412), "123456");
    // The result stops before the closing quote of the attribute.
    EXPECT_EQ(MakeBackgroundColorAttribute("e5e5e5"), " fo:background-color=\"#e5e5e5");
    // The first and last matches coincide, so the opening tag occurs exactly once.
    EXPECT_EQ(GetOdsContentHeader().rfind("<office:automatic-styles>"),
              GetOdsContentHeader().find("<office:automatic-styles>"));
    // Leading and trailing tabs, spaces and newlines are trimmed, and & is escaped.
    EXPECT_EQ(EscapeXmlText(u"\t Resources & Budget \n"), u"Resources &amp; Budget");
}

}  // namespace
}  // namespace km
