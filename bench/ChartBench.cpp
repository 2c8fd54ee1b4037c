// Cost of painting a chart. Every mouse move over a chart page renders the
// whole chart once (to find the item under the mouse), and every export
// renders it again and encodes it as PNG.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "charts/control/CGraph.h"

namespace {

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

void BM_RenderChart(benchmark::State& state) {
    auto chart = MakeBurnDown(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(chart->RenderImage());
}
BENCHMARK(BM_RenderChart)->Arg(10)->Arg(30)->Arg(120)->Unit(benchmark::kMillisecond);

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

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
