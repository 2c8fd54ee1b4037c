// A run of failed saves after a lost reply, on the generated large project
// (50 iterations of 50 stories of 20 tasks) in either server form: the
// first upload is stored and its reply lost, then each of 100 saves adds an
// iteration (and, in the second variant, edits ten tasks spread over the
// project) and meets a proxy's error, so that every upload stays kept. What
// the records cost: the time of the first Keep (what every save pays, the
// records being empty after a stored one), of the second (which turns the
// first record into pieces too) and of the later ones; the heap the
// records hold after the run, and at their peak (every record kept so far
// and what a Keep holds at its high point, the copy of the upload that the
// save makes for it included). At the end the server's copy of the first
// upload must still be recognised as the document's own, and how long
// reading that record back and recognising the copy take.
//
// Heap is counted by this program's own operator new and libxml2's
// allocator; zlib's working memory (a few hundred kilobytes a thread while
// pieces are deflated) is not. The bytes the save sends are the save's, not
// the records'.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "generator/HeapCounter.h"
#include "generator/ProjectGenerator.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/binary/BinaryProjectFormat.h"
#include "model/xml/XMLSerializer.h"
#include "shell/document/PendingUploads.h"
#include "shell/document/ServerProjectLoad.h"

namespace {

using km::Project;

constexpr int kFailedSaves = 100;

std::vector<km::Task*> AllTasks(Project& project) {
    std::vector<km::Task*> tasks;
    for (auto& iteration : project.iterations)
        for (auto& story : iteration->stories)
            for (auto& task : story->tasks)
                tasks.push_back(task.get());
    return tasks;
}

// The window's project as opened from the server: made once, kept to the
// end of the process (a project destroyed during exit would draw a GUID
// after the crypto library has shut down).
const Project& Opened() {
    static Project* project = [] {
        std::unique_ptr<Project> generated = km::bench::GenerateProject();
        generated->serverTimestamp = 1000;
        generated->MarkAllSynchronized();
        generated->isNew = false;
        return generated.release();
    }();
    return *project;
}

std::vector<uint8_t> UploadOf(Project& project, bool currentForm) {
    std::vector<uint8_t> bytes;
    const bool ok =
        currentForm ? km::XMLSerializer(&project).Compress(bytes) : km::WriteBinaryProject(project, bytes);
    if (!ok)
        std::abort();
    return bytes;
}

double Megabytes(size_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// range(0): 1 the current form, 0 the older one; range(1): tasks edited
// across the project at each failed save, besides the added iteration.
void BM_FailedSavesAfterALostReply(benchmark::State& state) {
    const bool currentForm = state.range(0) != 0;
    const int edits = static_cast<int>(state.range(1));
    for (auto _ : state) {
        auto project = std::make_unique<Project>();
        project->CopyFrom(Opened());
        km::PendingUploads pending;
        // The first upload, which the server stores; its copy is read at
        // the end.
        project->AddIteration("A-0");
        std::vector<uint8_t> stored = UploadOf(*project, currentForm);
        size_t records = 0;
        size_t peak = 0;
        double firstKeepMs = 0;
        double secondKeepMs = 0;
        double laterKeepsMs = 0;
        std::vector<km::Task*> tasks = AllTasks(*project);
        for (int save = 0; save <= kFailedSaves; ++save) {
            if (save > 0) {
                project->AddIteration("A-" + std::to_string(save));
                for (int k = 0; k < edits; ++k) {
                    km::Task& task = *tasks[(static_cast<size_t>(save) * 7919 + k * 4999) % tasks.size()];
                    task.name += "+";
                }
            }
            std::vector<uint8_t> bytes = save == 0 ? stored : UploadOf(*project, currentForm);
            const size_t handed = bytes.capacity();
            const size_t before = km::bench::HeapInUse();
            km::bench::ResetHeapPeak(before);
            const auto started = std::chrono::steady_clock::now();
            pending.Keep(std::move(bytes), currentForm, *project, &Opened());
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            if (save == 0)
                firstKeepMs = ms;
            else if (save == 1)
                secondKeepMs = ms;
            else
                laterKeepsMs += ms;
            // The bytes handed over are the copy the save makes for the
            // record alone: the records' while Keep holds them.
            peak = std::max(peak, records + handed + (km::bench::HeapPeak() - before));
            records += km::bench::HeapInUse() + handed - before;
        }
        if (pending.Count() != kFailedSaves + 1)
            state.SkipWithError("an upload was dropped");
        Project server;
        km::XMLSerializerPtr serializer;
        if (!km::ReadServerCopy(stored, currentForm, server, serializer).ok)
            std::abort();
        auto started = std::chrono::steady_clock::now();
        const bool readBack = pending.ReadBack(0) != nullptr;
        const double readBackMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        started = std::chrono::steady_clock::now();
        const bool holds = readBack && pending.Holds(server);
        const double holdsMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        if (!holds)
            state.SkipWithError("the stored upload is not recognised");
        state.counters["upload_MB"] = Megabytes(stored.size());
        if (currentForm) {
            // The XML text the upload deflated: its length leads the form.
            size_t text = 0;
            for (size_t i = 0; i < 8; ++i)
                text |= static_cast<size_t>(stored[i]) << (8 * i);
            state.counters["text_MB"] = Megabytes(text);
        }
        state.counters["records_MB"] = Megabytes(records);
        state.counters["records_peak_MB"] = Megabytes(peak);
        state.counters["first_keep_ms"] = firstKeepMs;
        state.counters["second_keep_ms"] = secondKeepMs;
        state.counters["keep_ms"] = laterKeepsMs / (kFailedSaves - 1);
        state.counters["read_back_first_ms"] = readBackMs;
        state.counters["holds_first_ms"] = holdsMs;
    }
}
BENCHMARK(BM_FailedSavesAfterALostReply)
    ->ArgsProduct({{1, 0}, {0, 10}})
    ->ArgNames({"current_form", "edits"})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    xmlMemSetup(km::bench::CountedFree, km::bench::CountedMalloc, km::bench::CountedRealloc,
                km::bench::CountedStrdup);
    xmlInitParser();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
