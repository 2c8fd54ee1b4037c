// Building a large project, copying it whole, moving the track date of an
// iteration of 1,000 tasks, and keeping its day records as the grids show
// them (the pass every open and every project-level apply makes).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "generator/ProjectGenerator.h"
#include "model/ShownDayRecords.h"

namespace {

using km::bench::GenerateProject;
using km::bench::GeneratorOptions;

double PeakRssMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

GeneratorOptions Options(const benchmark::State& state) {
    GeneratorOptions options;
    options.scrum = state.range(0) != 0;
    return options;
}

void BM_GenerateProject(benchmark::State& state) {
    for (auto _ : state) {
        auto project = GenerateProject(Options(state));
        benchmark::DoNotOptimize(project.get());
    }
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
}
BENCHMARK(BM_GenerateProject)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ProjectCopyFrom(benchmark::State& state) {
    auto source = GenerateProject(Options(state));
    for (auto _ : state) {
        km::Project copy;
        copy.CopyFrom(*source);
        benchmark::DoNotOptimize(copy.iterations.data());
    }
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
}
BENCHMARK(BM_ProjectCopyFrom)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 50 stories of 20 tasks; each step moves the track date one work day
// forward or back, so every task and count list is resized.
void BM_SetTrackDate1000Tasks(benchmark::State& state) {
    GeneratorOptions options = Options(state);
    options.iterations = 1;
    auto project = GenerateProject(options);
    km::Iteration& iteration = *project->iterations[0];
    const km::Date early = iteration.workDay[29];
    const km::Date late = iteration.workDay[30];
    bool forward = true;
    for (auto _ : state) {
        iteration.SetTrackDate(forward ? late : early);
        forward = !forward;
    }
    state.counters["tasks"] = 1000;
}
BENCHMARK(BM_SetTrackDate1000Tasks)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

// The pass over 50,000 tasks whose records already are as shown, as after
// the first open or apply; the first pass's changes are counted.
void BM_NormaliseDayRecords(benchmark::State& state) {
    auto project = GenerateProject(Options(state));
    state.counters["first_pass_changed"] = km::NormaliseDayRecords(*project, false) ? 1 : 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(km::NormaliseDayRecords(*project, true));
    state.counters["tasks"] = 50000;
}
BENCHMARK(BM_NormaliseDayRecords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
