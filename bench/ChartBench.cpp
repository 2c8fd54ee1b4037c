// Cost of painting a chart. Every mouse move over a chart page renders the
// whole chart once (to find the item under the mouse), and every export
// renders it again and encodes it as PNG.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "WidgetBenchMain.h"
#include "charts/control/CGraph.h"

namespace {

// Builds a stacked-bar burn-down of `days` columns, 800 by 500. Each day stacks done work (300
// minus the to-do), the to-do and a constant 5 added. The to-do falls linearly from 300 on day 0
// to 300/days on the last day: with days 30, day 10 has 200 to do and 100 done. The first two
// thirds of the days' to-do values feed `line` and the rest `centre` (days 0 to 19 and 20 to 29
// for 30 days), and both go to SetExtrapolation. The range up to 320 holds the tallest stack of
// 305.
std::unique_ptr<km::CGraph> MakeBurnDown(int days) {
    auto chart = std::make_unique<km::CGraph>(km::GraphTypeStackedBar);
    chart->resize(800, 500);
    chart->SetTitle(u"Iteration burn-down");
    chart->SetXAxisTitle(u"Days");
    chart->SetYAxisTitle(u"Hours");
    chart->AddColor(0, QColor(255, 102, 0));
    chart->AddColor(1, QColor(0, 128, 255));
    chart->AddColor(2, QColor(0, 160, 0));
    chart->SetLegend(0, u"Done", 0);
    chart->SetLegend(1, u"To do", 0);
    chart->SetLegend(2, u"Added", 0);
    std::vector<float> line, centre;
    for (int d = 0; d < days; ++d) {
        auto series = std::make_unique<km::CGraphSeries>();
        const std::string label = "Mar " + std::to_string(d + 1);
        series->SetLabel(std::u16string(label.begin(), label.end()));
        const float todo = 300.0f * float(days - d) / float(days);
        series->SetData(0, 300.0f - todo);
        series->SetData(1, todo);
        series->SetData(2, 5.0f);
        (d < days * 2 / 3 ? line : centre).push_back(todo);
        chart->AddSeries(std::move(series));
    }
    chart->SetRange(0, 320, 20);
    chart->SetReferenceValue(150);
    chart->SetExtrapolation(line, centre, 10, nullptr);
    return chart;
}

// The chart is built once outside the loop, so only RenderImage is timed; the argument is the
// number of day columns.
void BM_RenderChart(benchmark::State& state) {
    auto chart = MakeBurnDown(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(chart->RenderImage());
}
BENCHMARK(BM_RenderChart)->Arg(10)->Arg(30)->Arg(120)->Unit(benchmark::kMillisecond);

// The program's three chart types at full-screen size: a track chart of 60
// days with its spread sector, a burn-down of 60 days with its percent sector
// and reference line, and a three-dimensional burn-down of 60 days by 5 work
// types with its wall profiles. The mouse rests on an item, so the hover
// test and the highlight are part of every rendering.
constexpr int kScreenWidth = 1920, kScreenHeight = 1080, kDays = 60, kReported = 40;

// Widening byte by byte is enough because the label holds only ASCII characters.
std::u16string DayLabel(int d) {
    const std::string label = "Mar " + std::to_string(d + 1);
    return std::u16string(label.begin(), label.end());
}

// The five colours repeat every five sets, so a sixth set would take the first colour again;
// legends are numbered from 1.
void Colour(km::CGraph& chart, int sets) {
    static const QColor colours[] = {QColor(255, 102, 0), QColor(0, 128, 255), QColor(0, 160, 0),
                                     QColor(160, 0, 160), QColor(200, 200, 0)};
    for (int i = 0; i < sets; ++i) {
        chart.AddColor(i, colours[i % 5]);
        const std::string text = "Work type " + std::to_string(i + 1);
        chart.SetLegend(i, std::u16string(text.begin(), text.end()), 0);
    }
    chart.SetHighlightColor(QColor(0, 255, 0));
}

// Reaches the column centres, to rest the mouse on a dot.
class TrackChart : public km::CGraph {
public:
    using km::CGraph::CGraph;
    using km::CGraph::ColumnX;
};

// A line chart whose days from kReported (40) on are marked projected by the third SetData
// argument. The remaining work is 600 - 9d, from 600 on day 0 down to 69 on day 59, inside the
// range up to 650. Reported days feed `line`; projected days feed `centre` and add a spread of 3
// each, so `spread` and `centre` both end with 20 entries.
std::unique_ptr<TrackChart> MakeTrackChart() {
    auto chart = std::make_unique<TrackChart>(km::GraphTypeLine);
    chart->resize(kScreenWidth, kScreenHeight);
    chart->SetTitle(u"Iteration track chart");
    chart->SetXAxisTitle(u"Days");
    chart->SetYAxisTitle(u"Hours");
    Colour(*chart, 3);
    std::vector<float> line, centre, spread;
    for (int d = 0; d < kDays; ++d) {
        auto series = std::make_unique<km::CGraphSeries>();
        series->SetLabel(DayLabel(d));
        const bool projected = d >= kReported;
        const float left = 600.0f - 9.0f * float(d);
        series->SetData(0, left, projected);
        series->SetData(1, 9.0f * float(d), projected);
        series->SetData(2, 8.0f + float(d % 5), projected);
        (projected ? centre : line).push_back(left);
        if (projected)
            spread.push_back(3.0f);
        chart->AddSeries(std::move(series));
    }
    chart->SetRange(0, 650, 50);
    chart->SetExtrapolation(line, centre, 0, &spread);
    return chart;
}

std::unique_ptr<km::CGraph> MakeStackedBurnDown() {
    auto chart = MakeBurnDown(kDays);
    chart->resize(kScreenWidth, kScreenHeight);
    return chart;
}

// A three-dimensional row-bar chart of kDays columns by `workTypes` rows. Reported days hold 100 -
// 2d - 5w (day 10, work type 2: 70); later days hold 0.
std::unique_ptr<km::CGraph> MakeRowBars(int workTypes) {
    auto chart = std::make_unique<km::CGraph>(km::GraphType3DRowBar);
    chart->resize(kScreenWidth, kScreenHeight);
    chart->SetTitle(u"Three-dimensional burn-down");
    chart->SetYAxisTitle(u"Remaining");
    Colour(*chart, workTypes);
    for (int d = 0; d < kDays; ++d) {
        auto series = std::make_unique<km::CGraphSeries>();
        series->SetLabel(DayLabel(d));
        for (int w = 0; w < workTypes; ++w)
            series->SetData(w, d < kReported ? 100.0f - 2.0f * float(d) - 5.0f * float(w) : 0.0f);
        chart->AddSeries(std::move(series));
    }
    chart->SetRange(0, 100, 10);
    // One matrix row per work type and one column per unreported day (20), filled with 0.2 -
    // 0.01c: from 0.2 in column 0 down to 0.01 in column 19.
    km::ExtrapolationData& matrix = chart->GetExtrapolationData();
    matrix.SetSize(size_t(workTypes), size_t(kDays - kReported));
    for (size_t r = 0; r < size_t(workTypes); ++r)
        for (size_t c = 0; c < size_t(kDays - kReported); ++c)
            matrix.Cell(r, c) = 0.2f - 0.01f * float(c);
    return chart;
}

// The mouse is placed once before the loop, so every timed rendering includes the hover test and
// the highlight. The "hovered" counter is 1 when hover text exists afterwards, showing whether the
// point hit an item.
void RenderHovered(benchmark::State& state, km::CGraph& chart, int x, int y) {
    chart.TrackMouse(x, y);
    for (auto _ : state)
        benchmark::DoNotOptimize(chart.RenderImage());
    state.counters["hovered"] = chart.GetHoverText().empty() ? 0 : 1;
}

void BM_TrackChart60Days(benchmark::State& state) {
    auto chart = MakeTrackChart();
    // An untimed first rendering comes before ColumnX and ValueToY are read to place the mouse.
    chart->RenderImage();
    // The dot of the remaining work on day 20.
    RenderHovered(state, *chart, chart->ColumnX(20), chart->ValueToY(600.0f - 9.0f * 19));
}
BENCHMARK(BM_TrackChart60Days)->Unit(benchmark::kMillisecond);

void BM_StackedBurnDown60Days(benchmark::State& state) {
    auto chart = MakeStackedBurnDown();
    // A third of the way across and two thirds down the full-screen chart.
    RenderHovered(state, *chart, kScreenWidth / 3, kScreenHeight * 2 / 3);
}
BENCHMARK(BM_StackedBurnDown60Days)->Unit(benchmark::kMillisecond);

void BM_RowBars60DaysBy5WorkTypes(benchmark::State& state) {
    auto chart = MakeRowBars(5);
    RenderHovered(state, *chart, kScreenWidth / 3, kScreenHeight * 2 / 3);
}
BENCHMARK(BM_RowBars60DaysBy5WorkTypes)->Unit(benchmark::kMillisecond);

// The width and height stay 0 for every call, and the same vector receives each PNG; the "bytes"
// counter reports the size of the last one.
void BM_RenderToPng(benchmark::State& state) {
    auto chart = MakeBurnDown(30);
    double widthCm = 0, heightCm = 0;
    std::vector<unsigned char> png;
    for (auto _ : state) {
        chart->RenderToPng(widthCm, heightCm, png);
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = double(png.size());
}
BENCHMARK(BM_RenderToPng)->Unit(benchmark::kMillisecond);

}  // namespace

// Hands the command line to the widget benchmark runner, which supplies the application these
// charts need.
int main(int argc, char** argv) {
    return km::bench::RunWidgetBenchmarks(argc, argv);
}
