// The generated large project opened and saved through the document, in
// each file format, with its child frame shown and the tree built: what a
// user waits for on Open, Save and Close, each beside its floor: streaming
// through the same XML without building anything, and writing the same
// bytes. Each benchmark reports the heap it held at its peak above its start
// (C++ and libxml2 allocations). The *AgainstFloor benchmarks alternate the
// document's work with its floor in every round, so that both meet the same
// load: the open with `xmllint --stream` on the file (behind `gzip -dc` for
// the compressed one), the save with one write and fsync of the same bytes;
// their medians of seven and the ratio of each round are reported.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/xmlmemory.h>
#include <libxml/xmlreader.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "WidgetBenchMain.h"
#include "core/GzipStream.h"
#include "generator/ProjectGenerator.h"
#include "model/Project.h"
#include "platform/ScriptedPrompt.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/frame/ChildFrame.h"
#include "shell/tree/TreeView.h"

namespace {

std::atomic<size_t> g_heap{0};
std::atomic<size_t> g_peak{0};

void* Track(void* p) {
    if (p) {
        const size_t now = g_heap += malloc_usable_size(p);
        size_t peak = g_peak.load();
        while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
        }
    }
    return p;
}
void Untrack(void* p) {
    if (p)
        g_heap -= malloc_usable_size(p);
}
void* TrackedMalloc(size_t n) {
    return Track(std::malloc(n));
}
void TrackedFree(void* p) {
    Untrack(p);
    std::free(p);
}
void* TrackedRealloc(void* p, size_t n) {
    Untrack(p);
    return Track(std::realloc(p, n));
}
char* TrackedStrdup(const char* s) {
    const size_t n = std::strlen(s) + 1;
    auto* copy = static_cast<char*>(TrackedMalloc(n));
    if (copy)
        std::memcpy(copy, s, n);
    return copy;
}

}  // namespace

void* operator new(size_t n) {
    if (void* p = Track(std::malloc(n ? n : 1)))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    TrackedFree(p);
}
void operator delete[](void* p) noexcept {
    TrackedFree(p);
}
void operator delete(void* p, size_t) noexcept {
    TrackedFree(p);
}
void operator delete[](void* p, size_t) noexcept {
    TrackedFree(p);
}

namespace {

using namespace km;

const char* const kNames[] = {"large.qvl", "large.kstz", "large.kstt"};

struct Window {
    std::unique_ptr<KestrelmondeDoc> doc;
    std::unique_ptr<ChildFrame> frame;
};

Window MakeWindow() {
    Window w;
    w.doc = std::make_unique<KestrelmondeDoc>();
    w.frame = std::make_unique<ChildFrame>(*w.doc);
    w.frame->resize(1200, 800);
    w.frame->show();
    return w;
}

// The folder of every file the benchmarks write. Never destroyed (the
// process ends with _exit), so main removes it: each run writes some
// hundreds of megabytes.
QTemporaryDir& BenchFolder() {
    static auto* dir = new QTemporaryDir;
    return *dir;
}

// The three files, written once through a document; kept to the end of the
// process.
struct Files {
    std::u16string Path(int kind) const {
        return BenchFolder().filePath(QString::fromLatin1(kNames[kind])).toStdU16String();
    }
};

Files& GetFiles() {
    static auto* files = [] {
        auto* made = new Files;
        Window w = MakeWindow();
        w.doc->GetProject().CopyFrom(*bench::GenerateProject());
        // As an opened file is: the saves write what the file holds.
        w.doc->GetProject().MarkAllSynchronized();
        w.frame->Tree()->RebuildTree();
        for (int kind = 0; kind < 3; ++kind) {
            if (!w.doc->SaveProjectToFile(made->Path(kind), static_cast<StorageKind>(kind)))
                std::abort();
        }
        return made;
    }();
    return *files;
}

void BM_OpenDocument(benchmark::State& state) {
    const std::u16string path = GetFiles().Path(static_cast<int>(state.range(0)));
    size_t worst = 0;
    int nodes = 0;
    for (auto _ : state) {
        const size_t base = g_heap.load();
        g_peak.store(base);
        Window w = MakeWindow();
        if (!w.doc->OnOpenDocument(path))
            state.SkipWithError("open failed");
        QApplication::processEvents();
        worst = std::max(worst, g_peak.load() - base);
        state.PauseTiming();
        nodes = w.frame->Tree()->topLevelItem(0)->childCount();
        w = {};
        state.ResumeTiming();
    }
    state.counters["iterations_shown"] = nodes;
    state.counters["peak_heap_MB"] = static_cast<double>(worst) / (1 << 20);
}
BENCHMARK(BM_OpenDocument)->ArgName("kind")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The compressed file of a project with a tenth of the iterations and of the
// whole one: open time and peak heap should grow by the same factor.
const std::u16string& GrowthFile(int iterations) {
    static std::map<int, std::u16string> paths;
    auto found = paths.find(iterations);
    if (found != paths.end())
        return found->second;
    const std::u16string path =
        BenchFolder().filePath(QString("growth-%1.kstz").arg(iterations)).toStdU16String();
    Window w = MakeWindow();
    bench::GeneratorOptions options;
    options.iterations = iterations;
    w.doc->GetProject().CopyFrom(*bench::GenerateProject(options));
    if (!w.doc->SaveProjectToFile(path, StorageCompressedXml))
        std::abort();
    return paths[iterations] = path;
}

void BM_OpenGrowth(benchmark::State& state) {
    const std::u16string path = GrowthFile(static_cast<int>(state.range(0)));
    size_t worst = 0;
    for (auto _ : state) {
        const size_t base = g_heap.load();
        g_peak.store(base);
        Window w = MakeWindow();
        if (!w.doc->OnOpenDocument(path))
            state.SkipWithError("open failed");
        QApplication::processEvents();
        worst = std::max(worst, g_peak.load() - base);
        state.PauseTiming();
        w = {};
        state.ResumeTiming();
    }
    state.counters["peak_heap_MB"] = static_cast<double>(worst) / (1 << 20);
}
BENCHMARK(BM_OpenGrowth)->ArgName("iterations")->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);

// Opening and dropping the document, timing only the drop.
void BM_CloseDocument(benchmark::State& state) {
    const std::u16string path = GetFiles().Path(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        Window w = MakeWindow();
        if (!w.doc->OnOpenDocument(path))
            state.SkipWithError("open failed");
        QApplication::processEvents();
        state.ResumeTiming();
        w = {};
    }
}
BENCHMARK(BM_CloseDocument)->ArgName("kind")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

std::string FileBytes(const std::u16string& path) {
    std::ifstream in(QString::fromStdU16String(path).toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The floor of an open of the compressed file: inflating it, and reading
// the plain XML with the streaming reader without keeping anything.
void BM_FloorOpen(benchmark::State& state) {
    const std::string compressed = FileBytes(GetFiles().Path(1));
    const std::string plain = FileBytes(GetFiles().Path(2));
    for (auto _ : state) {
        std::string inflated;
        if (!InflateGzip(compressed, inflated))
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(inflated.data());
        inflated = {};
        xmlTextReaderPtr reader = xmlReaderForMemory(plain.data(), static_cast<int>(plain.size()), nullptr,
                                                     nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
        int result = 0;
        while ((result = xmlTextReaderRead(reader)) == 1) {
        }
        xmlFreeTextReader(reader);
        if (result != 0)
            state.SkipWithError("stream failed");
    }
    state.counters["plain_MB"] = static_cast<double>(plain.size()) / (1 << 20);
    state.counters["compressed_MB"] = static_cast<double>(compressed.size()) / (1 << 20);
}
BENCHMARK(BM_FloorOpen)->Unit(benchmark::kMillisecond);

// The floor of a save: the same bytes written from memory with one write
// and synced (compressed at gzip's level 6 for the compressed kind, outside
// the time; the plain bytes are written where they are, with no copy).
void BM_FloorSave(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const std::string plain = FileBytes(GetFiles().Path(2));
    const std::string target = QString::fromStdU16String(GetFiles().Path(kind)).toStdString() + ".floor";
    for (auto _ : state) {
        std::string compressed;
        if (kind == 1 && !DeflateGzip(plain, compressed))
            state.SkipWithError("deflate failed");
        const std::string& bytes = kind == 1 ? compressed : plain;
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            ::fsync(fd) != 0)
            state.SkipWithError("write failed");
        if (fd >= 0)
            ::close(fd);
    }
    std::remove(target.c_str());
}
BENCHMARK(BM_FloorSave)->ArgName("kind")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
// The plain file's open and save beside their floors, medians of seven.
BENCHMARK(BM_FloorSave)
    ->Name("BM_FloorSave/plain")
    ->Arg(2)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_SaveDocument(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const std::u16string path = GetFiles().Path(kind);
    Window w = MakeWindow();
    if (!w.doc->OnOpenDocument(path))
        state.SkipWithError("open failed");
    size_t worst = 0;
    for (auto _ : state) {
        const size_t base = g_heap.load();
        g_peak.store(base);
        w.doc->SetModifiedFlag(true);
        if (!w.doc->SaveProjectToFile(path, static_cast<StorageKind>(kind)))
            state.SkipWithError("save failed");
        worst = std::max(worst, g_peak.load() - base);
    }
    state.counters["peak_heap_MB"] = static_cast<double>(worst) / (1 << 20);
}
BENCHMARK(BM_SaveDocument)->ArgName("kind")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDocument)
    ->Name("BM_SaveDocument/plain")
    ->Arg(2)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDocument)
    ->Name("BM_OpenDocument/plain")
    ->Arg(2)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// ---- Each against its floor, alternated ----

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string Quoted(const std::u16string& path) {
    return "'" + QString::fromStdU16String(path).toStdString() + "'";
}

// The time of a shell command; negative when it failed.
double CommandMilliseconds(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    return status == 0 ? MillisecondsSince(start) : -1.0;
}

// Arg: 1 the compressed file, 2 the plain one.
void BM_OpenAgainstFloor(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const std::u16string path = GetFiles().Path(kind);
    const std::string floor = kind == 1 ? "gzip -dc " + Quoted(path) + " | xmllint --stream --noout -"
                                        : "xmllint --stream --noout " + Quoted(path);
    double floorMs = 0, openMs = 0;
    size_t worst = 0;
    for (auto _ : state) {
        floorMs = CommandMilliseconds(floor + " >/dev/null 2>&1");
        if (floorMs < 0)
            state.SkipWithError("xmllint failed");
        const size_t base = g_heap.load();
        g_peak.store(base);
        const auto start = std::chrono::steady_clock::now();
        Window w = MakeWindow();
        if (!w.doc->OnOpenDocument(path))
            state.SkipWithError("open failed");
        QApplication::processEvents();
        openMs = MillisecondsSince(start);
        worst = std::max(worst, g_peak.load() - base);
        state.PauseTiming();
        w = {};
        state.ResumeTiming();
    }
    const double xmlBytes = static_cast<double>(FileBytes(GetFiles().Path(2)).size());
    state.counters["floor_ms"] = floorMs;
    state.counters["open_ms"] = openMs;
    state.counters["ratio"] = openMs / floorMs;
    state.counters["peak_heap_MB"] = static_cast<double>(worst) / (1 << 20);
    state.counters["peak_per_xml"] = static_cast<double>(worst) / xmlBytes;
}
BENCHMARK(BM_OpenAgainstFloor)
    ->ArgName("kind")
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// How long the window thread answered nothing while the plain file was
// opened: a timer asks it every millisecond, and the longest gap between
// two answers is the longest the user would have waited for a repaint.
void BM_OpenWindowStall(benchmark::State& state) {
    const std::u16string path = GetFiles().Path(2);
    double stallMs = 0, openMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        qint64 last = 0, longest = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        clock.start();
        tick.start();
        Window w = MakeWindow();
        if (!w.doc->OnOpenDocument(path))
            state.SkipWithError("open failed");
        QApplication::processEvents();
        const qint64 end = clock.nsecsElapsed();
        longest = std::max(longest, end - last);
        tick.stop();
        stallMs = static_cast<double>(longest) / 1e6;
        openMs = static_cast<double>(end) / 1e6;
        state.PauseTiming();
        w = {};
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = stallMs;
    state.counters["open_ms"] = openMs;
}
BENCHMARK(BM_OpenWindowStall)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_SaveAgainstFloor(benchmark::State& state) {
    const std::u16string path = GetFiles().Path(2);
    const std::string plain = FileBytes(path);
    const std::string target = QString::fromStdU16String(path).toStdString() + ".floor";
    Window w = MakeWindow();
    if (!w.doc->OnOpenDocument(path))
        state.SkipWithError("open failed");
    double floorMs = 0, saveMs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, plain.data(), plain.size()) != static_cast<ssize_t>(plain.size()) ||
            ::fsync(fd) != 0)
            state.SkipWithError("write failed");
        if (fd >= 0)
            ::close(fd);
        floorMs = MillisecondsSince(start);
        start = std::chrono::steady_clock::now();
        w.doc->SetModifiedFlag(true);
        if (!w.doc->SaveProjectToFile(path, StoragePlainXml))
            state.SkipWithError("save failed");
        saveMs = MillisecondsSince(start);
    }
    std::remove(target.c_str());
    state.counters["floor_ms"] = floorMs;
    state.counters["save_ms"] = saveMs;
    state.counters["ratio"] = saveMs / floorMs;
}
BENCHMARK(BM_SaveAgainstFloor)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    xmlMemSetup(TrackedFree, TrackedMalloc, TrackedRealloc, TrackedStrdup);
    km::ScriptedPrompt prompt;  // a message would be a failure, never a wait
    return km::bench::RunWidgetBenchmarks(argc, argv, {}, [&] {
        const bool quiet = prompt.shown.empty();
        BenchFolder().remove();
        std::fflush(stdout);
        _exit(quiet ? 0 : 1);  // the kept project must not outlive the libraries
    });
}
