// The program's charts drawn from the fixtures: each rendering is saved
// as a PNG to look at, and pixels at positions computed from the chart's
// layout show the series colours, the sector and the reference line.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <filesystem>

#include "charts/ChartFixtures.h"
#include "charts/ProjectScopeGraph.h"
#include "charts/ScopeGraph.h"
#include "charts/ScopeGraph3.h"
#include "charts/TrackGraph.h"

namespace km::test {
namespace {

// A program chart whose layout the test can read after drawing.
template <class Chart>
class Probe : public Chart {
public:
    using CGraph::ColumnCentre;
    using CGraph::ColumnX;
    using CGraph::plotBottom_;
    using CGraph::plotHeight_;
    using CGraph::plotLeft_;
    using CGraph::plotWidth_;
    using CGraph::SectorDays;
    using CGraph::ValueToY;
    using Chart::Chart;
};

// Renders at the size of a chart page and keeps a copy to look at.
template <class Chart>
QImage Render(Chart& chart, const char* name) {
    chart.resize(900, 560);
    chart.RefreshGraph();
    const QImage image = chart.RenderImage();
    const auto folder = std::filesystem::temp_directory_path() / "km-chart-renders";
    std::filesystem::create_directories(folder);
    image.save(QString::fromStdString((folder / (std::string(name) + ".png")).string()));
    return image;
}

bool Near(const QColor& a, const QColor& b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string Name(const QColor& c) {
    return c.name().toStdString();
}

const QColor kYellow(255, 255, 0), kOrange(255, 102, 0), kNavy(0, 0, 128), kMagenta(255, 0, 255),
    kGreen(0, 255, 0), kRed(255, 0, 0);

// The centre of a filled quadrilateral.
QPoint Centroid(const SectorQuad& quad) {
    int x = 0, y = 0;
    for (const QPoint& p : quad) {
        x += p.x();
        y += p.y();
    }
    return QPoint(x / 4, y / 4);
}

// Day 2 stacks the change request's 4 under 12 more; day 1 is 17 of the
// rest of the scope. The sector of the first later day lies lighter over
// what is drawn without it.
TEST(ChartRender, XpBurnDownColumnsAndSector) {
    ChartFiltersReset filters;
    auto project = LoadChartProject("xp-change.kstt");
    Probe<ScopeGraph> chart(project->iterations[0].get());
    const QImage image = Render(chart, "xp-scope");
    const QColor changes = image.pixelColor(chart.ColumnX(2), chart.ValueToY(2));
    const QColor rest = image.pixelColor(chart.ColumnX(1), chart.ValueToY(8));
    EXPECT_TRUE(Near(changes, kYellow)) << Name(changes);
    EXPECT_TRUE(Near(rest, kOrange)) << Name(rest);
    EXPECT_TRUE(Near(image.pixelColor(chart.ColumnX(2), chart.ValueToY(10)), kOrange));
    // Nothing stands on the later days.
    EXPECT_FALSE(Near(image.pixelColor(chart.ColumnX(5), chart.ValueToY(1)), kOrange));

    const auto days = chart.SectorDays();
    ASSERT_EQ(days.size(), 2u);
    const QPoint inside = Centroid(days[1].quad);
    chart.SetExtrapolation({}, {}, 0, nullptr);
    const QImage bare = chart.RenderImage();
    const QColor with = image.pixelColor(inside), without = bare.pixelColor(inside);
    EXPECT_GT(with.lightness(), without.lightness()) << Name(with) << " over " << Name(without);
}

// The dashed red line at the initial estimation of 12 hours.
TEST(ChartRender, ScrumBurnDownReferenceLine) {
    ChartFiltersReset filters;
    auto project = LoadChartProject("scrum-sprint.kstt");
    Probe<ScopeGraph> chart(project->iterations[0].get());
    const QImage image = Render(chart, "scrum-scope");
    // The line stands 12 / 20 of the plot height above its bottom.
    const int y = chart.plotBottom_ - int(chart.plotHeight_ / 20.0 * 12);
    int red = 0, gaps = 0;
    for (int x = chart.plotLeft_ + 1; x < chart.plotLeft_ + chart.plotWidth_; ++x) {
        const bool isRed = Near(image.pixelColor(x, y), kRed, 40);
        red += isRed;
        gaps += !isRed;
    }
    EXPECT_GT(red, chart.plotWidth_ / 4);
    EXPECT_GT(gaps, 10);  // dashed, not solid
    EXPECT_TRUE(Near(image.pixelColor(chart.ColumnX(2), chart.ValueToY(1)), kYellow));
}

// Day 3 of the XP track chart: work left 8, work complete 12, velocity 4.
// The spread sector opens around the projected work left after it.
TEST(ChartRender, TrackChartLinesAndSector) {
    ChartFiltersReset filters;
    auto project = LoadChartProject("xp-change.kstt");
    Probe<TrackGraph> chart(project->iterations[0].get());
    const QImage image = Render(chart, "xp-track");
    const int x = chart.ColumnX(3);
    EXPECT_TRUE(Near(image.pixelColor(x, chart.ValueToY(8)), kNavy))
        << Name(image.pixelColor(x, chart.ValueToY(8)));
    EXPECT_TRUE(Near(image.pixelColor(x, chart.ValueToY(12)), kMagenta));
    EXPECT_TRUE(Near(image.pixelColor(x, chart.ValueToY(4)), kGreen));

    const auto days = chart.SectorDays();
    ASSERT_EQ(days.size(), 2u);
    const QPoint inside = Centroid(days[1].quad);
    chart.SetExtrapolation({}, {}, 0, nullptr);
    const QImage bare = chart.RenderImage();
    EXPECT_NE(image.pixelColor(inside), bare.pixelColor(inside));

    auto scrum = LoadChartProject("scrum-sprint.kstt");
    Probe<TrackGraph> sprint(scrum->iterations[0].get());
    Render(sprint, "scrum-track");
}

// Every work type's prisms in its own colour, the larger share the larger
// area: Design's three days stand highest.
TEST(ChartRender, ThreeDimensionalBurnDownColours) {
    auto project = LoadChartProject("xp-change.kstt");
    Probe<ScopeGraph3> chart(project->iterations[0].get(), project->workTypes.get());
    const QImage image = Render(chart, "xp-3d");
    for (const QColor& colour : {QColor(255, 151, 253), QColor(164, 72, 255), QColor(128, 255, 128)}) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                count += Near(image.pixelColor(x, y), colour, 6);
        }
        EXPECT_GT(count, 2000) << Name(colour);
    }
}

// Columns of Mar 02 (8 left) and Mar 11 (22.5 forecast); the Saturday has
// no work day and stays empty.
TEST(ChartRender, ProjectBurnDownColumns) {
    ChartFiltersReset filters;
    auto project = LoadChartProject("project-backlog.kstt");
    Probe<ProjectScopeGraph> chart(project.get());
    const QImage image = Render(chart, "project");
    EXPECT_TRUE(Near(image.pixelColor(chart.ColumnX(1), chart.ValueToY(4)), kOrange));
    EXPECT_TRUE(Near(image.pixelColor(chart.ColumnX(10), chart.ValueToY(20)), kYellow));
    const QColor saturday = image.pixelColor(chart.ColumnX(6), chart.ValueToY(1));
    EXPECT_FALSE(Near(saturday, kOrange) || Near(saturday, kYellow)) << Name(saturday);
}

}  // namespace
}  // namespace km::test
