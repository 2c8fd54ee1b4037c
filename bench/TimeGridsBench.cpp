// The iteration grid over a large sprint: 50 stories of 20 tasks with 60
// passed work days, rebuilt and filled as its page does, and validated once,
// in XP and SCRUM; the heap that the filled grid holds.
#include "WidgetBenchMain.h"
#include "generator/HeapCounter.h"
#include "generator/ProjectGenerator.h"
#include "grid/IterationGrid.h"
#include "grid/StoryGrid.h"
#include "model/Iteration.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace km;

struct Sprint {
    explicit Sprint(bool scrum) {
        bench::GeneratorOptions options;
        options.iterations = 0;
        options.storiesPerIteration = 50;
        options.tasksPerStory = 20;
        options.workDays = 60;
        options.scrum = scrum;
        project = bench::GenerateProject(options);
        iteration = bench::GenerateIteration(*project, options, 0, options.workDays);
    }
    std::unique_ptr<Project> project;
    IterationPtr iteration;
};

Sprint& Shared(bool scrum) {
    static Sprint xp(false), scrumSprint(true);
    return scrum ? scrumSprint : xp;
}

// Construction, Rebuild and the first LoadValues: what selecting the tab costs.
void BM_IterationGridRebuildAndFill(benchmark::State& state) {
    Sprint& sprint = Shared(state.range(0) != 0);
    size_t peak = 0;
    for (auto _ : state) {
        const size_t base = bench::HeapInUse();
        bench::ResetHeapPeak(base);
        IterationGrid grid(nullptr, sprint.iteration.get());
        grid.Rebuild();
        grid.LoadValues();
        benchmark::DoNotOptimize(grid.GetRowCount());
        state.PauseTiming();
        peak = std::max(peak, bench::HeapPeak() - base);
        state.counters["held_MB"] = static_cast<double>(bench::HeapInUse() - base) / (1 << 20);
        state.ResumeTiming();
    }
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1 << 20);
    state.SetLabel(state.range(0) ? "SCRUM" : "XP");
}
BENCHMARK(BM_IterationGridRebuildAndFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The refill after an apply (LoadValues alone).
void BM_IterationGridLoadValues(benchmark::State& state) {
    Sprint& sprint = Shared(state.range(0) != 0);
    IterationGrid grid(nullptr, sprint.iteration.get());
    grid.Rebuild();
    grid.LoadValues();
    for (auto _ : state)
        grid.LoadValues();
    state.SetLabel(state.range(0) ? "SCRUM" : "XP");
}
BENCHMARK(BM_IterationGridLoadValues)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One validation pass over every task row, as every idle update runs it.
void BM_IterationGridValidate(benchmark::State& state) {
    Sprint& sprint = Shared(state.range(0) != 0);
    IterationGrid grid(nullptr, sprint.iteration.get());
    grid.Rebuild();
    grid.LoadValues();
    std::u16string message;
    unsigned id = 0;
    bool edit = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(grid.Validate(message, id, edit));
    state.SetLabel(state.range(0) ? "SCRUM" : "XP");
}
BENCHMARK(BM_IterationGridValidate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StoryGridRebuildAndFill(benchmark::State& state) {
    Sprint& sprint = Shared(state.range(0) != 0);
    for (auto _ : state) {
        StoryGrid grid(nullptr, sprint.iteration->stories.front().get());
        grid.Rebuild();
        grid.LoadValues();
        benchmark::DoNotOptimize(grid.GetRowCount());
    }
    state.SetLabel(state.range(0) ? "SCRUM" : "XP");
}
BENCHMARK(BM_StoryGridRebuildAndFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return km::bench::RunWidgetBenchmarks(argc, argv);
}
