// The drawing frame: layout, title, legend, axes and the hover plumbing.
#include <gtest/gtest.h>

#include "ChartImages.h"
#include "ChartProbe.h"
#include "platform/ScriptedPrompt.h"

namespace km::test {
namespace {

const QColor kBlack(0, 0, 0);

// A loose darkness test, so that antialiased text and frame pixels count even when they are not
// pure black.
bool IsDark(const QColor& c) {
    return c.red() < 80 && c.green() < 80 && c.blue() < 80;
}

TEST(CGraphFrame, PlotIsLaidOutFromTheAreaAndTheLegendKeepsItsTop) {
    ChartProbe chart(GraphTypeStackedBar);
    chart.resize(800, 500);
    chart.RenderImage();
    // Traced from 800 x 500: the area is 795 x 480. The plot's left edge is 74, which is 6 pixels
    // for each of the 4 characters of " 100" plus 50. The bottom is 430, the height 390 ending at
    // a top of 40, and the width 795 - 74 - 5 = 716.
    EXPECT_EQ(chart.areaWidth_, 795);
    EXPECT_EQ(chart.areaHeight_, 480);
    EXPECT_EQ(chart.plotLeft_, 4 * 6 + 50);  // " 100" at half the label font size
    EXPECT_EQ(chart.plotBottom_, 430);
    EXPECT_EQ(chart.plotHeight_, 390);
    EXPECT_EQ(chart.plotWidth_, 795 - 74 - 5);

    // With a legend the plot's bottom moves up to make room for the box, but its top stays at 40
    // whether there is one data set or four.
    for (int sets : {1, 4}) {
        ChartProbe withLegend(GraphTypeStackedBar);
        withLegend.resize(800, 500);
        auto series = std::make_unique<CGraphSeries>();
        for (int i = 0; i < sets; ++i)
            series->SetData(i, 1);
        withLegend.AddSeries(std::move(series));
        withLegend.SetLegend(0, u"Done", 0);
        withLegend.RenderImage();
        EXPECT_EQ(withLegend.plotBottom_ - withLegend.plotHeight_, 40) << sets;
        EXPECT_NE(withLegend.plotBottom_, 430);
    }
}

TEST(CGraphFrame, LegendBoxSitsBottomRightSizedByLongestTextAndDataSets) {
    ChartProbe chart(GraphTypeStackedBar);
    chart.resize(800, 500);
    auto series = std::make_unique<CGraphSeries>();
    for (int i = 0; i < 3; ++i)
        series->SetData(i, 1);
    chart.AddSeries(std::move(series));
    chart.AddColor(0, QColor(255, 102, 0));
    chart.SetLegend(0, u"Overall scope", 0);  // 13 characters
    chart.SetLegend(1, u"Done", 1);
    const QImage image = chart.RenderImage();
    // The box is 7 pixels per character of the longest text plus 25 wide, so 116 for 13
    // characters, giving a left edge of 684. It is 18 pixels per data set plus 3 high, so 57 for 3
    // sets, giving a top of 443.
    const int boxLeft = 800 - (7 * 13 + 25), boxTop = 500 - (3 * 18 + 3);
    EXPECT_EQ(At(image, boxLeft, boxTop + 30), kBlack);
    EXPECT_FALSE(IsDark(At(image, boxLeft - 1, boxTop + 30)));
    EXPECT_EQ(At(image, boxLeft + 40, boxTop), kBlack);
    EXPECT_FALSE(IsDark(At(image, boxLeft + 40, boxTop - 1)));
    // Samples run from 6 * L + 10 to 7 * L + 20 right of the box's left edge.
    const int sampleX = boxLeft + (6 * 13 + 10 + 7 * 13 + 20) / 2;
    EXPECT_EQ(At(image, sampleX, boxTop + 5 + 6), QColor(255, 102, 0));
    EXPECT_EQ(At(image, sampleX, boxTop + 5 + 18 * 2 + 6), kBlack);  // no colour entry: black
    // Legend index 1 was set with a last argument of 1, and its sample row is searched for a red
    // pixel somewhere to the right of the box's left edge.
    bool dashedRed = false;
    for (int x = boxLeft + 88; x < 795; ++x)
        dashedRed |= At(image, x, boxTop + 5 + 18 + 6) == QColor(255, 0, 0);
    EXPECT_TRUE(dashedRed);

    // The legend stays after the data is removed, rows and width kept.
    chart.RemoveAllData();
    const QImage after = chart.RenderImage();
    EXPECT_EQ(At(after, boxLeft, boxTop + 30), kBlack);
    // After RemoveAllData the first sample is black, so the colour set by AddColor no longer
    // applies while the box and its rows remain.
    EXPECT_EQ(At(after, sampleX, boxTop + 5 + 6), kBlack);
}

TEST(CGraphFrame, LongTitleShrinksToFitTheWidth) {
    ChartProbe chart(GraphTypeStackedBar);
    chart.resize(300, 300);
    chart.SetTitle(u"A title of forty characters, all of it!!");
    ASSERT_EQ(std::u16string(u"A title of forty characters, all of it!!").size(), 40u);
    const QImage image = chart.RenderImage();
    int top = 1000, bottom = -1, left = 1000, right = -1;
    // The title's dark pixels must stay between rows 10 and 24 and be narrower than the 300 pixel
    // window, so the 40 characters were drawn in a smaller font.
    for (int y = 1; y < 36; ++y)
        for (int x = 1; x < 299; ++x)
            if (IsDark(At(image, x, y))) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(bottom, 0);
    EXPECT_GE(top, 10);
    EXPECT_LE(bottom, 10 + 14);
    EXPECT_GT(right - left, 150);
    EXPECT_LT(right - left, 295);
}

TEST(CGraphFrame, ZeroLineOnlyForSymmetricRanges) {
    for (float minimum : {-50.0f, -40.0f}) {
        ChartProbe chart(GraphTypeStackedBar);
        chart.resize(600, 400);
        chart.SetRange(minimum, 50, 40);  // no tick falls on 0
        const QImage image = chart.RenderImage();
        const int y0 = chart.ValueToY(0);
        const int x = chart.plotLeft_ + chart.plotWidth_ / 3;
        // A dark zero line is expected only when the minimum is the negative of the maximum (-50
        // .. 50), not for -40 .. 50.
        EXPECT_EQ(At(image, x, y0) == kBlack, minimum == -50.0f) << minimum;
    }
}

TEST(CGraphFrame, TicksSpreadOverTheRangeEndAtItsTop) {
    ChartProbe chart(GraphTypeStackedBar);
    chart.resize(600, 400);
    chart.SetRange(0, 100, 30);
    chart.RenderImage();
    // 0 .. 100 in steps of 30 gives 4 ticks, and the last one lands exactly on the plot's top
    // rather than at 90 percent of its height.
    EXPECT_EQ(chart.lastYTick_, chart.plotBottom_ - chart.plotHeight_);
}

TEST(CGraphFrame, ValueMappingOfAnEmptyRangeStaysOnTheAxis) {
    ChartProbe chart(GraphTypeLine);
    chart.resize(400, 300);
    chart.SetRange(5, 5, 0);
    chart.SetExtrapolation({1, 2}, {3}, 10, nullptr);
    chart.AddSeries(std::make_unique<CGraphSeries>());
    chart.RenderImage();
    // Over the empty range 5 .. 5 even a value of 1000 maps onto the axis with no height, so the
    // mapping does not divide by a zero span.
    EXPECT_EQ(chart.ValueToY(1000), chart.plotBottom_);
    EXPECT_EQ(chart.ValueToHeight(1000), 0);
}

TEST(CGraphFrame, UnknownGraphTypeIsReportedOnceWhenMadeAndDrawsNoAxes) {
    ScriptedPrompt prompt;
    ChartProbe chart(99);
    chart.resize(400, 300);
    // The unknown type 99 is reported through the captured prompt while the chart is constructed,
    // not when it is rendered; the two renders that follow add nothing.
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.Text(0), "No graph type to display");
    const QImage image = chart.RenderImage();
    chart.RenderImage();
    EXPECT_EQ(prompt.shown.size(), 1u);
    // No axis pixel is drawn for the unknown type. A known type drawn afterwards has its axis and
    // raises no further prompt.
    EXPECT_NE(At(image, chart.plotLeft_, chart.plotBottom_ - 10), kBlack);

    ChartProbe known(GraphTypeStackedBar);
    known.resize(400, 300);
    const QImage knownImage = known.RenderImage();
    EXPECT_EQ(At(knownImage, known.plotLeft_, known.plotBottom_ - 10), kBlack);
    EXPECT_EQ(prompt.shown.size(), 1u);
}

TEST(CGraphFrame, DegenerateChartsDrawWithoutDividingByZero) {
    struct Case {
        int type, width, height, series;
        float minimum, maximum, step;
    };
    // Each case only has to render an image of the requested size. The cases cover 200 columns in
    // 120 pixels, a range with no ticks, a step of 0, a floor with no series, and a 3 x 3 window.
    for (const Case& c : {Case{GraphTypeStackedBar, 120, 300, 200, 0, 100, 10},  // columns of no width
                          Case{GraphTypeScatter, 300, 200, 3, 5, 5, 0},          // no ticks
                          Case{GraphType3DBar, 300, 200, 3, 0, 100, 0},
                          Case{GraphType3DRowBar, 70, 90, 0, 0, 100, 10},  // a floor of no width
                          Case{GraphType3DRowBar, 300, 200, 4, 0, 0, 0},
                          Case{GraphTypeLine, 3, 3, 2, 0, 100, 10}}) {  // smaller than its margins
        ChartProbe chart(c.type);
        chart.resize(c.width, c.height);
        chart.SetRange(c.minimum, c.maximum, c.step);
        chart.SetTitle(u"Title");
        chart.SetXAxisTitle(u"X axis");
        chart.SetYAxisTitle(u"Y axis");
        chart.SetLegend(0, u"Legend", 0);
        for (int i = 0; i < c.series; ++i) {
            auto series = std::make_unique<CGraphSeries>();
            series->SetLabel(u"Label " + std::u16string(1, char16_t(u'A' + i % 26)));
            series->SetData(0, 50);
            chart.AddSeries(std::move(series));
        }
        chart.SetExtrapolation({10, 20}, {30, 40}, 10, nullptr);
        chart.GetExtrapolationData().SetSize(1, 2);
        EXPECT_EQ(chart.RenderImage().size(), QSize(c.width, c.height)) << c.type;
    }
}

TEST(CGraphFrame, TrackMouseTakesParentCoordinatesAndClearsTheHoverText) {
    QWidget page;
    page.resize(400, 300);
    ChartProbe chart(GraphTypeStackedBar, &page);
    chart.setGeometry(30, 40, 300, 200);
    // The chart sits at (30, 40) in the page, so the page point (50, 60) becomes (20, 20) in the
    // chart's own coordinates. With nothing rendered the hover text stays empty.
    chart.TrackMouse(50, 60);
    EXPECT_EQ(chart.mouseX_, 20);
    EXPECT_EQ(chart.mouseY_, 20);
    EXPECT_EQ(chart.GetHoverText(), u"");
}

TEST(CGraphFrame, ThreeDimensionalBoxShrinksThePlotByItsDepth) {
    ChartProbe chart(GraphType3DBar);
    chart.resize(800, 500);
    chart.RenderImage();
    // Laid out 390 high; the depth is a twentieth of it.
    EXPECT_EQ(chart.plotHeight_, 390 - 19);
    EXPECT_EQ(chart.plotWidth_, 716 - 19);
}

}  // namespace
}  // namespace km::test
