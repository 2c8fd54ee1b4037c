// One refresh of an iteration's grids and charts: every figure for every day
// and every work type of one iteration of 50 stories x 20 tasks, the track
// series, and the project's largest remaining work over 40 chart columns of
// the generated project (50 such iterations), asked day by day through the
// single-day queries and again through the one-pass ones. Arguments: work
// days per iteration (30, 60, 120) and 0 for XP, 1 for SCRUM.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <utility>

#include "generator/ProjectGenerator.h"
#include "model/figures/ChartWorkTypes.h"
#include "model/figures/ExtrapolationSector.h"

namespace {

using namespace km;

// Projects are generated once per shape and kept for every run; they are
// never destroyed, since a project's destructor needs the crypto library,
// which is cleaned up before static objects at exit.
const Project& GeneratedProject(int workDays, bool scrum) {
    static auto* projects = new std::map<std::pair<int, bool>, std::unique_ptr<Project>>;
    auto& project = (*projects)[{workDays, scrum}];
    if (!project) {
        bench::GeneratorOptions options;
        options.workDays = workDays;
        options.scrum = scrum;
        project = bench::GenerateProject(options);
    }
    return *project;
}

// The last iteration, tracked to half its days, so that every figure has
// passed days and days to extrapolate.
const Iteration& TrackedIteration(const benchmark::State& state) {
    return *GeneratedProject(static_cast<int>(state.range(0)), state.range(1) != 0).iterations.back();
}

constexpr int32_t kWorkTypes[] = {-1, 0, 1, 2};

// What the time-reporting, status and summary grids and the burn-down
// charts ask day by day.
void DayByDayFigures(const Iteration& it) {
    const int workDays = it.GetWorkDayCount();
    for (int32_t w : kWorkTypes) {
        for (int k = 0; k <= workDays; ++k) {
            for (ScopeKind scope : {ScopeAll, ScopeInitial, ScopeChanges}) {
                benchmark::DoNotOptimize(it.GetDoneSum(w, k, scope));
                benchmark::DoNotOptimize(it.GetEstimateSum(k, w, scope));
            }
        }
        for (int k = 1; k <= workDays; ++k) {
            benchmark::DoNotOptimize(it.GetProjectedDoneSum(k, w));
            benchmark::DoNotOptimize(it.GetTrackUponWorkLeft(w, k));
        }
    }
    for (int k = 1; k <= workDays; ++k)
        benchmark::DoNotOptimize(it.GetScopeChangeOnDay(k));
}

// The same day figures through the one-pass queries: the day sums of every
// work type and scope with GetDaySums, the track values with GetTrackSeries,
// and day by day only the projected done work and the track value upon
// work left of the track chart's work type, which it asks that way.
void OnePassDayFigures(const Iteration& it) {
    const int workDays = it.GetWorkDayCount();
    std::vector<float> done, estimate, future, past;
    for (int32_t w : kWorkTypes) {
        for (ScopeKind scope : {ScopeAll, ScopeInitial, ScopeChanges}) {
            it.GetDaySums(w, scope, workDays, done, estimate);
            benchmark::DoNotOptimize(done.data());
        }
        TrackChartWorkType = w;
        it.GetTrackSeries(future, past);
        benchmark::DoNotOptimize(future.data());
    }
    TrackChartWorkType = -1;
    for (int k = 1; k <= workDays; ++k) {
        benchmark::DoNotOptimize(it.GetProjectedDoneSum(k, -1));
        benchmark::DoNotOptimize(it.GetTrackUponWorkLeft(-1, k));
        benchmark::DoNotOptimize(it.GetScopeChangeOnDay(k));
    }
}

// The figures asked once per work type, the workload table and the series.
void WholeIterationFigures(const Iteration& it) {
    std::vector<float> actual, extrapolated, velocity, future, past, daily;
    for (int32_t w : kWorkTypes) {
        benchmark::DoNotOptimize(it.FormatLoadFactor(w));
        benchmark::DoNotOptimize(it.FormatAverageDailyDone(w));
        benchmark::DoNotOptimize(it.GetPredictedDeviation(w));
        benchmark::DoNotOptimize(it.GetMaxScope(w));
        it.GetExtrapolatedRemaining(w, actual, extrapolated);
        it.GetVelocitySeries(w, velocity);
        const std::vector<double> sample(velocity.begin(), velocity.end());
        benchmark::DoNotOptimize(UpperConfidenceBound(sample));
        const int percent = TruncateMarginPercent(RelativeMarginPercent(sample));
        TrackChartWorkType = w;
        it.GetTrackSeries(future, past);
        it.GetProjectedDailyDone(percent, daily);
    }
    TrackChartWorkType = -1;
    std::vector<int32_t> order;
    it.GetWorkTypesByRemainingShare(order);
    std::vector<std::string> names;
    it.GetAssigneeNames(names);
    for (const std::string& name : names) {
        benchmark::DoNotOptimize(it.GetAssigneeDone(name));
        benchmark::DoNotOptimize(it.GetAssigneeToDo(name));
        benchmark::DoNotOptimize(it.GetAssigneeDoneOnLastDay(name));
    }
}

// The project burn-down: totals and the largest remaining work of 40
// columns spanning the project's calendar.
void ProjectChartFigures(const Project& project) {
    const Date start = project.GetStartDate();
    const Date end = project.iterations.back()->workDay.back();
    const int days = static_cast<int>((end - start) / kSecondsPerDay) + 1;
    const int span = (days + 39) / 40;
    for (int column = 0; column < 40; ++column)
        benchmark::DoNotOptimize(project.GetTotalMaxRemaining(start + column * span * kSecondsPerDay, span));
    benchmark::DoNotOptimize(project.GetTotalDone(-1));
    benchmark::DoNotOptimize(project.GetTotalRemaining(-1));
    benchmark::DoNotOptimize(project.GetTotalScope(-1));
    benchmark::DoNotOptimize(project.GetTotalBudget());
}

void BM_IterationRefresh(benchmark::State& state) {
    const Project& project = GeneratedProject(static_cast<int>(state.range(0)), state.range(1) != 0);
    const Iteration& it = *project.iterations.back();
    for (auto _ : state) {
        DayByDayFigures(it);
        WholeIterationFigures(it);
        ProjectChartFigures(project);
    }
}

void BM_IterationRefreshOnePass(benchmark::State& state) {
    const Project& project = GeneratedProject(static_cast<int>(state.range(0)), state.range(1) != 0);
    const Iteration& it = *project.iterations.back();
    for (auto _ : state) {
        OnePassDayFigures(it);
        WholeIterationFigures(it);
        ProjectChartFigures(project);
    }
}

void BM_DayByDayFigures(benchmark::State& state) {
    const Iteration& it = TrackedIteration(state);
    for (auto _ : state)
        DayByDayFigures(it);
}

void BM_WholeIterationFigures(benchmark::State& state) {
    const Iteration& it = TrackedIteration(state);
    for (auto _ : state)
        WholeIterationFigures(it);
}

void BM_ProjectChartFigures(benchmark::State& state) {
    const Project& project = GeneratedProject(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        ProjectChartFigures(project);
}

// The grids' day sums of one work type and scope: day by day, and in one
// pass with GetDaySums.
void BM_DaySumsDayByDay(benchmark::State& state) {
    const Iteration& it = TrackedIteration(state);
    for (auto _ : state) {
        for (int k = 0; k <= it.GetWorkDayCount(); ++k) {
            benchmark::DoNotOptimize(it.GetDoneSum(-1, k, ScopeAll));
            benchmark::DoNotOptimize(it.GetEstimateSum(k, -1, ScopeAll));
        }
    }
}

void BM_DaySumsOnePass(benchmark::State& state) {
    const Iteration& it = TrackedIteration(state);
    std::vector<float> done, estimate;
    for (auto _ : state) {
        it.GetDaySums(-1, ScopeAll, it.GetWorkDayCount(), done, estimate);
        benchmark::DoNotOptimize(done.data());
    }
}

void Shapes(benchmark::internal::Benchmark* b) {
    for (int scrum : {0, 1}) {
        for (int days : {30, 60, 120})
            b->Args({days, scrum});
    }
    b->ArgNames({"days", "scrum"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_IterationRefresh)->Apply(Shapes);
BENCHMARK(BM_IterationRefreshOnePass)->Apply(Shapes);
BENCHMARK(BM_DayByDayFigures)->Apply(Shapes);
BENCHMARK(BM_WholeIterationFigures)->Apply(Shapes);
BENCHMARK(BM_ProjectChartFigures)->Apply(Shapes);
BENCHMARK(BM_DaySumsDayByDay)->Apply(Shapes);
BENCHMARK(BM_DaySumsOnePass)->Apply(Shapes);

}  // namespace

BENCHMARK_MAIN();
