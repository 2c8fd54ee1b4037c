// The flat and the three-dimensional pie: slices, labels and walls.
#include <gtest/gtest.h>

#include "ChartImages.h"
#include "ChartProbe.h"
#include "charts/control/ChartFills.h"
#include "charts/control/PieGeometry.h"

namespace km::test {
namespace {

const QColor kA(255, 102, 0), kB(0, 128, 255), kC(0, 160, 0);

CGraphSeries SeriesOf(const std::vector<float>& values) {
    CGraphSeries series;
    for (size_t i = 0; i < values.size(); ++i)
        series.SetData(int(i), values[i]);
    return series;
}

TEST(PieGeometry, SlicesTakeWholeValuesAboveZeroInIndexOrder) {
    const auto slices = MakePieSlices(SeriesOf({1, 0, 1.7f, -3, 2}), 5);
    ASSERT_EQ(slices.size(), 3u);
    struct Expected {
        int index, start, end, middle;
        std::u16string label;
    };
    // The total is 4.7; whole parts 1, 1 and 2.
    const Expected expected[] = {
        {0, 0, 76, 38, u"21%"}, {2, 76, 153, 114, u"21%"}, {4, 153, 306, 229, u"42%"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(slices[i].index, expected[i].index);
        EXPECT_EQ(slices[i].startAngle, expected[i].start);
        EXPECT_EQ(slices[i].endAngle, expected[i].end);
        EXPECT_EQ(slices[i].middleAngle, expected[i].middle);
        EXPECT_EQ(slices[i].label, expected[i].label);
    }
    EXPECT_TRUE(MakePieSlices(SeriesOf({0, -1}), 2).empty());
}

TEST(PieGeometry, DiamondPointsRunFromTheLeftThroughTheBottom) {
    const QPoint c(100, 100);
    EXPECT_EQ(DiamondPoint(c, 40, 0), QPoint(60, 100));
    EXPECT_EQ(DiamondPoint(c, 40, 45), QPoint(80, 120));
    EXPECT_EQ(DiamondPoint(c, 40, 90), QPoint(100, 140));
    EXPECT_EQ(DiamondPoint(c, 40, 180), QPoint(140, 100));
    EXPECT_EQ(DiamondPoint(c, 40, 270), QPoint(100, 60));
    EXPECT_EQ(DiamondPoint(c, 40, 360), QPoint(60, 100));
    EXPECT_EQ(CirclePoint(c, 40, 90), QPoint(100, 139));
}

TEST(PieGeometry, LabelsStandOutsideTheirHalfAndMoveOffEarlierLabels) {
    const QPoint c(100, 100);
    const int r = 40, cw = 30, lh = 20;
    // Lower left: text left of the leader's end, level with it.
    const CGraphPieLabel lowerLeft = MakePieLabel(c, r, 45, QPoint(80, 120), u"25%", cw, lh);
    EXPECT_EQ(QPoint(lowerLeft.lineStartX, lowerLeft.lineStartY), QPoint(90, 110));
    EXPECT_EQ(QPoint(lowerLeft.lineEndX, lowerLeft.lineEndY), QPoint(60, 140));
    EXPECT_EQ(QPoint(lowerLeft.textX, lowerLeft.textY), QPoint(30, 140));
    // Upper right: text right of it, one line above.
    const CGraphPieLabel upperRight = MakePieLabel(c, r, 225, QPoint(120, 80), u"25%", cw, lh);
    EXPECT_EQ(QPoint(upperRight.lineEndX, upperRight.lineEndY), QPoint(140, 60));
    EXPECT_EQ(QPoint(upperRight.textX, upperRight.textY), QPoint(145, 40));

    std::vector<CGraphPieLabel> labels{lowerLeft, lowerLeft, lowerLeft, upperRight, upperRight};
    auto shift = [&](size_t i, int dx, int dy) {
        labels[i].textX += dx;
        labels[i].textY += dy;
    };
    shift(1, -10, 10);  // overlaps the first one's rows, left of its box
    shift(2, 5, 5);     // inside the first one's box
    shift(4, 3, 4);     // inside the fourth one's box
    SeparatePieLabels(labels, cw, lh);
    EXPECT_EQ(labels[0].textY, 140);
    EXPECT_EQ(labels[1].textY, 150);
    // Below the first, which puts it inside the second: below that one.
    EXPECT_EQ(labels[2].textY, 170);
    EXPECT_EQ(labels[2].lineEndY, 165);  // the leader's end moves with it
    EXPECT_EQ(labels[4].textY, 20);      // upper half: above
    EXPECT_EQ(labels[4].lineEndY, 36);
}

// A pie chart of one series; its centre and radius worked out from the
// layout as the chart does.
struct PieChart {
    ChartProbe chart;
    QPoint centre;
    int r = 0;
    QImage image;

    PieChart(int type, const std::vector<float>& values) : chart(type) {
        chart.resize(800, 800);
        chart.AddColor(0, kA);
        chart.AddColor(1, kB);
        chart.AddColor(2, kC);
        auto series = std::make_unique<CGraphSeries>();
        series->SetLabel(u"Mar 01");
        for (size_t i = 0; i < values.size(); ++i)
            series->SetData(int(i), values[i]);
        chart.AddSeries(std::move(series));
        image = chart.RenderImage();
        ChartTextMetrics tm;
        DrawImage(1, 1, [&](ChartDC& dc) { tm = dc.GetTextMetrics(); });
        r = (std::min(chart.plotWidth_, chart.plotHeight_) - 3 * (tm.maxCharWidth + 10)) / 3;
        centre = QPoint(chart.plotLeft_ + chart.plotWidth_ / 2, (chart.plotHeight_ + 60) / 2);
    }
    QColor At(int dx, int dy) const { return image.pixelColor(centre + QPoint(dx, dy)); }
};

TEST(PieType, SlicesRunFromTheLeftThroughTheBottom) {
    PieChart pie(GraphTypePie, {1, 1, 2});
    ASSERT_GT(pie.r, 60);
    // Off the diagonals, where the leader lines run.
    EXPECT_EQ(pie.At(-pie.r / 2, pie.r / 4), kA);
    EXPECT_EQ(pie.At(pie.r / 2, pie.r / 4), kB);
    EXPECT_EQ(pie.At(pie.r / 4, -pie.r / 2), kC);
    EXPECT_NE(pie.At(0, -pie.r - 3), kC);
}

TEST(PieType, AWholePieIsOneDiscAndASliceOfNoAngleDrawsNothing) {
    PieChart whole(GraphTypePie, {5});
    for (QPoint p : {QPoint(-1, 1), QPoint(1, 1), QPoint(1, -1), QPoint(-1, -1)})
        EXPECT_EQ(whole.At(p.x() * whole.r / 2, p.y() * whole.r / 2), kA) << p.x() << "," << p.y();

    // 0.4 is a slice of whole part 0: it must not paint the whole pie.
    PieChart gap(GraphTypePie, {2, 0.4f, 2});
    EXPECT_EQ(gap.At(-gap.r / 2, gap.r / 4), kA);
    EXPECT_EQ(gap.At(gap.r / 4, -gap.r / 2), kC);
    for (QPoint p : {QPoint(-1, 1), QPoint(1, 1), QPoint(1, -1), QPoint(-1, -1), QPoint(-2, 0)})
        EXPECT_NE(gap.At(p.x() * gap.r / 3, p.y() * gap.r / 3), kB);
}

TEST(PieType3D, UpperSectorsOverDarkerWallsOfTheirThickness) {
    PieChart pie(GraphType3DPie, {1, 1, 2});
    const int thickness = int(pie.r * 0.05);
    ASSERT_GE(thickness, 4);
    EXPECT_EQ(pie.At(-pie.r / 2, pie.r / 4), kA);
    EXPECT_EQ(pie.At(pie.r / 2, pie.r / 4), kB);
    EXPECT_EQ(pie.At(pie.r / 4, -pie.r / 2), kC);
    // Below the rim of the front half: the wall, darkened by 35.
    const QPoint rim = CirclePoint(QPoint(0, 0), pie.r, 45);
    EXPECT_EQ(pie.At(rim.x(), rim.y() + thickness / 2 + 1), DarkenColor(kA, 35));
    const QPoint rightRim = CirclePoint(QPoint(0, 0), pie.r, 120);
    EXPECT_EQ(pie.At(rightRim.x(), rightRim.y() + thickness / 2 + 1), DarkenColor(kB, 35));
    // The back half has no wall.
    EXPECT_NE(pie.At(0, -pie.r - 2), DarkenColor(kC, 35));
    EXPECT_NE(pie.At(0, -pie.r + thickness + 2), DarkenColor(kC, 35));
}

}  // namespace
}  // namespace km::test
