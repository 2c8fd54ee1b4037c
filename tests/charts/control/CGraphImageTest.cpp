// The chart as PNG bytes, on the clipboard and a window on paper.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "ChartImages.h"
#include "ChartProbe.h"
#include "charts/control/PrintWindowImage.h"
#include "platform/ScriptedPrompt.h"

namespace km::test {
namespace {

// The colour expected just inside the chart's black outermost pixel, at (1,1); Near lets each
// channel differ by up to 2.
const QColor kTopOfGround(176, 196, 222);

TEST(CGraphImage, PngHasTheWidgetsSizeInPixelsAndInCentimetresOfTheScreen) {
    CGraph chart(GraphTypeStackedBar);
    chart.resize(800, 500);
    chart.SetTitle(u"Scope");
    double widthCm = 0, heightCm = 0;
    std::vector<unsigned char> png;
    chart.RenderToPng(widthCm, heightCm, png);
    ASSERT_FALSE(png.empty());
    const QImage decoded = QImage::fromData(png.data(), int(png.size()), "PNG");
    ASSERT_EQ(decoded.size(), QSize(800, 500));
    // Pixel (1,1) must be the ground colour while (0,0) must be exactly black, so the border is
    // one pixel wide.
    EXPECT_TRUE(Near(At(decoded, 1, 1), kTopOfGround));
    EXPECT_EQ(At(decoded, 0, 0), QColor(0, 0, 0));
    // The centimetre sizes follow from 96 logical dpi: 800 / 96 × 2.54 = 21.1666667 and 500 / 96 ×
    // 2.54 = 13.2291667, so the dpi is checked before them.
    EXPECT_EQ(chart.logicalDpiX(), 96);
    EXPECT_NEAR(widthCm, 21.1666667, 1e-6);
    EXPECT_NEAR(heightCm, 13.2291667, 1e-6);
}

TEST(CGraphImage, EmptyChartGivesNoBytesButStillItsSize) {
    CGraph chart(GraphTypeStackedBar);
    chart.resize(0, 0);
    // The outputs start as -1 and the vector as {1, 2, 3}, so the checks prove RenderToPng clears
    // the bytes and writes zero sizes rather than leaving what it was given.
    double widthCm = -1, heightCm = -1;
    std::vector<unsigned char> png{1, 2, 3};
    chart.RenderToPng(widthCm, heightCm, png);
    EXPECT_TRUE(png.empty());
    EXPECT_EQ(widthCm, 0.0);
    EXPECT_EQ(heightCm, 0.0);
}

TEST(CGraphImage, ClipboardGetsTheChartImage) {
    CGraph chart(GraphTypeStackedBar);
    chart.resize(320, 200);
    chart.CopyToClipboard();
    const QImage image = QGuiApplication::clipboard()->image();
    ASSERT_EQ(image.size(), QSize(320, 200));
    EXPECT_TRUE(Near(At(image, 1, 1), kTopOfGround));
    // RenderImage is converted to the clipboard image's format first, so only the pixels are
    // compared and not the format the clipboard returns.
    EXPECT_EQ(image, chart.RenderImage().convertToFormat(image.format()));
}

TEST(PrintWindowImage, PlacementUsesMarginsAndTheLargestWholeEnlargementThatFits) {
    struct Case {
        QSize image, page;
        int margin;
        QRect placed;
    };
    // The margin is a percentage of each page side, and the image is enlarged by the largest whole
    // k with k·w strictly below the room left, and likewise k·h.
    for (const Case& c : {
             // With a margin of 10 the offset is (480, 660) and the room is 3840 × 5280, so k =
             // min(3, 8) = 3. With 5, the room is 4320 × 5940 and k = 4. A page 3750 wide leaves
             // 3000, so k = 2. An image wider than the room keeps factor 1.
             Case{{1000, 600}, {4800, 6600}, 10, {480, 660, 3000, 1800}},
             Case{{1000, 600}, {4800, 6600}, 5, {240, 330, 4000, 2400}},
             Case{{1000, 600},
                  {3750, 6600},
                  10,
                  {375, 660, 2000, 1200}},  // k * w == room takes the next smaller
             Case{{6000, 600},
                  {4800, 6600},
                  10,
                  {480, 660, 6000, 600}},  // too wide: factor 1, cut by the page
             Case{{0, 0}, {4800, 6600}, 10, {480, 660, 0, 0}},
         }) {
        EXPECT_EQ(PrintPlacement(c.image, c.page, c.margin), c.placed)
            << c.image.width() << " on " << c.page.width();
    }
}

TEST(PrintWindowImage, OnlyTheVisiblePartOfAWindowIsTaken) {
    const QRect work(0, 0, 800, 600);
    // The result is in window coordinates. A window wholly inside the work area gives its full
    // size at (0, 0).
    EXPECT_EQ(VisibleWindowPart(QRect(100, 50, 400, 300), work), QRect(0, 0, 400, 300));
    // A window at (-100, -20) has its first 100 columns and 20 rows off the area, leaving 300 ×
    // 280 starting at (100, 20).
    EXPECT_EQ(VisibleWindowPart(QRect(-100, -20, 400, 300), work), QRect(100, 20, 300, 280));
    // At (600, 500) only 800 - 600 = 200 columns and 600 - 500 = 100 rows lie inside, counted from
    // the window's own top-left.
    EXPECT_EQ(VisibleWindowPart(QRect(600, 500, 400, 300), work), QRect(0, 0, 200, 100));
    EXPECT_TRUE(VisibleWindowPart(QRect(900, 50, 400, 300), work).isEmpty());
}

QString RunTool(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    // After 20 seconds without finishing, an empty string is returned, so the callers' checks fail
    // instead of hanging.
    if (!process.waitForFinished(20000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(PrintWindowImage, PrintsOnePageWithTheWindowImageEnlarged) {
    // The PDF is inspected with the poppler tools, so the test is skipped where they are absent.
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty() ||
        QStandardPaths::findExecutable("pdfimages").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath("window.pdf");
    CGraph chart(GraphTypeStackedBar);
    chart.resize(400, 300);
    chart.move(50, 50);
    chart.show();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ScriptedPrompt prompt;
    // A shown window should print without any prompt, which the empty shown list confirms.
    PrintWindowImage(&chart, 10, printer);
    EXPECT_TRUE(prompt.shown.empty());

    const QString info = RunTool("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+Kestrelmonde window screenshot")))
        << info.toStdString();

    const QStringList lines = RunTool("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();  // two header lines and one image
    // After the two header lines, fields 3 and 4 of the image line are the embedded image's pixel
    // size and field 12 is its horizontal ppi.
    const QStringList fields = lines[2].simplified().split(' ');
    EXPECT_EQ(fields[3], "400");
    EXPECT_EQ(fields[4], "300");
    // k is recomputed from the placement of the 400-pixel-wide image. The image keeps its 400 ×
    // 300 pixels and is only scaled on paper, so its ppi is the printer resolution divided by k.
    const int k = PrintPlacement(QSize(400, 300), QSize(printer.width(), printer.height()), 10).width() / 400;
    EXPECT_GT(k, 1);
    EXPECT_NEAR(fields[12].toDouble(), double(printer.resolution()) / k, 1.0);  // x-ppi
}

// A window whose left half is red and right half blue.
class HalvesWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width() / 2, height()), Qt::red);
        // The right half takes width() - width() / 2 so that odd widths leave no column unpainted;
        // 401 splits as 200 and 201.
        painter.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), Qt::blue);
    }
};

TEST(PrintWindowImage, WindowPartlyOffTheScreenPrintsItsVisiblePart) {
    if (QStandardPaths::findExecutable("pdfimages").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath("partial.pdf");
    HalvesWidget window;
    window.resize(400, 200);
    // Moved to x = -300 and 400 wide, only the window's right part lies on a screen whose work
    // area starts at 0, and that part is all blue.
    window.move(-300, 50);
    window.show();
    const QRect work = window.screen()->availableGeometry();
    ASSERT_EQ(work.left(), 0);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    PrintWindowImage(&window, 10, printer);
    // pdfimages -png names the first extracted image img-000.png.
    RunTool("pdfimages", {"-png", pdf, dir.filePath("img")});
    const QImage printed(dir.filePath("img-000.png"));
    // The expected width is where the window's right edge actually lands globally, minus the work
    // area's left edge; with the requested move that is -300 + 400 = 100.
    const int visible = window.mapToGlobal(QPoint(400, 0)).x() - work.left();
    ASSERT_EQ(printed.size(), QSize(visible, 200));
    EXPECT_TRUE(Near(printed.pixelColor(0, 100), QColor(0, 0, 255)));  // the right half is what shows
}

TEST(PrintWindowImage, WindowShowingNothingIsReportedAndNothingPrinted) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("empty.pdf");
    QWidget empty;
    empty.resize(0, 0);
    QWidget offScreen;
    offScreen.resize(200, 100);
    offScreen.move(5000, 5000);
    // A zero-sized window and one placed wholly off-screen have nothing visible, and each must
    // give exactly one prompt.
    for (QWidget* window : {&empty, &offScreen}) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        ScriptedPrompt prompt;
        PrintWindowImage(window, 10, printer);
        ASSERT_EQ(prompt.shown.size(), 1u);
        EXPECT_EQ(prompt.Text(0), "Cannot get device context for window to be printed");
        // No file may exist, so the printer must not start a document before the visible part is
        // known to be empty.
        EXPECT_FALSE(QFile::exists(pdf));
    }
    ScriptedPrompt prompt;
    QPrinter printer(QPrinter::HighResolution);
    // A null window returns without any prompt.
    PrintWindowImage(nullptr, 10, printer);
    EXPECT_TRUE(prompt.shown.empty());
}

TEST(PrintWindowImage, MissingDefaultPrinterIsReported) {
    // The two-argument overload prints on the default printer, so the missing-printer message can
    // only be checked on a machine without one.
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a default printer";
    QWidget window;
    window.resize(100, 100);
    ScriptedPrompt prompt;
    // The margin is 5, and the window is never shown.
    PrintWindowImage(&window, 5);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.Text(0), "Cannot find default printer");
}

}  // namespace
}  // namespace km::test
