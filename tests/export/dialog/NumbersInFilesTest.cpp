// Numbers in the written workbooks under the user's locale: this program,
// like the application, runs after the toolkit has set the C library's
// locale from the environment, and CTest runs it under a German locale too.
// The files must hold decimal points, as other programs read them.
#include "ExportFixtures.h"
#include "export/ExcelExporter.h"
#include "export/ODSExporter.h"

#include <gtest/gtest.h>

#include <clocale>

namespace km {
namespace {

using namespace test;

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// The Debian package python3-openpyxl is installed for the system's python.
constexpr const char* kPython = "/usr/bin/python3";

bool HaveOpenpyxl() {
    int status = -1;
    RunCommand(std::string(kPython) + " -c 'import openpyxl'", &status);
    return status == 0;
}

// What openpyxl reads: each row's values, then the first column's width
// and the left page margin.
std::string OpenpyxlReading(const std::string& path) {
    return RunCommand(std::string(kPython) +
                      " -c 'import sys, openpyxl\n"
                      "sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                      "for row in sheet.iter_rows(values_only=True): print(row)\n"
                      "print(sheet.column_dimensions[\"A\"].width, sheet.page_margins.left)' " +
                      Quote(path));
}

class NumbersInFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ExcelExporter excel;
        ASSERT_TRUE(excel.ExportGrid(SampleGrid(), Wide(xlsx), u"Stories", u"", u"A -> Stories"));
        ODSExporter ods;
        ASSERT_TRUE(ods.ExportGrid(SampleGrid(), Wide(odsPath), u"Stories", u"", u"A -> Stories"));
    }

    TempFolder folder;
    const std::string xlsx = folder.File("Sheet.xlsx");
    const std::string odsPath = folder.File("Table.ods");
};

TEST_F(NumbersInFilesTest, WorkbookPartsHoldDecimalPoints) {
    const std::string sheet = ZipEntry(xlsx, "xl/worksheets/sheet1.xml");
    for (const char* text : {"<v>12.5</v>", "<v>0.45</v>", "width=\"18.7109375\"", "left=\"0.7\""})
        EXPECT_NE(sheet.find(text), std::string::npos) << text << " in " << sheet;
    EXPECT_EQ(sheet.find(",5"), std::string::npos) << sheet;
    const std::string content = ZipEntry(odsPath, "content.xml");
    EXPECT_NE(content.find("office:value=\"12.5\""), std::string::npos) << content;
    EXPECT_NE(content.find("office:value=\"0.45\""), std::string::npos) << content;
}

TEST_F(NumbersInFilesTest, OpenpyxlReadsTheWorkbookBack) {
    if (!HaveOpenpyxl())
        GTEST_SKIP() << "openpyxl (package python3-openpyxl) is not installed";
    EXPECT_EQ(OpenpyxlReading(xlsx),
              "('A -> Stories', None, None)\n"
              "(None, None, None)\n"
              "('Story', 'Done', 'Estimate')\n"
              "('=1+1', 0.45, 42)\n"
              "('-fix', '@x', 'R&D <ü> €')\n"
              "(12.5, 'bell', None)\n"
              "18.7109375 0.7\n");
}

TEST_F(NumbersInFilesTest, LibreOfficeReadsBothFormatsBack) {
    KM_REQUIRE_SOFFICE();
    const std::string expected =
        "A -> Stories,,\n"
        ",,\n"
        "Story,Done,Estimate\n"
        "=1+1,45%,42\n"
        "-fix,@x,R&D <ü> €\n"
        "12.5,bell,\n";
    const auto csvs = SofficeCsvs({xlsx, odsPath}, folder.Path(), "csv");
    EXPECT_EQ(csvs.at(xlsx), expected);
    EXPECT_EQ(csvs.at(odsPath), expected);
}

}  // namespace
}  // namespace km
