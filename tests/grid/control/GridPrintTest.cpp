// Printing to a PDF file: page count, repeated headers and the footer,
// read back with pdftotext.
#include "grid/control/GridWindowFixture.h"

#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace km {
namespace {

class PrintTest : public test::GridWindowTest {
protected:
    // Every test writes its PDF into this temporary directory, so SetUp stops the test before any
    // printing if the directory could not be made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A grid `rows` long: a header row and a label column that every page repeats.
    void MakeTable(int rows, int cols = 5) {
        Build(rows, cols, 1, 1);
        for (int c = 0; c < cols; ++c)
            grid.SetColumnWidth(c, 80);  // room for the texts in the printer's font
        // Header texts start at column 1 because column 0 of row 0 is the corner cell; column 3
        // gets "Head3". Adding c to u'0' gives one digit only, which holds for columns up to 9.
        for (int c = 1; c < cols; ++c)
            grid.SetItemTextPlain(0, c, u"Head" + std::u16string(1, static_cast<char16_t>(u'0' + c)));
        for (int r = 1; r < rows; ++r)
            grid.SetItemTextPlain(r, 0, RowLabel(r));
    }
    // Widens each byte to a char16_t. That is enough for "Row" plus decimal digits, which are all
    // ASCII.
    static std::u16string RowLabel(int r) {
        std::string s = "Row" + std::to_string(r);
        return std::u16string(s.begin(), s.end());
    }
    QString Print() {
        QString path = dir.filePath("grid.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // The page size is set here rather than taken from the printer's default, so the page
        // counts the tests expect do not change from one machine to another.
        printer.setPageSize(QPageSize(QPageSize::A4));
        // This is EXPECT rather than ASSERT, so a failed print still returns the path. The checks
        // that read the file then fail on their own.
        EXPECT_TRUE(grid.PrintTo(printer));
        return path;
    }
    // The text of one page (layout order kept).
    QString PageText(const QString& pdf, int page) {
        QProcess p;
        // The first and last page are the same, so only that page is extracted, and "-" sends the
        // text to standard output. -layout keeps the columns in place, so a row label is followed
        // by spaces.
        p.start("pdftotext", {"-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
        EXPECT_TRUE(p.waitForFinished(20000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    int PdfPages(const QString& pdf) {
        QProcess p;
        p.start("pdfinfo", {pdf});
        p.waitForFinished(20000);
        // Scans pdfinfo's output for the "Pages:" line. If the tool is missing or prints no such
        // line, the result is -1, which no expected count matches.
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
            if (line.startsWith("Pages:"))
                return line.mid(6).trimmed().toInt();
        return -1;
    }

    QTemporaryDir dir;
};

TEST_F(PrintTest, ATableOfThreePagesRepeatsItsHeadersAndNumbersItsPages) {
    // 61 rows are the header row plus 60 data rows, Row1 to Row60, which the test expects to fill
    // exactly 3 pages.
    MakeTable(61);
    grid.setWindowTitle("Sprint grid");
    QString pdf = Print();
    EXPECT_EQ(grid.GetPageCount(), 3);
    ASSERT_EQ(PdfPages(pdf), 3);
    for (int page = 1; page <= 3; ++page) {
        QString text = PageText(pdf, page);
        EXPECT_TRUE(text.contains(QString("Page %1 of 3").arg(page))) << page << text.toStdString();
        EXPECT_TRUE(text.contains("Head1")) << page;  // header row on every page
        EXPECT_TRUE(text.contains("Sprint grid")) << page;
    }
    QString second = PageText(pdf, 2);
    // The trailing space keeps Row10 to Row19 from matching, since the layout output puts spaces
    // after a label.
    EXPECT_FALSE(second.contains("Row1 ")) << second.toStdString();
    // Either label is accepted, so the test does not depend on exactly where the first page break
    // falls.
    EXPECT_TRUE(second.contains("Row30") || second.contains("Row25")) << second.toStdString();
    // Every data row is printed exactly once over the pages.
    int printed = 0;
    for (int page = 1; page <= 3; ++page) {
        QString text = PageText(pdf, page);
        // Counts a hit per page on which a label appears. A row printed twice pushes the total
        // above 60, and a missing row pulls it below.
        for (int r = 1; r < 61; ++r)
            if (text.contains(QRegularExpression(QString("\\bRow%1\\b").arg(r))))
                ++printed;
    }
    EXPECT_EQ(printed, 60);
}

TEST_F(PrintTest, ShortTablesFitOnePageAndTallRowsStartTheirOwn) {
    MakeTable(6);
    Print();
    EXPECT_EQ(grid.GetPageCount(), 1);

    // A row taller than a page still opens a page of its own.
    MakeTable(4);
    grid.SetRowHeight(2, 2000);
    Print();
    // Four rows are the header plus Row1 to Row3. A count of 3 means the tall Row2 separates Row1
    // and Row3 onto pages of their own as well.
    EXPECT_EQ(grid.GetPageCount(), 3);
}

TEST_F(PrintTest, PageTextIsTheTranslatedTemplate) {
    // FormatPageText is called on the class without any grid, so the page text does not depend on
    // the grid's state.
    EXPECT_EQ(CGridCtrl::FormatPageText(2, 3), u"Page 2 of 3");
}

// Subclasses the grid only to give the test a public method that calls
// SetWysiwygPrintingSwitch(true).
class WysiwygGrid : public CGridCtrl {
public:
    using CGridCtrl::CGridCtrl;
    void Wysiwyg() { SetWysiwygPrintingSwitch(true); }
};

TEST_F(PrintTest, WhatYouSeePrintingSplitsWideTablesAcross) {
    WysiwygGrid wide(nullptr, test::MakeMeasurer());
    wide.SetRowCount(5);
    wide.SetColumnCount(40);
    wide.SetFixedRowCount(1);
    wide.SetFixedColumnCount(1);
    // 40 columns of width 40 make a 1600-wide table. The test expects this to need more than one
    // page across.
    for (int c = 0; c < 40; ++c)
        wide.SetColumnWidth(c, 40);
    wide.Wysiwyg();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("wide.pdf"));
    ASSERT_TRUE(wide.PrintTo(printer));
    EXPECT_GT(wide.GetPagesAcross(), 1);
    // All 5 rows fit on one page down, so the total page count must equal the number of pages
    // across.
    EXPECT_EQ(wide.GetPageCount(), wide.GetPagesAcross());
    EXPECT_EQ(PdfPages(dir.filePath("wide.pdf")), wide.GetPageCount());
}

}  // namespace
}  // namespace km
