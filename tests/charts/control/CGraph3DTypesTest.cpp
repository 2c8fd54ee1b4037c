// The three-dimensional graph types: prism geometry, faces, hover and the
// prisms left out behind the hovered one.
#include <gtest/gtest.h>

#include <cmath>

#include "ChartImages.h"
#include "ChartProbe.h"

namespace km::test {
namespace {

const QColor kBlack(0, 0, 0);
const QColor kCoding(255, 102, 0), kTesting(0, 128, 255), kManagement(0, 160, 0);
const QColor kHighlight(0, 255, 0);

// Series Mar 01, Mar 02 ... whose data set i holds values[i]; a NaN leaves
// the index out.
void Fill(ChartProbe& chart, const std::vector<std::vector<float>>& rows) {
    chart.AddColor(0, kCoding);
    chart.AddColor(1, kTesting);
    chart.AddColor(2, kManagement);
    chart.SetLegend(0, u"Coding", 0);
    chart.SetLegend(1, u"Testing", 0);
    chart.SetLegend(2, u"Management", 0);
    chart.SetHighlightColor(kHighlight);
    for (size_t r = 0; r < rows.size(); ++r) {
        auto series = std::make_unique<CGraphSeries>();
        series->SetLabel(u"Mar 0" + std::u16string(1, char16_t(u'1' + r)));
        for (size_t i = 0; i < rows[r].size(); ++i)
            if (!std::isnan(rows[r][i]))
                series->SetData(int(i), rows[r][i]);
        chart.AddSeries(std::move(series));
    }
}

// The front face of the prism of data set i (from 0) of series k (from 1),
// worked out by hand from the plot rectangle.
struct Front {
    int left, top, right, bottom;
    int CentreX() const { return (left + right) / 2; }
};
Front PrismFront(const ChartProbe& chart, int k, int i, int sets, float value, int series = 3) {
    const double u = (chart.plotWidth_ - 60) / 2.0, hh = chart.plotHeight_ / 2.0;
    const int s = int(u / sets);
    const int x0 = int(chart.plotLeft_ + u + i * s - k * u / series);
    const int yb = int(chart.plotBottom_ - hh + k * hh / series);
    const int h = int(value * hh / 100);
    return Front{x0, yb - h, x0 + s, yb};
}

// A row-bar chart laid out with a plot exactly 400 pixels high.
void LayOut400(ChartProbe& chart) {
    chart.resize(900, 560);
    chart.RenderImage();
    chart.resize(900, 560 + 400 - chart.plotHeight_);
    chart.RenderImage();
    ASSERT_EQ(chart.plotHeight_, 400);
}

QImage HoverAt(ChartProbe& chart, int x, int y) {
    chart.TrackMouse(x, y);
    return chart.RenderImage();
}

int CountNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += Near(At(image, x, y), colour, tolerance);
    return count;
}

TEST(RowBarType, PrismsStandOnTheFloorWithPercentHeightsUpToHalfThePlot) {
    ChartProbe chart(GraphType3DRowBar);
    Fill(chart, {{30, 20, 10}, {60, 40, 20}, {100, 50, 120}});
    LayOut400(chart);
    const QImage image = chart.RenderImage();
    EXPECT_EQ(chart.dataSetCount_, 3);
    struct Case {
        int i;
        float value;
        int height;
        QColor colour;
    };
    // The front row: nothing stands in front of it.
    for (const Case& c :
         {Case{0, 100, 200, kCoding}, Case{1, 50, 100, kTesting}, Case{2, 120, 240, kManagement}}) {
        const Front f = PrismFront(chart, 3, c.i, 3, c.value);
        EXPECT_EQ(f.bottom - f.top, c.height);
        EXPECT_TRUE(Near(At(image, f.CentreX(), (f.top + f.bottom) / 2), c.colour, 3)) << c.i;
        EXPECT_EQ(At(image, f.CentreX(), f.top), kBlack) << c.i;  // frame of the front face
        EXPECT_EQ(At(image, f.CentreX(), f.bottom - 1), kBlack) << c.i;
        EXPECT_FALSE(Near(At(image, f.CentreX(), f.top - 2), kBlack, 30)) << c.i;  // the top face
        EXPECT_NE(At(image, f.CentreX(), f.bottom), c.colour) << c.i;
    }
    // The right face of the last prism runs back by the depth step.
    const Front last = PrismFront(chart, 3, 2, 3, 120);
    const int dx = int((chart.plotWidth_ - 60) / 2.0 / 3), dy = int(-chart.plotHeight_ / 2.0 / 3);
    const int backY = (last.top + last.bottom) / 2 + dy * (dx - 2) / dx;
    EXPECT_TRUE(Near(At(image, last.right + dx - 2, backY), kManagement, 20));
    EXPECT_EQ(chart.GetHoverText(), u"");
}

TEST(RowBarType, HoveredPrismIsHighlightedAndHidesNoPrismOfHigherIndexBehindIt) {
    ChartProbe chart(GraphType3DRowBar);
    Fill(chart, {{30, 20, 10}, {60, 40, 20}, {100, 50, 30}});
    LayOut400(chart);
    const int legendTop = chart.height() - (3 * 18 + 3);
    const QRect plot(0, 0, chart.width(), legendTop);
    const QImage before = chart.RenderImage();
    EXPECT_GT(CountNear(before, plot, kManagement, 4), 100);

    const Front f = PrismFront(chart, 3, 1, 3, 50);
    const QImage image = HoverAt(chart, f.CentreX(), (f.top + f.bottom) / 2);
    EXPECT_EQ(chart.GetHoverText(), u"Mar 03 - Testing: 50");
    EXPECT_TRUE(Near(At(image, f.CentreX(), (f.top + f.bottom) / 2), kHighlight, 3));
    EXPECT_EQ(CountNear(image, plot, kManagement, 4), 0);  // index 2 left out in every series
    EXPECT_GT(CountNear(image, plot, kCoding, 4), 100);
    EXPECT_GT(CountNear(image, plot, kTesting, 4), 20);  // the same index stays in the other rows

    // Moving off it brings them back.
    HoverAt(chart, 5, 5);
    EXPECT_EQ(chart.GetHoverText(), u"");
}

TEST(RowBarType, AZeroValueHasNoPrismAndCannotBeHovered) {
    ChartProbe chart(GraphType3DRowBar);
    Fill(chart, {{10, 10, 10}, {10, 10, 10}, {0, 40, 0}});
    LayOut400(chart);
    const Front f = PrismFront(chart, 3, 0, 3, 40);
    const QImage image = HoverAt(chart, f.CentreX(), f.bottom - 5);
    EXPECT_EQ(chart.GetHoverText(), u"");
    EXPECT_FALSE(Near(At(image, f.CentreX(), f.bottom - 5), kCoding, 60));
    const Front testing = PrismFront(chart, 3, 1, 3, 40);
    HoverAt(chart, testing.left, testing.bottom - 1);  // front face's bottom-left pixel
    EXPECT_EQ(chart.GetHoverText(), u"Mar 03 - Testing: 40");
    HoverAt(chart, testing.left, testing.bottom);
    EXPECT_EQ(chart.GetHoverText(), u"");
}

TEST(RowBarType, SeriesWithoutDataSetsDrawNoPrisms) {
    // A new iteration with work days but no task of a tracked work type.
    ChartProbe empty(GraphType3DRowBar);
    Fill(empty, {{}, {}, {}});
    empty.resize(600, 400);
    EXPECT_FALSE(empty.RenderImage().isNull());
    EXPECT_EQ(empty.dataSetCount_, 0);

    ChartProbe mixed(GraphType3DRowBar);
    Fill(mixed, {{}, {}, {50, 50}});
    LayOut400(mixed);
    const QImage image = mixed.RenderImage();
    const Front f = PrismFront(mixed, 3, 1, 2, 50);
    EXPECT_TRUE(Near(At(image, f.CentreX(), (f.top + f.bottom) / 2), kTesting, 3));
}

// The pixel at the middle of a filled face.
QPoint Middle(std::initializer_list<QPoint> corners) {
    QPoint sum;
    for (const QPoint& p : corners)
        sum += p;
    return sum / int(corners.size());
}

TEST(BarType3D, BarsHaveADarkerRightSideAndALighterTopAndKeepSkippedSlots) {
    ChartProbe chart(GraphType3DBar);
    chart.resize(800, 500);
    chart.SetRange(0, 100, 10);
    Fill(chart, {{40, -1, 20}, {0, 0, 70}});
    const QImage image = chart.RenderImage();
    const int d = chart.depth_, B = chart.plotBottom_;
    ASSERT_GE(d, 8);
    const int w = chart.plotWidth_ / 2, b = int(w * 0.8 / 3), left = chart.ColumnX(1) - (3 * b) / 2;
    const int h = chart.BlockHeight(40), top = B - h;
    EXPECT_EQ(At(image, left + b / 2, B - h / 2), kCoding);
    EXPECT_EQ(
        At(image, Middle({{left + b, top}, {left + b, B}, {left + b + d, B - d}, {left + b + d, top - d}})),
        QColor(220, 67, 0));
    EXPECT_EQ(At(image, Middle({{left, top}, {left + b, top}, {left + b + d, top - d}, {left + d, top - d}})),
              QColor(255, 137, 35));
    EXPECT_NE(At(image, left + b + b / 2 + d, B - 3), kTesting);  // the -1 slot stays empty
    const int left3 = left + 2 * b;
    EXPECT_EQ(At(image, left3 + b / 2, B - chart.BlockHeight(20) / 2), kManagement);
}

TEST(StackedBarType3D, SegmentsStackAsBoxesAndMissingIndicesHaveNoHeight) {
    ChartProbe chart(GraphType3DStackedBar);
    chart.resize(800, 500);
    chart.SetRange(0, 100, 10);
    Fill(chart, {{30, NAN, 20}, {-1, 25, 5}});
    const QImage image = chart.RenderImage();
    const int d = chart.depth_, B = chart.plotBottom_;
    const int bw = int(chart.plotWidth_ / 2 * 0.8), left = chart.ColumnX(1) - bw / 2;
    const int h0 = chart.BlockHeight(30), h2 = chart.BlockHeight(20);
    EXPECT_EQ(At(image, left + bw / 2, B - h0 / 2), kCoding);
    EXPECT_EQ(At(image, left + bw / 2, B - h0 - h2 / 2), kManagement);
    EXPECT_EQ(At(image, left + bw / 2, B - h0 - 1), kManagement);  // covers the lid below it
    const int top = B - h0 - h2;
    EXPECT_EQ(
        At(image, Middle({{left, top}, {left + bw, top}, {left + bw + d, top - d}, {left + d, top - d}})),
        QColor(35, 195, 35));
    // A skipped value leaves no gap.
    const int left2 = chart.ColumnX(2) - bw / 2;
    EXPECT_EQ(At(image, left2 + bw / 2, B - 3), kTesting);
}

TEST(LineType3D, RibbonFacesAreDarkWhereTheyRiseSteeplyAndLightElsewhere) {
    ChartProbe chart(GraphType3DLine);
    chart.resize(800, 500);
    chart.SetRange(0, 100, 10);
    Fill(chart, {{90}, {90}, {40}, {-1}});
    const QImage image = chart.RenderImage();
    const int d = chart.depth_, w = chart.plotWidth_ / 4;
    const QPoint corner(chart.plotLeft_, chart.plotBottom_);
    auto point = [&](int k, float v) {
        return QPoint((w + 1) * k + chart.plotLeft_, chart.plotBottom_ - int(chart.plotHeight_ / 100.0 * v));
    };
    const QPoint depth(d / 2, -d / 2);
    // From the corner up to the first point: steeper than 45 degrees.
    EXPECT_EQ(At(image, (corner + point(1, 90)) / 2 + depth), QColor(200, 47, 0));
    EXPECT_EQ(At(image, (point(1, 90) + point(2, 90)) / 2 + depth), QColor(255, 137, 35));
    EXPECT_EQ(At(image, (point(2, 90) + point(3, 40)) / 2 + depth), QColor(255, 137, 35));
    // Column 4 is skipped: nothing of the ribbon right of column 3.
    const QRect right = QRect(point(3, 40).x() + d + 3, 0, 200, chart.plotBottom_) & image.rect();
    EXPECT_EQ(CountNear(image, right, QColor(255, 137, 35), 0), 0);
}

}  // namespace
}  // namespace km::test
