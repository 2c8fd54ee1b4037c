// Writing and reading the generated large project in the binary format, in
// file mode (code-page text, as files and the server's binary form) and in
// snapshot mode (undo images), through memory and through a real file; and,
// as the floor, a plain copy of the same number of bytes. A save to that
// form with a long project name shows what the code-page conversion and the
// loss scan cost when the name lies inside the code page and when it lies
// outside it.
//
// Peak memory is the most heap the operation held above what was in use
// when it started, counted by this program's own operator new.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/TextEncoding.h"
#include "generator/HeapCounter.h"
#include "generator/ProjectGenerator.h"
#include "model/binary/BinaryFormatLoss.h"
#include "model/binary/BinaryProjectFormat.h"
#include "model/binary/BinarySnapshot.h"

namespace {

using km::Project;

struct Sample {
    std::unique_ptr<Project> project;
    std::vector<uint8_t> file;
    std::vector<uint8_t> snapshot;
};

Sample& GetSample(bool scrum) {
    // Kept to the end of the process on purpose: a project destroyed during
    // exit would draw a GUID after the crypto library has shut down.
    static Sample* samples = new Sample[2];
    Sample& sample = samples[scrum ? 1 : 0];
    if (!sample.project) {
        km::bench::GeneratorOptions options;
        options.scrum = scrum;
        sample.project = km::bench::GenerateProject(options);
        km::WriteBinaryProject(*sample.project, sample.file);
        km::SaveSnapshotImage(*sample.project, sample.snapshot);
    }
    return sample;
}

std::string TempPath() {
    return (std::filesystem::temp_directory_path() / ("km_bench_" + std::to_string(getpid()) + ".qvl"))
        .string();
}

// Runs `op` once per iteration and reports its throughput over `bytes` and
// the largest heap it held above its starting point.
template <typename Op>
void Measure(benchmark::State& state, size_t bytes, Op op) {
    size_t worst = 0;
    for (auto _ : state) {
        size_t base = km::bench::HeapInUse();
        km::bench::ResetHeapPeak(base);
        op();
        worst = std::max(worst, km::bench::HeapPeak() - base);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["bytes_MB"] = static_cast<double>(bytes) / (1 << 20);
    state.counters["peak_heap_MB"] = static_cast<double>(worst) / (1 << 20);
}

// Writes go to a fresh buffer each time (reuse 0), or to one that keeps its
// capacity between writes (reuse 1), as the undo history keeps its buffers.
void PrepareBuffer(std::vector<uint8_t>& out, const benchmark::State& state) {
    if (state.range(1) == 0)
        std::vector<uint8_t>().swap(out);
}

void BM_WriteFileMode(benchmark::State& state) {
    Sample& s = GetSample(state.range(0));
    std::vector<uint8_t> out;
    if (state.range(1) == 1)
        km::WriteBinaryProject(*s.project, out);  // the buffer has grown before timing
    Measure(state, s.file.size(), [&] {
        PrepareBuffer(out, state);
        km::WriteBinaryProject(*s.project, out);
        benchmark::DoNotOptimize(out.data());
    });
}

void BM_ReadFileMode(benchmark::State& state) {
    Sample& s = GetSample(state.range(0));
    Measure(state, s.file.size(), [&] {
        Project project;
        if (!km::ReadBinaryProject(project, s.file))
            state.SkipWithError("read failed");
    });
}

void BM_WriteSnapshot(benchmark::State& state) {
    Sample& s = GetSample(state.range(0));
    std::vector<uint8_t> out;
    if (state.range(1) == 1)
        km::SaveSnapshotImage(*s.project, out);
    Measure(state, s.snapshot.size(), [&] {
        PrepareBuffer(out, state);
        km::SaveSnapshotImage(*s.project, out);
        benchmark::DoNotOptimize(out.data());
    });
}

void BM_ReadSnapshot(benchmark::State& state) {
    Sample& s = GetSample(state.range(0));
    Measure(state, s.snapshot.size(), [&] {
        Project project;
        if (!km::LoadSnapshotImage(project, s.snapshot))
            state.SkipWithError("read failed");
    });
}

void BM_WriteDiskFile(benchmark::State& state) {
    Sample& s = GetSample(state.range(0));
    std::string path = TempPath();
    Measure(state, s.file.size(), [&] {
        if (!km::WriteBinaryProjectFile(*s.project, path))
            state.SkipWithError("write failed");
    });
    std::filesystem::remove(path);
}

void BM_ReadDiskFile(benchmark::State& state) {
    Sample& s = GetSample(state.range(0));
    std::string path = TempPath();
    km::WriteBinaryProjectFile(*s.project, path);
    Measure(state, s.file.size(), [&] {
        Project project;
        if (!km::ReadBinaryProjectFile(project, path))
            state.SkipWithError("read failed");
    });
    std::filesystem::remove(path);
}

// The floor: copying as many bytes as the file holds.
void BM_PlainCopy(benchmark::State& state) {
    Sample& s = GetSample(state.range(0));
    Measure(state, s.file.size(), [&] {
        std::vector<uint8_t> copy(s.file);
        benchmark::DoNotOptimize(copy.data());
    });
}

// A million characters that windows-1252 holds (the Latin-1 letters), or
// that it lacks (CJK ideographs mixed with Polish letters), as UTF-8.
std::string LongName(bool outside) {
    static constexpr char16_t kPolish[] = u"\u0105\u0107\u0119\u0142\u0144\u015B\u017A\u017C";
    std::u16string wide(1'000'000, u' ');
    for (size_t i = 0; i < wide.size(); ++i) {
        if (!outside)
            wide[i] = static_cast<char16_t>(0xC0 + i % 0x40);
        else
            wide[i] = i % 4 == 3 ? kPolish[i / 4 % 8] : static_cast<char16_t>(0x4E00 + i % 0x5000);
    }
    return km::WideToUtf8(wide);
}

// What a save to the binary form does with a project: names its losses,
// then writes its image.
void BM_SaveLongName(benchmark::State& state) {
    km::bench::GeneratorOptions options;
    options.iterations = 1;
    options.storiesPerIteration = 1;
    options.tasksPerStory = 1;
    auto project = km::bench::GenerateProject(options);
    project->name = LongName(state.range(0) != 0);
    std::vector<uint8_t> out;
    Measure(state, project->name.size(), [&] {
        km::BinaryFormatLoss loss = km::FindBinaryFormatLoss(*project);
        benchmark::DoNotOptimize(loss.characters);
        if (!km::WriteBinaryProject(*project, out))
            state.SkipWithError("write failed");
    });
}

#define KM_BINARY_BENCH(name)           \
    BENCHMARK(name)                     \
        ->ArgName("scrum")              \
        ->Arg(0)                        \
        ->Arg(1)                        \
        ->Unit(benchmark::kMillisecond) \
        ->MeasureProcessCPUTime()       \
        ->UseRealTime()

KM_BINARY_BENCH(BM_PlainCopy);
#define KM_BINARY_WRITE_BENCH(name)     \
    BENCHMARK(name)                     \
        ->ArgNames({"scrum", "reuse"})  \
        ->ArgsProduct({{0, 1}, {0, 1}}) \
        ->Unit(benchmark::kMillisecond) \
        ->MeasureProcessCPUTime()       \
        ->UseRealTime()

KM_BINARY_WRITE_BENCH(BM_WriteFileMode);
KM_BINARY_BENCH(BM_ReadFileMode);
KM_BINARY_WRITE_BENCH(BM_WriteSnapshot);
KM_BINARY_BENCH(BM_ReadSnapshot);
KM_BINARY_BENCH(BM_WriteDiskFile);
KM_BINARY_BENCH(BM_ReadDiskFile);
BENCHMARK(BM_SaveLongName)
    ->ArgName("outside")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
