// One undo step of a task and one of the whole project, on the generated
// large project (50 iterations of 50 stories of 20 tasks) and, for the
// task, on a one-iteration project to show that its cost does not follow
// the project's size. Each measured round takes the snapshot, edits,
// records the step, undoes it and redoes it. The project is synchronized,
// as an opened file is; the project step is also measured as the first
// step after an open (with and without the image buffers an open prepares)
// and with a save between the step and its undo.
//
// Peak memory is the most heap the round held above what was in use when
// it started, counted by this program's own operator new; after an open,
// held_MB is what the history keeps once the round is over. The same for
// the process's resident memory: rss_peak_MB above the start of the round
// (the kernel's high-water mark, reset at each round), and after an open
// rss_held_MB, what stays resident once the round is over.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "HistoryDigests.h"
#include "ProcessMemory.h"
#include "generator/HeapCounter.h"
#include "generator/ProjectGenerator.h"
#include "model/Project.h"
#include "model/UndoHistory.h"

namespace {

using Clock = std::chrono::steady_clock;
using km::Project;

Project& GetProject(int iterations) {
    // Kept to the end of the process on purpose: a project destroyed during
    // exit would draw a GUID after the crypto library has shut down.
    static Project* large = nullptr;
    static Project* small = nullptr;
    Project*& slot = iterations > 1 ? large : small;
    if (!slot) {
        km::bench::GeneratorOptions options;
        options.iterations = iterations;
        slot = km::bench::GenerateProject(options).release();
    }
    return *slot;
}

// What a step keeps; the bench also builds against the older history,
// whose steps held the patch as plain bytes.
template <typename Patch>
size_t PatchBytes(const Patch& patch) {
    if constexpr (requires { patch.StoredBytes(); })
        return patch.StoredBytes();
    else
        return patch.size();
}

using km::bench::ResetResidentPeak;
using km::bench::ResidentBytes;

size_t Above(size_t now, size_t start) {
    return now > start ? now - start : 0;
}

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Round {
    Clock::duration record{};
    Clock::duration undo{};
    Clock::duration redo{};
    size_t patchBytes = 0;
    size_t peakHeap = 0;
    size_t held = 0;
    size_t peakResident = 0;
    size_t heldResident = 0;
};

// When the measured step comes: after earlier steps, as the first step
// after an open (a fresh history over a synchronized project; prepared: as
// the document's open leaves it, with its image buffers in place), or with
// a save between the step and its undo.
enum class Moment { Later, AfterOpen, AfterPreparedOpen, AfterSave, AfterPreparedOpenAtUserPace };

// A user's next step comes after the digests of the last one are done.
void WaitForDigests(benchmark::State& state, const km::UndoHistory& history) {
    state.PauseTiming();
    km::bench::WaitForHistoryDigests(history);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    state.ResumeTiming();
}

template <typename Edit>
void Step(benchmark::State& state, Project& project, Edit edit, Moment moment = Moment::Later) {
    Round total;
    for (auto _ : state) {
        state.PauseTiming();
        project.MarkAllSynchronized();
        const bool userPace = moment == Moment::AfterPreparedOpenAtUserPace;
        const bool opened = moment == Moment::AfterOpen || moment == Moment::AfterPreparedOpen || userPace;
        size_t before = 0;
        size_t residentBefore = 0;
        if (opened) {
            project.undoHistory.reset();
            before = km::bench::HeapInUse();
            residentBefore = ResidentBytes("VmRSS:");
            project.undoHistory = std::make_unique<km::UndoHistory>();
        }
        if (moment == Moment::AfterPreparedOpen || userPace)
            project.undoHistory->PrepareImageBuffers(project);
        state.ResumeTiming();
        km::UndoHistory& history = *project.undoHistory;
        const size_t base = km::bench::HeapInUse();
        km::bench::ResetHeapPeak(base);
        ResetResidentPeak();
        const size_t residentBase = ResidentBytes("VmRSS:");
        Clock::time_point start = Clock::now();
        if (!edit(history, true))
            state.SkipWithError("recording failed");
        Clock::time_point recorded = Clock::now();
        total.patchBytes = PatchBytes(history.undoStack.back().patch);
        if (moment == Moment::AfterSave)
            project.MarkAllSynchronized();
        const Clock::duration recording = Clock::now() - start;
        if (userPace)
            WaitForDigests(state, history);
        recorded = Clock::now();
        int32_t page = 0, action = 0;
        km::Guid child;
        if (!history.Apply(false, project, page, action, child))
            state.SkipWithError("undo failed");
        Clock::time_point undone = Clock::now();
        if (userPace) {
            WaitForDigests(state, history);
            undone = Clock::now();
        }
        if (!history.Apply(true, project, page, action, child))
            state.SkipWithError("redo failed");
        Clock::time_point redone = Clock::now();
        if (userPace)
            WaitForDigests(state, history);
        // Back to the project the next round starts from.
        if (!history.Apply(false, project, page, action, child))
            state.SkipWithError("second undo failed");
        if (opened) {
            // What the history keeps, not the images the digests still
            // hash: they let those go within a step's time.
            state.PauseTiming();
            km::bench::WaitForHistoryDigests(history);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            state.ResumeTiming();
        }
        total.peakHeap = std::max(total.peakHeap, km::bench::HeapPeak() - base);
        total.peakResident = std::max(total.peakResident, Above(ResidentBytes("VmHWM:"), residentBase));
        if (opened) {
            total.held = std::max(total.held, km::bench::HeapInUse() - before);
            total.heldResident = std::max(total.heldResident, Above(ResidentBytes("VmRSS:"), residentBefore));
        }
        total.record += recording;
        total.undo += undone - recorded;
        total.redo += redone - undone;
        history.ClearUndo();
        history.ClearRedo();
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["record_ms"] = Milliseconds(total.record) / rounds;
    state.counters["undo_ms"] = Milliseconds(total.undo) / rounds;
    state.counters["redo_ms"] = Milliseconds(total.redo) / rounds;
    state.counters["patch_KB"] = static_cast<double>(total.patchBytes) / 1024.0;
    state.counters["peak_heap_MB"] = static_cast<double>(total.peakHeap) / (1 << 20);
    state.counters["rss_peak_MB"] = static_cast<double>(total.peakResident) / (1 << 20);
    if (moment != Moment::Later && moment != Moment::AfterSave) {
        state.counters["held_MB"] = static_cast<double>(total.held) / (1 << 20);
        state.counters["rss_held_MB"] = static_cast<double>(total.heldResident) / (1 << 20);
    }
}

// Arg: iterations of the generated project (1, or 50 for the large one).
void BM_TaskStep(benchmark::State& state) {
    Project& project = GetProject(static_cast<int>(state.range(0)));
    km::Task& task = *project.iterations.back()->stories[10]->tasks[5];
    Step(state, project, [&](km::UndoHistory& history, bool) {
        history.TakeTaskSnapshot(task);
        task.estimation += 1.0f;
        task.name += "!";
        return history.RecordTaskChange(task, 0, false, true, km::UndoChanged, km::Guid{});
    });
}
BENCHMARK(BM_TaskStep)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_ProjectStep(benchmark::State& state) {
    Project& project = GetProject(50);
    Step(state, project, [&](km::UndoHistory& history, bool) {
        history.TakeProjectSnapshot(project);
        project.name += "!";
        return history.RecordProjectChange(project, 0, false, true, km::UndoChanged, km::Guid{});
    });
}
BENCHMARK(BM_ProjectStep)->Unit(benchmark::kMillisecond)->Iterations(3);

// Arg: 0 the first step after an open, 1 a save between step and undo, 2
// the first step after an open that prepared the history's buffers, 3 the
// same with each step after the digests of the one before, as at a user's
// pace.
void BM_ProjectStepFirstAfter(benchmark::State& state) {
    Project& project = GetProject(50);
    const Moment moment = state.range(0) == 0   ? Moment::AfterOpen
                          : state.range(0) == 1 ? Moment::AfterSave
                          : state.range(0) == 2 ? Moment::AfterPreparedOpen
                                                : Moment::AfterPreparedOpenAtUserPace;
    Step(
        state, project,
        [&](km::UndoHistory& history, bool) {
            history.TakeProjectSnapshot(project);
            project.name += "!";
            return history.RecordProjectChange(project, 0, false, true, km::UndoChanged, km::Guid{});
        },
        moment);
}
BENCHMARK(BM_ProjectStepFirstAfter)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The hard case for the delta: removing the first iteration renumbers every
// later one, so the two images differ all along their length.
void BM_ProjectStepRemoveFirstIteration(benchmark::State& state) {
    Project& project = GetProject(50);
    Step(state, project, [&](km::UndoHistory& history, bool) {
        history.TakeProjectSnapshot(project);
        km::IterationPtr first = project.iterations.front();
        project.RemoveIteration(first.get());
        return history.RecordProjectChange(project, 0, false, true, km::UndoBringsChild, first->id);
    });
}
BENCHMARK(BM_ProjectStepRemoveFirstIteration)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
