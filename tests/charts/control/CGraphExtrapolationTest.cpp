// The extrapolation sector, the reference line, the wall profiles and the
// shaded fills.
#include <gtest/gtest.h>

#include <QPainter>

#include "ChartImages.h"
#include "ChartProbe.h"

namespace km::test {
namespace {

// A chart laid out by hand: ten columns of 20 pixels from x = 0, a plot
// 1000 pixels high over the range 0 .. 100 (10 pixels per unit).
void LayOut(ChartProbe& chart, int series = 10) {
    for (int i = 0; i < series; ++i)
        chart.AddSeries(std::make_unique<CGraphSeries>());
    chart.SetRange(0, 100, 10);
    chart.plotLeft_ = 0;
    chart.plotWidth_ = 200;
    chart.plotBottom_ = 1000;
    chart.plotHeight_ = 1000;
}

TEST(CGraphExtrapolation, PercentModeWidensBySharesOfAColumnNeverLeftOfTheLastReportedDay) {
    struct Case {
        int percent;
        std::vector<int> halfWidths;
        std::vector<int> lefts;  // left edge at each later day
    };
    // Last reported day in column 2 (x = 50); later days at 70, 90, 110.
    for (const Case& c : {Case{10, {2, 4, 6}, {68, 86, 104}}, Case{100, {20, 40, 60}, {50, 50, 50}}}) {
        ChartProbe chart(GraphTypeStackedBar);
        LayOut(chart);
        chart.SetExtrapolation({80, 70, 60}, {50, 40, 30}, c.percent, nullptr);
        const auto days = chart.SectorDays();
        ASSERT_EQ(days.size(), 3u);
        EXPECT_EQ(days[0].quad[0], QPoint(50, chart.ValueToY(60)));
        EXPECT_EQ(days[0].quad[1], QPoint(50, chart.ValueToY(60)));
        for (size_t k = 0; k < 3; ++k) {
            const int x = 70 + 20 * int(k);
            EXPECT_EQ(days[k].centreTo, QPoint(x, chart.ValueToY(50 - 10 * float(k))));
            EXPECT_EQ(days[k].quad[2].x() - x, c.halfWidths[k]) << c.percent << " day " << k;
            EXPECT_EQ(days[k].quad[3].x(), c.lefts[k]) << c.percent << " day " << k;
            if (k > 0) {
                EXPECT_EQ(days[k].quad[0].x(), days[k - 1].quad[3].x());
            }
        }
    }
}

TEST(CGraphExtrapolation, SpreadModeOpensVerticallyByTheAccumulatedSpreads) {
    ChartProbe chart(GraphTypeLine);
    LayOut(chart);
    const std::vector<float> spread{1, 1, 2};
    chart.SetExtrapolation({80, 70}, {60, 50, 40}, 10, &spread);
    const auto days = chart.SectorDays();
    ASSERT_EQ(days.size(), 3u);
    const int offsets[] = {10, 20, 40};
    for (size_t k = 0; k < 3; ++k) {
        const int yc = chart.ValueToY(60 - 10 * float(k));
        EXPECT_EQ(days[k].quad[3].y(), yc - offsets[k]) << k;
        EXPECT_EQ(days[k].quad[2].y(), yc + offsets[k]) << k;
        EXPECT_EQ(days[k].quad[2].x(), days[k].quad[3].x());
    }
    EXPECT_EQ(days[0].quad[0], QPoint(30, chart.ValueToY(70)));  // opens at the last reported point
}

// Draws the extrapolation of a chart laid out in 400 x 300 pixels over a
// grey ground, into an image of the given format.
QImage DrawSector(const std::vector<float>* spread, QImage::Format format) {
    ChartProbe chart(GraphTypeLine);
    for (int i = 0; i < 10; ++i)
        chart.AddSeries(std::make_unique<CGraphSeries>());
    chart.SetRange(0, 100, 10);
    chart.plotLeft_ = 0;
    chart.plotWidth_ = 400;
    chart.plotBottom_ = 300;
    chart.plotHeight_ = 300;
    chart.SetExtrapolation({90, 80, 70, 60}, {50, 40, 30, 20, 10, 5}, 30, spread);
    return DrawImage(
        400, 300,
        [&](ChartDC& dc) {
            dc.SetBkMode(BkMode::Transparent);
            dc.FillRect(ChartRect{0, 0, 400, 300}, QColor(100, 100, 100));
            chart.DrawExtrapolation(dc);
        },
        format);
}

int CountNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += Near(At(image, x, y), colour, tolerance);
    return count;
}

TEST(CGraphExtrapolation, OnlyPercentModeDrawsTheDottedLineThroughTheReportedDays) {
    const std::vector<float> spread{1, 1, 1, 1, 1, 1};
    // Between the first and the fourth reported day (x 20 .. 140).
    const QRect reported(25, 0, 110, 300);
    EXPECT_GT(CountNear(DrawSector(nullptr, QImage::Format_RGB32), reported, QColor(0, 0, 0), 0), 20);
    EXPECT_EQ(CountNear(DrawSector(&spread, QImage::Format_RGB32), reported, QColor(0, 0, 0), 0), 0);
}

TEST(CGraphExtrapolation, SectorIsWashedWhiteAt32BitsAndHatchedGreenBelow) {
    // Inside the sector, a few days after the last reported one.
    const QRect inside(250, 200, 30, 20);
    const QImage washed = DrawSector(nullptr, QImage::Format_RGB32);
    EXPECT_GT(CountNear(washed, inside, QColor(177, 177, 177), 2), 300);
    EXPECT_EQ(CountNear(washed, inside, QColor(120, 182, 123), 8), 0);

    const QImage hatched = DrawSector(nullptr, QImage::Format_RGB16);
    const int green = CountNear(hatched, inside, QColor(120, 182, 123), 8);
    const int ground = CountNear(hatched, inside, QColor(100, 100, 100), 4);
    EXPECT_GT(green, 20);
    EXPECT_GT(ground, 200);  // the gaps of the hatch stay transparent
    EXPECT_EQ(green + ground + CountNear(hatched, inside, QColor(255, 0, 0), 8),
              inside.width() * inside.height());
}

TEST(CGraphExtrapolation, ReferenceLineIsDashedRedAtItsValueAndAbsentAtZero) {
    for (float reference : {50.0f, 0.0f}) {
        ChartProbe chart(GraphTypeStackedBar);
        chart.SetRange(0, 100, 10);
        chart.plotLeft_ = 10;
        chart.plotWidth_ = 300;
        chart.plotBottom_ = 210;
        chart.plotHeight_ = 200;
        chart.SetReferenceValue(reference);
        const QImage image = DrawImage(320, 220, [&](ChartDC& dc) {
            dc.SetBkMode(BkMode::Transparent);
            chart.DrawReferenceLine(dc);
        });
        const int red = CountNear(image, QRect(0, 110, 320, 1), QColor(255, 0, 0), 0);
        if (reference == 0) {
            EXPECT_EQ(CountNear(image, image.rect(), QColor(255, 0, 0), 0), 0);
        } else {
            EXPECT_GT(red, 200);  // dashed: most of the 300 pixels ...
            EXPECT_LT(red, 300);  // ... but not all
        }
    }
}

TEST(CGraphExtrapolation, GradientBarIsDarkerAtBothSidesAndFullInTheMiddle) {
    const QColor full(255, 102, 0), edge(170, 68, 0);
    const QImage image = DrawImage(120, 50, [&](ChartDC& dc) {
        DrawGradientBar(full, ChartRect{10, 10, 110, 40}, dc);
    });
    EXPECT_EQ(ShadeEdgeColor(full), edge);
    EXPECT_EQ(At(image, 10, 20), QColor(0, 0, 0));  // frame
    EXPECT_EQ(At(image, 109, 20), QColor(0, 0, 0));
    EXPECT_TRUE(Near(At(image, 11, 20), edge, 3));
    EXPECT_TRUE(Near(At(image, 108, 20), edge, 5));
    EXPECT_TRUE(Near(At(image, 60, 20), full, 1));
    EXPECT_TRUE(Near(At(image, 59, 20), full, 3));
}

TEST(CGraphExtrapolation, PrismFaceRunsBackToFullColour) {
    const QColor full(0, 150, 255);
    const QImage image = DrawImage(120, 120, [&](ChartDC& dc) {
        DrawGradientPolygon(full, dc, ChartRect{20, 50, 60, 110}, 40, 20, 80, 80);
    });
    EXPECT_TRUE(Near(At(image, 65, 40), full, 12));                   // top face near its back edge
    EXPECT_TRUE(Near(At(image, 40, 80), full, 3));                    // middle of the front face
    EXPECT_TRUE(Near(At(image, 79, 60), full, 8));                    // right face at its back edge
    EXPECT_TRUE(Near(At(image, 61, 104), ShadeEdgeColor(full), 10));  // ... and at its front
}

TEST(CGraphExtrapolation, WallProfilesNeedMoreSeriesThanMatrixColumns) {
    for (int columns : {5, 3}) {
        ChartProbe chart(GraphType3DRowBar);
        // Two reported days; the later ones have no bars yet.
        for (int i = 0; i < 5; ++i) {
            auto series = std::make_unique<CGraphSeries>();
            series->SetData(0, i < 2 ? 40.0f : 0.0f);
            chart.AddSeries(std::move(series));
        }
        chart.AddColor(0, QColor(0, 0, 255));
        chart.resize(600, 400);
        chart.GetExtrapolationData().SetSize(1, size_t(columns));
        for (int c = 0; c < columns; ++c)
            chart.GetExtrapolationData().Cell(0, size_t(c)) = 0.3f;
        const QImage image = chart.RenderImage();
        // The wall in front of the reported days' bars, whose shading has
        // the profile's colour at its edges.
        const int b = (chart.plotWidth_ - 60) / 2;
        const int front = chart.plotLeft_ + b - (2 * b) / 5;
        const int profile = CountNear(image, QRect(0, 0, front, 400), QColor(0, 0, 170), 0);
        EXPECT_EQ(profile > 50, columns == 3) << columns;
    }
}

}  // namespace
}  // namespace km::test
