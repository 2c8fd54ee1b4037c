// Refreshing the program's charts from the generated large project (a
// page refreshes its chart when it opens, after every apply and on every
// filter change), and one hover over a full-screen chart (every mouse move
// renders the whole chart once).

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>

#include "WidgetBenchMain.h"
#include "charts/ProjectScopeGraph.h"
#include "charts/ScopeGraph.h"
#include "charts/ScopeGraph3.h"
#include "charts/TrackGraph.h"
#include "generator/ProjectGenerator.h"

namespace {

km::Project& Large(bool scrum) {
    static std::unique_ptr<km::Project> projects[2];
    auto& project = projects[scrum ? 1 : 0];
    if (!project) {
        km::bench::GeneratorOptions options;
        options.scrum = scrum;
        project = km::bench::GenerateProject(options);
    }
    return *project;
}

// The last iteration: tracked half way, so every chart has passed and
// later days, an extrapolation and a sector.
km::Iteration* LastIteration(bool scrum) {
    return Large(scrum).iterations.back().get();
}

void BM_ScopeGraph(benchmark::State& state) {
    km::ScopeGraph chart(LastIteration(state.range(0) != 0));
    for (auto _ : state)
        chart.RefreshGraph();
}
BENCHMARK(BM_ScopeGraph)->Arg(0)->Arg(1)->ArgName("scrum")->Unit(benchmark::kMillisecond);

void BM_ScopeGraph3(benchmark::State& state) {
    const bool scrum = state.range(0) != 0;
    km::ScopeGraph3 chart(LastIteration(scrum), Large(scrum).workTypes.get());
    for (auto _ : state)
        chart.RefreshGraph();
}
BENCHMARK(BM_ScopeGraph3)->Arg(0)->Arg(1)->ArgName("scrum")->Unit(benchmark::kMillisecond);

void BM_TrackGraph(benchmark::State& state) {
    km::TrackGraph chart(LastIteration(state.range(0) != 0));
    for (auto _ : state)
        chart.RefreshGraph();
}
BENCHMARK(BM_TrackGraph)->Arg(0)->Arg(1)->ArgName("scrum")->Unit(benchmark::kMillisecond);

void BM_ProjectScopeGraph(benchmark::State& state) {
    km::ProjectScopeGraph chart(&Large(state.range(0) != 0));
    for (auto _ : state)
        chart.RefreshGraph();
}
BENCHMARK(BM_ProjectScopeGraph)->Arg(0)->Arg(1)->ArgName("scrum")->Unit(benchmark::kMillisecond);

// The mouse moves over a full-screen burn-down: one hover test and one
// rendering of the whole chart.
void BM_HoverBurnDown(benchmark::State& state) {
    km::ScopeGraph chart(LastIteration(false));
    chart.resize(1920, 1080);
    chart.RefreshGraph();
    int x = 300;
    for (auto _ : state) {
        chart.TrackMouse(x, 700);
        x = x == 300 ? 900 : 300;
    }
}
BENCHMARK(BM_HoverBurnDown)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return km::bench::RunWidgetBenchmarks(argc, argv);
}
