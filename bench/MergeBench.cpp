// Three-way merge of two versions of the generated large project against
// their base, each version with a few hundred scattered edits that do not
// conflict, at a tenth, half and all of the project's iterations (50 of 50
// stories of 20 tasks, 60 work days). The merge should grow linearly with
// the project: the edits stay the same in number.
//
// Peak memory is the most heap the merge held above what was in use when it
// started, counted by this program's own operator new; most of it is the
// result project itself. A deep copy of one version is the floor.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "generator/HeapCounter.h"
#include "generator/ProjectGenerator.h"
#include "model/Iteration.h"
#include "model/Project.h"

namespace {

using km::Project;

constexpr int kEditsPerSide = 300;

std::vector<km::Task*> AllTasks(Project& project) {
    std::vector<km::Task*> tasks;
    for (auto& iteration : project.iterations) {
        for (auto& story : iteration->stories) {
            for (auto& task : story->tasks)
                tasks.push_back(task.get());
        }
    }
    return tasks;
}

// Side 0 edits even-numbered tasks of the flat list, side 1 odd ones, so
// the two never touch the same value; the stride scatters them over every
// iteration.
void ScatterEdits(Project& project, int side) {
    std::vector<km::Task*> tasks = AllTasks(project);
    const size_t half = tasks.size() / 2;
    for (int k = 0; k < kEditsPerSide; ++k) {
        km::Task& task = *tasks[2 * ((static_cast<size_t>(k) * 7919 + 13 * side) % half) + side];
        switch (k % 3) {
            case 0: task.name += side ? " (local)" : " (other)"; break;
            case 1: task.estimation += 1.0f; break;
            default:
                if (!task.days.empty())
                    task.days.front().done += 0.5f;
                else
                    task.description = "edited";
                break;
        }
        if (k % 10 == 0)
            task.owner->description += side ? " local" : " other";
    }
}

struct Sample {
    std::unique_ptr<Project> base, other, local;
};

Sample& GetSample(int iterations, bool scrum) {
    // Kept to the end of the process on purpose: a project destroyed during
    // exit would draw a GUID after the crypto library has shut down.
    static auto* samples = new std::map<std::pair<int, bool>, Sample>;
    Sample& sample = (*samples)[{iterations, scrum}];
    if (!sample.base) {
        km::bench::GeneratorOptions options;
        options.iterations = iterations;
        options.scrum = scrum;
        sample.base = km::bench::GenerateProject(options);
        sample.base->MarkAllSynchronized();
        sample.other = std::make_unique<Project>();
        sample.other->CopyFrom(*sample.base);
        sample.local = std::make_unique<Project>();
        sample.local->CopyFrom(*sample.base);
        ScatterEdits(*sample.other, 0);
        ScatterEdits(*sample.local, 1);
    }
    return sample;
}

void BM_MergeProjects(benchmark::State& state) {
    Sample& s = GetSample(static_cast<int>(state.range(0)), state.range(1) != 0);
    size_t worst = 0;
    size_t tasks = AllTasks(*s.base).size();
    for (auto _ : state) {
        state.PauseTiming();
        auto result = std::make_unique<Project>();
        state.ResumeTiming();
        const size_t start = km::bench::HeapInUse();
        km::bench::ResetHeapPeak(start);
        if (!result->MergeProjects(*s.other, *s.local, *s.base))
            state.SkipWithError("merge conflict");
        worst = std::max(worst, km::bench::HeapPeak() - start);
        state.PauseTiming();
        result.reset();
        state.ResumeTiming();
    }
    state.counters["tasks"] = static_cast<double>(tasks);
    state.counters["peak_heap_MB"] = static_cast<double>(worst) / (1 << 20);
    state.counters["ns_per_task"] =
        benchmark::Counter(static_cast<double>(tasks),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MergeProjects)
    ->ArgsProduct({{5, 25, 50}, {0, 1}})
    ->ArgNames({"iterations", "scrum"})
    ->Unit(benchmark::kMillisecond);

// The floor: a deep copy of one version builds the same result objects.
void BM_CopyFloor(benchmark::State& state) {
    Sample& s = GetSample(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = std::make_unique<Project>();
        state.ResumeTiming();
        copy->CopyFrom(*s.local);
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopyFloor)
    ->ArgsProduct({{5, 25, 50}, {0, 1}})
    ->ArgNames({"iterations", "scrum"})
    ->Unit(benchmark::kMillisecond);

// Taking a merge in, as a document does once the merge is made: the
// document's project (a copy of the base) gets the result's content and the
// result goes. A copy builds every object again; moving the content builds
// nothing (so it cannot run out of memory halfway) and marks the objects
// changed, as the copy does. Timed with the freeing of what the document
// held before.
void BM_TakeMergeIn(benchmark::State& state) {
    Sample& s = GetSample(50, false);
    const bool move = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto document = std::make_unique<Project>();
        document->CopyFrom(*s.base);
        auto merged = std::make_unique<Project>();
        merged->CopyFrom(*s.local);
        state.ResumeTiming();
        if (move) {
            document->MoveContentFrom(*merged);
            for (auto& iteration : document->iterations)
                iteration->MarkModified(true);
        } else {
            document->CopyFrom(*merged);
        }
        merged.reset();
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TakeMergeIn)->ArgName("move")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
