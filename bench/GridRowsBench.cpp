// The task rows of an iteration grid over a large sprint: 50 stories of 20
// tasks with 60 passed work days (1,000 editable rows, 60,000 day cells),
// filled, checked for changes, validated and saved, in XP and in SCRUM;
// and the budget rows of an iteration with twenty resources.
#include "WidgetBenchMain.h"
#include "generator/ProjectGenerator.h"
#include "grid/BudgetDailyRow.h"
#include "grid/BudgetDateRow.h"
#include "grid/BudgetDayRow.h"
#include "grid/BudgetSumRow.h"
#include "grid/TaskRowBlock.h"
#include "grid/control/GridStore.h"
#include "model/Iteration.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace km;

// Builds one generated iteration of 50 stories by 20 tasks over 60 work days. It lays each story's
// task rows into one shared grid store and fills them once, so the benchmarks begin from populated
// rows.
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
        // Task rows start at grid row 7, and each block starts right after the last row of the
        // block before it, so the blocks sit on consecutive rows.
        int row = 7;
        for (const StoryPtr& story : iteration->stories) {
            blocks.emplace_back();
            // Passes the address of the member grid, so the Sprint must stay at one address for as
            // long as its blocks are used.
            BuildTaskRows(blocks.back(), row, &grid, story.get(), -1, 0);
            row += static_cast<int>(blocks.back().rows.size());
        }
        for (TaskRowBlock& block : blocks)
            FillTaskRows(block);
    }
    std::unique_ptr<Project> project;
    IterationPtr iteration;
    GridStore grid;
    std::vector<TaskRowBlock> blocks;
};

// Both sprints are built on the first call for either flag, which keeps project generation out of
// every timed loop.
Sprint& Shared(bool scrum) {
    static Sprint xp(false), scrumSprint(true);
    return scrum ? scrumSprint : xp;
}

void BM_FillTaskRows(benchmark::State& state) {
    // Argument 0 selects the XP sprint and 1 the SCRUM sprint.
    Sprint& sprint = Shared(state.range(0) != 0);
    for (auto _ : state) {
        for (TaskRowBlock& block : sprint.blocks)
            for (auto& row : block.rows)
                row->FillValues();
    }
    state.SetLabel(state.range(0) ? "SCRUM" : "XP");
}
BENCHMARK(BM_FillTaskRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_IsModified(benchmark::State& state) {
    Sprint& sprint = Shared(state.range(0) != 0);
    for (auto _ : state) {
        bool any = false;
        for (TaskRowBlock& block : sprint.blocks)
            for (auto& row : block.rows)
                any = row->IsModified() || any;
        benchmark::DoNotOptimize(any);
    }
    state.SetLabel(state.range(0) ? "SCRUM" : "XP");
}
BENCHMARK(BM_IsModified)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ValidateTaskRows(benchmark::State& state) {
    Sprint& sprint = Shared(state.range(0) != 0);
    std::u16string message;
    unsigned id = 0;
    bool edit = false;
    for (auto _ : state) {
        bool ok = true;
        for (TaskRowBlock& block : sprint.blocks)
            ok = ValidateTaskRows(block, message, id, edit) && ok;
        benchmark::DoNotOptimize(ok);
    }
    state.SetLabel(state.range(0) ? "SCRUM" : "XP");
}
BENCHMARK(BM_ValidateTaskRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SaveTaskRows(benchmark::State& state) {
    Sprint& sprint = Shared(state.range(0) != 0);
    for (auto _ : state) {
        for (TaskRowBlock& block : sprint.blocks)
            for (auto& row : block.rows)
                row->SaveValues(false);
    }
    state.SetLabel(state.range(0) ? "SCRUM" : "XP");
}
BENCHMARK(BM_SaveTaskRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BudgetRows(benchmark::State& state) {
    // Adds resources to the shared XP iteration, where they stay for the other benchmarks that use
    // it.
    Sprint& sprint = Shared(false);
    Iteration& iteration = *sprint.iteration;
    // Pads the resource list up to twenty; for example, with 3 resources it adds R3 to R19, and on
    // a later run it adds none.
    while (iteration.resources->resources.size() < 20)
        iteration.resources->AddResource("R" + std::to_string(iteration.resources->resources.size()), 1,
                                         25.0f);
    GridStore grid;
    BudgetDateRow date(u"Date:", &grid, &iteration);
    BudgetDayRow day(u"Day:", &grid, &iteration);
    BudgetSumRow sum(u"Sum:", &grid, iteration.resources.get());
    BudgetDailyRow daily(u"Daily:", &grid, iteration.resources.get());
    for (auto _ : state) {
        // Each pass refills all four budget rows: date, day, sum and daily.
        for (BaseRow* row : std::initializer_list<BaseRow*>{&date, &day, &sum, &daily})
            row->FillValues();
    }
}
// Counted in microseconds, since four rows fill far faster than the task blocks.
BENCHMARK(BM_BudgetRows)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return km::bench::RunWidgetBenchmarks(argc, argv);
}
