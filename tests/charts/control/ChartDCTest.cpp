// The device-context rules that the chart geometry relies on.
#include <gtest/gtest.h>

#include <QFontInfo>

#include "ChartImages.h"

namespace km::test {
namespace {

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);

TEST(ChartDC, RectangleLeavesOutRightAndBottomEdgeAndFillsWithFreshWhiteBrush) {
    QImage image = DrawImage(20, 20, [](ChartDC& dc) {
        dc.FillRect(ChartRect{0, 0, 20, 20}, QColor(200, 0, 0));
        // Rectangle outlines with the default black pen and fills with a white brush, covering
        // columns 2 to 9 and rows 3 to 11.
        dc.Rectangle(2, 3, 10, 12);
    });
    EXPECT_EQ(At(image, 2, 3), kBlack);
    EXPECT_EQ(At(image, 9, 11), kBlack);
    EXPECT_EQ(At(image, 5, 6), kWhite);
    // Column 10 and row 12 keep the red fill because the right and bottom edges are left out.
    EXPECT_EQ(At(image, 10, 6), QColor(200, 0, 0));
    EXPECT_EQ(At(image, 5, 12), QColor(200, 0, 0));
}

TEST(ChartDC, FrameRectDrawsInsideAndNothingWhenEmpty) {
    QImage image = DrawImage(20, 20, [](ChartDC& dc) {
        dc.FrameRect(ChartRect{2, 2, 8, 8}, kBlack);
        // A rectangle of zero width and one whose corners are swapped must both draw nothing.
        dc.FrameRect(ChartRect{12, 12, 12, 18}, kBlack);
        dc.FrameRect(ChartRect{15, 15, 10, 10}, kBlack);
    });
    EXPECT_EQ(At(image, 2, 2), kBlack);
    EXPECT_EQ(At(image, 7, 7), kBlack);
    // FrameRect{2,2,8,8} covers columns 2 to 7, so column 8 stays white.
    EXPECT_EQ(At(image, 8, 7), kWhite);
    EXPECT_EQ(At(image, 4, 4), kWhite);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            ASSERT_EQ(At(image, x, y), kWhite) << x << "," << y;
}

TEST(ChartDC, WideDottedPenDrawsSolidAndThinDottedPenLeavesGaps) {
    QImage image = DrawImage(60, 20, [](ChartDC& dc) {
        dc.SelectPen(ChartPen{PenStyle::Dot, 6, QColor(0, 0, 255)});
        dc.Line(5, 5, 55, 5);
        dc.SelectPen(ChartPen{PenStyle::Dot, 0, QColor(0, 0, 255)});
        dc.Line(5, 15, 55, 15);
    });
    int thinGaps = 0;
    // Columns 6 to 53 stay clear of the line ends. The 6-wide dotted pen must be unbroken there,
    // while the 0-wide one must leave more than 10 white columns.
    for (int x = 6; x < 54; ++x) {
        ASSERT_EQ(At(image, x, 5), QColor(0, 0, 255)) << x;
        if (At(image, x, 15) == kWhite)
            ++thinGaps;
    }
    EXPECT_GT(thinGaps, 10);
}

TEST(ChartDC, TextIsPlacedByTheTopLeftOfItsCell) {
    ChartTextMetrics tm;
    QImage image = DrawImage(200, 60, [&](ChartDC& dc) {
        dc.SetBkMode(BkMode::Transparent);
        dc.SelectFont(ChartTextFont(24));
        tm = dc.GetTextMetrics();
        dc.TextOut(20, 10, u"HHHH");
    });
    // The sentinels let the scan keep the extremes of every dark pixel, using red < 128 as the
    // test for ink.
    int top = 1000, left = 1000, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).red() < 128) {
                top = std::min(top, y);
                left = std::min(left, x);
                bottom = std::max(bottom, y);
            }
    EXPECT_NEAR(tm.height, 24, 1);
    EXPECT_GE(top, 10);
    EXPECT_LE(top, 10 + tm.ascent / 2);
    // The cell's top is at y 10, so capitals end on row 10 + ascent - 1, within 1; their top lies
    // in the upper half of the ascent.
    EXPECT_NEAR(bottom, 10 + tm.ascent - 1, 1);  // capitals end on the baseline
    EXPECT_GE(left, 20);
    // The left bearing may shift the first ink up to 4 pixels right of x 20.
    EXPECT_LE(left, 24);
}

TEST(ChartDC, ChartTextIsBoldArialOrItsMetricTwin) {
    QFont font(ChartTextFont(12).face);
    QFontInfo info(font);
    // Liberation Sans is accepted as it shares Arial's metrics.
    EXPECT_TRUE(info.family() == "Arial" || info.family() == "Liberation Sans")
        << info.family().toStdString();
}

TEST(ChartDC, RightAlignedTextEndsAtItsPoint) {
    QImage image = DrawImage(200, 40, [](ChartDC& dc) {
        dc.SetBkMode(BkMode::Transparent);
        dc.SelectFont(ChartTextFont(16));
        dc.SetTextAlign(kAlignRight | kAlignTop);
        dc.TextOut(150, 5, u"HH");
    });
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).red() < 128)
                right = std::max(right, x);
    // With right alignment the ink must end at or before x 150, and no more than 6 pixels short of
    // it.
    EXPECT_LE(right, 150);
    EXPECT_GE(right, 144);
}

TEST(ChartDC, HorizontalGradientStartsAtTheFromColourAndNearsTheToColour) {
    QImage image = DrawImage(100, 10, [](ChartDC& dc) {
        // The false argument makes the gradient run horizontally. Column x gets x/100 of the way,
        // so column 50 is (100, 50, 0) and column 99 is (198, 99, 0); the to colour itself is
        // never reached.
        dc.GradientRect(ChartRect{0, 0, 100, 10}, QColor(0, 0, 0), QColor(200, 100, 0), false);
    });
    EXPECT_TRUE(Near(At(image, 0, 5), QColor(0, 0, 0)));
    EXPECT_TRUE(Near(At(image, 50, 5), QColor(100, 50, 0)));
    EXPECT_TRUE(Near(At(image, 99, 5), QColor(198, 99, 0)));
}

TEST(ChartDC, PieRunsCounterClockwiseFromTheFirstRayAndEqualRaysDrawTheWholeEllipse) {
    const QColor fill(200, 0, 0);
    auto draw = [&](int x1, int y1, int x2, int y2) {
        return DrawImage(40, 40, [&](ChartDC& dc) {
            dc.SelectBrush(ChartBrush{BrushStyle::Solid, fill});
            dc.Pie(0, 0, 40, 40, x1, y1, x2, y2);
        });
    };
    // From the left point to the lowest: the lower-left quarter.
    const QImage quarter = draw(0, 20, 20, 40);
    EXPECT_EQ(At(quarter, 10, 30), fill);
    EXPECT_EQ(At(quarter, 30, 30), kWhite);
    EXPECT_EQ(At(quarter, 10, 10), kWhite);
    // The other way round: three quarters.
    const QImage rest = draw(20, 40, 0, 20);
    EXPECT_EQ(At(rest, 10, 30), kWhite);
    EXPECT_EQ(At(rest, 30, 30), fill);
    EXPECT_EQ(At(rest, 10, 10), fill);
    // The ray to (-5, 20) points the same way as the one to (0, 20), so the rays are equal and the
    // whole ellipse is filled.
    const QImage whole = draw(0, 20, -5, 20);
    for (QPoint p : {QPoint(10, 10), QPoint(30, 10), QPoint(10, 30), QPoint(30, 30)})
        EXPECT_EQ(At(whole, p), fill);
    EXPECT_EQ(At(whole, 39, 20), kWhite);  // right edge left out
    // Column 39 is the excluded right edge, and column 38 carries the black outline.
    EXPECT_EQ(At(whole, 38, 20), kBlack);
}

TEST(ChartDC, TallShadedFillsAreSeamlessAndKeepTheClip) {
    const QImage image = DrawImage(100, 300, [](ChartDC& dc) {
        dc.GradientRect(ChartRect{0, 0, 50, 300}, QColor(0, 0, 0), QColor(0, 0, 240), true);
        // The clip keeps the triangle to the upper half of the right side, rows 0 to 149.
        dc.SelectClipRect(ChartRect{50, 0, 100, 150});
        dc.GradientTriangle(QPoint(50, 0), QColor(200, 0, 0), QPoint(99, 299), QColor(0, 0, 200),
                            QPoint(50, 299), QColor(0, 0, 200));
        dc.RemoveClip();
    });
    // The gradient runs on evenly across the rows where the fill is split.
    for (int y = 1; y < 300; ++y) {
        const int step = At(image, 10, y).blue() - At(image, 10, y - 1).blue();
        ASSERT_GE(step, 0) << y;
        // Rising from 0 to 240 over 300 rows, each row may gain only 0 to 2 in blue, and row 150
        // comes near 120.
        ASSERT_LE(step, 2) << y;
    }
    EXPECT_TRUE(Near(At(image, 10, 150), QColor(0, 0, 120), 3));
    EXPECT_NE(At(image, 55, 140), kWhite);  // inside the clip
    EXPECT_EQ(At(image, 55, 160), kWhite);  // below it: left out
    // At row 100 the triangle's sloped edge is near x 66, so x 95 lies outside it.
    EXPECT_EQ(At(image, 95, 100), kWhite);  // outside the triangle
}

}  // namespace
}  // namespace km::test
