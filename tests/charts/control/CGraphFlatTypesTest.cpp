// The flat graph types: pixels at computed positions, hover text and the
// highlighted item.
#include <gtest/gtest.h>

#include <limits>

#include "ChartImages.h"
#include "ChartProbe.h"
#include "charts/control/BoxStatistics.h"
#include "charts/control/ChartHitTests.h"

namespace km::test {
namespace {

const QColor kBlack(0, 0, 0);
const QColor kDone(255, 102, 0), kTodo(0, 128, 255), kAdded(0, 160, 0);
const QColor kHighlight(0, 255, 0);
constexpr float kNoValue = std::numeric_limits<float>::max();

struct Point {
    int index;
    float value;
    bool projected = false;
};

// A chart of the type whose columns hold the given points, labelled
// Mar 01, Mar 02 ..., coloured and named Done, To do, Added.
void Fill(ChartProbe& chart, const std::vector<std::vector<Point>>& columns, float maximum = 100) {
    chart.resize(600, 400);
    chart.SetRange(0, maximum, 10);
    chart.AddColor(0, kDone);
    chart.AddColor(1, kTodo);
    chart.AddColor(2, kAdded);
    chart.SetLegend(0, u"Done", 0);
    chart.SetLegend(1, u"To do", 0);
    chart.SetLegend(2, u"Added", 0);
    chart.SetHighlightColor(kHighlight);
    for (size_t c = 0; c < columns.size(); ++c) {
        auto series = std::make_unique<CGraphSeries>();
        series->SetLabel(u"Mar 0" + std::u16string(1, char16_t(u'1' + c)));
        for (const Point& p : columns[c])
            series->SetData(p.index, p.value, p.projected);
        chart.AddSeries(std::move(series));
    }
}

// Tracks the mouse at (x, y) (a chart without parent takes them as its
// own coordinates) and returns the chart as that rendering drew it.
QImage HoverAt(ChartProbe& chart, int x, int y) {
    chart.TrackMouse(x, y);
    return chart.RenderImage();
}

TEST(ChartHitTests, EdgesFollowThePixelsThatTheFillCovers) {
    const ChartRect rect{10, 20, 30, 40};
    EXPECT_TRUE(RectContains(rect, 10, 20));
    EXPECT_TRUE(RectContains(rect, 29, 39));
    EXPECT_FALSE(RectContains(rect, 30, 25));
    EXPECT_FALSE(RectContains(rect, 15, 40));
    EXPECT_FALSE(RectContains(ChartRect{10, 20, 30, 20}, 15, 20));  // no height, no pixel

    // A dot of radius 4 around (50, 50) spans the pixels 46 .. 53.
    const ChartRect dot{46, 46, 54, 54};
    EXPECT_TRUE(EllipseContains(dot, 46, 50));
    EXPECT_TRUE(EllipseContains(dot, 53, 49));
    EXPECT_FALSE(EllipseContains(dot, 54, 50));
    EXPECT_FALSE(EllipseContains(dot, 46, 46));  // the box's corner is outside the ellipse

    const std::vector<QPoint> prism{{0, 10}, {10, 0}, {30, 0}, {30, 20}, {20, 30}, {0, 30}};
    EXPECT_TRUE(PolygonContains(prism, 0, 10));
    EXPECT_TRUE(PolygonContains(prism, 25, 5));
    EXPECT_FALSE(PolygonContains(prism, 3, 3));    // above the slanted top-left edge
    EXPECT_FALSE(PolygonContains(prism, 30, 10));  // right edge
    EXPECT_FALSE(PolygonContains(prism, 10, 30));  // bottom edge
}

TEST(StackedBarType, SegmentsStackWithoutGapsAndMissingIndicesCountAsZero) {
    ChartProbe chart(GraphTypeStackedBar);
    // Column 2 skips index 0 (-1), column 3 lacks it.
    Fill(chart, {{{0, 20}, {1, 30}, {2, 10}}, {{0, -1}, {1, 40}}, {{1, 10}, {2, 20}}});
    const QImage image = chart.RenderImage();
    const int B = chart.plotBottom_;
    const int h20 = chart.ValueToHeight(20), h30 = chart.ValueToHeight(30), h10 = chart.ValueToHeight(10);
    const int x1 = chart.ColumnX(1), x2 = chart.ColumnX(2), x3 = chart.ColumnX(3);
    EXPECT_TRUE(Near(At(image, x1, B - h20 / 2), kDone, 3));
    EXPECT_TRUE(Near(At(image, x1, B - h20 - h30 / 2), kTodo, 3));
    EXPECT_TRUE(Near(At(image, x1, B - h20 - h30 - h10 / 2), kAdded, 3));
    EXPECT_EQ(At(image, x1, B - h20 - h30 - h10), kBlack);  // the top frame
    EXPECT_FALSE(Near(At(image, x1, B - h20 - h30 - h10 - 2), kAdded, 40));
    EXPECT_TRUE(Near(At(image, x2, B - 3), kTodo, 3));  // sits on the axis
    EXPECT_TRUE(Near(At(image, x3, B - 3), kTodo, 3));
    EXPECT_TRUE(Near(At(image, x3, B - h10 - 3), kAdded, 3));
    // Whole columns: the bars of neighbouring columns touch.
    const int w = chart.plotWidth_ / 3;
    EXPECT_EQ(At(image, x1 + w - w / 2 - 1, B - 5), kBlack);
    EXPECT_EQ(At(image, x1 + w - w / 2, B - 5), kBlack);
    EXPECT_EQ(chart.GetHoverText(), u"");
}

TEST(StackedBarType, HoveredSegmentIsHighlightedAndNamedByItsColumnAndLegend) {
    ChartProbe chart(GraphTypeStackedBar);
    Fill(chart, {{{0, 20}, {1, 30}}, {{0, 25}, {1, 0}, {2, 12.5f}}});
    chart.RenderImage();
    const int B = chart.plotBottom_;
    const int x2 = chart.ColumnX(2), w = chart.plotWidth_ / 2;
    const int top2 = B - chart.ValueToHeight(25);  // first row of Done, where To do has no height
    struct Case {
        int x, y;
        std::u16string text;
    };
    for (const Case& c : {Case{x2, top2 + 5, u"Mar 02 - Done: 25"}, Case{x2, top2, u"Mar 02 - Done: 25"},
                          Case{x2, top2 - 1, u"Mar 02 - Added: 12.5"},
                          Case{x2 - w / 2, B - 1, u"Mar 02 - Done: 25"},      // left edge inside
                          Case{x2 - w / 2 - 1, B - 1, u"Mar 01 - Done: 20"},  // right edge of column 1
                          Case{x2 - w / 2, B, u""},                           // bottom edge outside
                          Case{x2, 5, u""}}) {
        HoverAt(chart, c.x, c.y);
        EXPECT_EQ(chart.GetHoverText(), c.text) << c.x << "," << c.y;
    }
    // Only the hovered segment changes colour.
    const QImage image = HoverAt(chart, x2, top2 + 5);
    EXPECT_TRUE(Near(At(image, x2, top2 + 5), kHighlight, 3));
    EXPECT_TRUE(Near(At(image, x2, top2 - 3), kAdded, 3));
    EXPECT_TRUE(Near(At(image, chart.ColumnX(1), B - 5), kDone, 3));
}

TEST(StackedBarType, PageMouseMovesReachTheSegmentUnderTheMouse) {
    QWidget page;
    page.resize(700, 500);
    ChartProbe chart(GraphTypeStackedBar, &page);
    Fill(chart, {{{0, 20}, {1, 30}}, {{0, 25}, {1, 40}}});
    chart.setGeometry(30, 40, 600, 400);
    chart.RenderImage();
    const int x = chart.ColumnX(2), y = chart.plotBottom_ - chart.ValueToHeight(25) - 10;
    chart.TrackMouse(x + 30, y + 40);  // in the page's coordinates
    EXPECT_EQ(chart.GetHoverText(), u"Mar 02 - To do: 40");
    chart.TrackMouse(35, 45);  // the chart's top-left corner: nothing there
    EXPECT_EQ(chart.GetHoverText(), u"");
}

TEST(LineType, NoValueLeavesAGapThatTheLineBridgesAndProjectedSegmentsAreDotted) {
    ChartProbe chart(GraphTypeLine);
    Fill(chart, {{{0, 10}, {1, kNoValue}},
                 {{0, kNoValue}, {1, 60}},
                 {{0, 30}, {1, 60}},
                 {{0, 50, true}, {1, 60, true}}});
    const QImage image = chart.RenderImage();
    const int x1 = chart.ColumnX(1), x2 = chart.ColumnX(2), x3 = chart.ColumnX(3), x4 = chart.ColumnX(4);
    const int y10 = chart.ValueToY(10), y30 = chart.ValueToY(30), y50 = chart.ValueToY(50);
    const int y60 = chart.ValueToY(60);
    EXPECT_EQ(At(image, x1, y10), kDone);  // dot centres
    EXPECT_EQ(At(image, x3, y30), kDone);
    EXPECT_EQ(At(image, x4, y50), kDone);
    EXPECT_EQ(At(image, x2, y60), kTodo);
    // Done has no point in column 2: the line runs from column 1 to 3 through it.
    bool bridged = false;
    for (int dy = -2; dy <= 2; ++dy)
        bridged |= At(image, x2, (y10 + y30) / 2 + dy) == kDone;
    EXPECT_TRUE(bridged);
    // To do starts in column 2: nothing of it further left.
    for (int x = x1 - 5; x < x2 - 5; ++x)
        for (int y = y60 - 3; y <= y60 + 3; ++y)
            ASSERT_NE(At(image, x, y), kTodo) << x << "," << y;
    // Solid from column 2 to 3, dotted and one pixel thin into the projected column 4.
    auto countRun = [&](int from, int to) {
        int count = 0;
        for (int x = from; x < to; ++x)
            count += At(image, x, y60) == kTodo;
        return count;
    };
    EXPECT_EQ(countRun(x2 + 6, x3 - 6), x3 - x2 - 12);
    const int dotted = countRun(x3 + 6, x4 - 6);
    EXPECT_GT(dotted, (x4 - x3 - 12) / 4);
    EXPECT_LT(dotted, x4 - x3 - 12);
    EXPECT_NE(At(image, (x3 + x4) / 2, y60 - 1), kTodo);
    EXPECT_NE(At(image, (x3 + x4) / 2, y60 + 1), kTodo);
}

TEST(LineType, HoveredDotIsHighlightedStaysOverItsLinesAndNamesItsPoint) {
    ChartProbe chart(GraphTypeLine);
    Fill(chart, {{{0, 10}}, {{0, 30}}, {{0, 50, true}}});
    chart.RenderImage();
    const int x2 = chart.ColumnX(2), y2 = chart.ValueToY(30);
    const int x3 = chart.ColumnX(3), y3 = chart.ValueToY(50);
    struct Case {
        int x, y;
        std::u16string text;
    };
    // Radius 4, and 3 for the projected point.
    for (const Case& c : {Case{x2, y2, u"Mar 02 - Done: 30"}, Case{x2 + 3, y2, u"Mar 02 - Done: 30"},
                          Case{x2 + 4, y2, u""}, Case{x2 - 4, y2, u"Mar 02 - Done: 30"},
                          Case{x3 + 2, y3, u"Mar 03 - Done: 50"}, Case{x3 + 3, y3, u""}}) {
        HoverAt(chart, c.x, c.y);
        EXPECT_EQ(chart.GetHoverText(), c.text) << c.x - x2 << "," << c.y;
    }
    // The dot was drawn over by the line into column 3, then again in the highlight.
    const QImage image = HoverAt(chart, x2, y2);
    EXPECT_EQ(At(image, x2, y2), kHighlight);
    EXPECT_EQ(At(image, x2 + 2, y2 - 1), kHighlight);
    EXPECT_EQ(At(image, chart.ColumnX(1), chart.ValueToY(10)), kDone);
}

TEST(BarType, GroupedBarsKeepTheSlotOfASkippedValue) {
    ChartProbe chart(GraphTypeBar);
    Fill(chart, {{{0, 40}, {1, -1}, {2, 0.01f}}}, 50);
    const QImage image = chart.RenderImage();
    const int w = chart.plotWidth_, b = int(w * 0.6 / 3), left = chart.ColumnX(1) - (3 * b) / 2;
    const int B = chart.plotBottom_;
    const int h = int((chart.plotHeight_ - 10) / 50.0 * 40);
    EXPECT_EQ(At(image, left + b / 2, B - h / 2), kDone);
    EXPECT_EQ(At(image, left + b / 2, B - h), kBlack);  // outline with the current pen
    EXPECT_NE(At(image, left + b / 2, B - h - 2), kDone);
    EXPECT_NE(At(image, left + b + b / 2, B - 5), kTodo);  // the skipped slot stays empty
    // A small positive value still shows one unit's height.
    const int unit = int((chart.plotHeight_ - 10) / 50.0);
    ASSERT_GE(unit, 3);
    EXPECT_EQ(At(image, left + 2 * b + b / 2, B - unit / 2 - 1), kAdded);
}

TEST(PlainLineType, JoinsDrawnPointsWithSolidLinesAndSkipsNegativeOnes) {
    ChartProbe chart(GraphTypePlainLine);
    Fill(chart, {{{0, 20}}, {{0, -1}}, {{0, 20}}, {{0, 300}}});
    const QImage image = chart.RenderImage();
    const int y20 = chart.ValueToY(20);
    for (int x = chart.ColumnX(1) + 2; x < chart.ColumnX(3) - 2; ++x)
        ASSERT_TRUE(At(image, x, y20) == kDone || At(image, x, y20 - 1) == kDone) << x;
    // A value far above the range ends 5 pixels above the plot's top.
    const int top = chart.plotBottom_ - chart.plotHeight_ - 5;
    bool reached = false;
    for (int dy = -1; dy <= 1; ++dy)
        reached |= At(image, chart.ColumnX(4), top + dy) == kDone;
    EXPECT_TRUE(reached);
}

TEST(ScatterType, PointsUseTheRecordedAxisPositionsAndAMaximumOfZeroDrawsNone) {
    ChartProbe chart(GraphTypeScatter);
    Fill(chart, {{{20, 45}}, {{50, 85}, {10, 15}}});
    const QImage image = chart.RenderImage();
    const int L = chart.plotLeft_, B = chart.plotBottom_;
    for (auto [index, value] : {std::pair{20, 45}, std::pair{50, 85}}) {
        const int x = L + int(index * double(chart.lastXLabel_ - L) / 100);
        const int y = B - int(value * double(B - chart.lastYTick_) / 100);
        EXPECT_EQ(At(image, x, y), kBlack) << index;
        EXPECT_EQ(At(image, x - 2, y + 1), kBlack) << index;
    }
    // The second data set of a series is not drawn.
    const int x = L + int(10 * double(chart.lastXLabel_ - L) / 100);
    EXPECT_NE(At(image, x + 1, B - int(15 * double(B - chart.lastYTick_) / 100)), kBlack);

    ChartProbe empty(GraphTypeScatter);
    Fill(empty, {{{20, 40}}});
    empty.SetRange(-10, 0, 1);
    EXPECT_FALSE(empty.RenderImage().isNull());
}

TEST(BoxStatistics, MediansOfHalvesRoundDown) {
    struct Case {
        std::vector<int> values;
        BoxStatistics expected;
    };
    for (const Case& c : {Case{{4, 2, 3, 1}, {1, 1, 2, 3, 4}}, Case{{3, 1, 2}, {1, 1, 2, 3, 3}},
                          Case{{8, 1, 2, 3, 4, 5, 6, 7}, {1, 2, 4, 6, 8}}, Case{{5}, {5, 5, 5, 5, 5}},
                          Case{{1, 4}, {1, 1, 2, 4, 4}}}) {
        const BoxStatistics s = ComputeBoxStatistics(c.values);
        EXPECT_EQ(s.minimum, c.expected.minimum);
        EXPECT_EQ(s.lowerQuartile, c.expected.lowerQuartile);
        EXPECT_EQ(s.median, c.expected.median);
        EXPECT_EQ(s.upperQuartile, c.expected.upperQuartile);
        EXPECT_EQ(s.maximum, c.expected.maximum);
    }
}

TEST(BoxWhiskerType, BoxSpansTheQuartilesWithARedMedianAndSetsTheDataSetCount) {
    ChartProbe chart(GraphTypeBoxWhisker);
    Fill(chart, {{{0, 1}, {1, 2}, {2, 3}, {3, 4.9f}}}, 10);
    chart.SetRange(0, 10, 1);
    const QImage image = chart.RenderImage();
    EXPECT_EQ(chart.dataSetCount_, 4);
    const int u = (chart.plotHeight_ - 10) / 10, B = chart.plotBottom_;
    const int c = chart.ColumnX(1), bw = int(chart.plotWidth_ * 0.8);
    EXPECT_EQ(At(image, c - bw / 4, B - 2 * u), QColor(255, 0, 0));  // median 2
    EXPECT_EQ(At(image, c - bw / 4, B - 3 * u), kBlack);             // box top at the upper quartile 3
    EXPECT_EQ(At(image, c - bw / 4, B - 4 * u), kBlack);             // maximum bar at 4 (4.9 truncated)
    EXPECT_NE(At(image, c - bw / 4, B - 4 * u - 1), kBlack);
    EXPECT_EQ(At(image, c - 2, B - 3 * u - 5), kBlack);  // whisker

    ChartProbe noTicks(GraphTypeBoxWhisker);
    Fill(noTicks, {{{0, 1}, {1, 2}}});
    noTicks.SetRange(5, 5, 1);
    EXPECT_FALSE(noTicks.RenderImage().isNull());
}

}  // namespace
}  // namespace km::test
