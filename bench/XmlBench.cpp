// Project XML files of the generated large project (and of a tenth of it):
// load and save, gzip-compressed and plain, beside the floor that the
// libraries alone need for the same bytes (libxml2 parsing and dumping,
// zlib inflating and deflating). Each benchmark reports the heap it held
// at its peak above its start. Arg 1 is a tenth of the project, 10 all.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xmlmemory.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "BenchMain.h"
#include "core/GzipStream.h"
#include "core/XmlFile.h"
#include "generator/HeapCounter.h"
#include "generator/ProjectGenerator.h"
#include "model/xml/XMLSerializer.h"

namespace {

using km::Project;
using km::XMLSerializer;

struct Sample {
    std::unique_ptr<Project> project;
    std::string plain;       // the saved text
    std::string compressed;  // the same text as a gzip stream
    std::string plainPath;
    std::string compressedPath;
};

std::string TempPath(int tenths, const char* extension) {
    return (std::filesystem::temp_directory_path() /
            ("km_xml_bench_" + std::to_string(getpid()) + "_" + std::to_string(tenths) + extension))
        .string();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Kept to the end of the process: a project destroyed during exit would
// draw GUIDs after the crypto library has shut down.
Sample& GetSample(int tenths) {
    static auto* samples = new Sample[11];
    Sample& sample = samples[tenths];
    if (!sample.project) {
        km::bench::GeneratorOptions options;
        options.iterations = options.iterations * tenths / 10;
        sample.project = km::bench::GenerateProject(options);
        XMLSerializer serializer(sample.project.get());
        serializer.Dump(false, sample.plain);
        km::DeflateGzip(sample.plain, sample.compressed);
        sample.plainPath = TempPath(tenths, ".kstt");
        sample.compressedPath = TempPath(tenths, ".kstz");
        WriteFile(sample.plainPath, sample.plain);
        WriteFile(sample.compressedPath, sample.compressed);
    }
    return sample;
}

template <typename Op>
void Measure(benchmark::State& state, const Sample& sample, Op op) {
    size_t worst = 0;
    for (auto _ : state) {
        const size_t base = km::bench::HeapInUse();
        km::bench::ResetHeapPeak(base);
        op(state);
        worst = std::max(worst, km::bench::HeapPeak() - base);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample.plain.size()));
    state.counters["xml_MB"] = static_cast<double>(sample.plain.size()) / (1 << 20);
    state.counters["gzip_MB"] = static_cast<double>(sample.compressed.size()) / (1 << 20);
    state.counters["peak_heap_MB"] = static_cast<double>(worst) / (1 << 20);
}

void Load(benchmark::State& state, bool compressed) {
    const Sample& sample = GetSample(static_cast<int>(state.range(0)));
    Measure(state, sample, [&](benchmark::State& s) {
        auto project = std::make_unique<Project>();
        auto serializer = std::make_unique<XMLSerializer>(project.get());
        if (!serializer->LoadFile(compressed ? sample.compressedPath : sample.plainPath, nullptr))
            s.SkipWithError("load failed");
        s.PauseTiming();
        serializer.reset();
        project.reset();
        s.ResumeTiming();
    });
}

void BM_LoadCompressed(benchmark::State& state) {
    Load(state, true);
}
void BM_LoadPlain(benchmark::State& state) {
    Load(state, false);
}

// A save of a loaded project: the kept document is brought up to date in
// place and written to a file.
void Save(benchmark::State& state, bool compressed) {
    const Sample& sample = GetSample(static_cast<int>(state.range(0)));
    Project project;
    XMLSerializer serializer(&project);
    serializer.LoadFile(sample.plainPath, nullptr);
    const std::string out =
        TempPath(static_cast<int>(state.range(0)), compressed ? ".out.kstz" : ".out.kstt");
    Measure(state, sample, [&](benchmark::State& s) {
        std::string bytes;
        if (!serializer.Dump(compressed, bytes))
            s.SkipWithError("save failed");
        WriteFile(out, bytes);
    });
    std::filesystem::remove(out);
}

void BM_SaveCompressed(benchmark::State& state) {
    Save(state, true);
}
void BM_SavePlain(benchmark::State& state) {
    Save(state, false);
}

// The in-place update alone, without dumping and writing the file.
void BM_WriteInPlace(benchmark::State& state) {
    const Sample& sample = GetSample(static_cast<int>(state.range(0)));
    Project project;
    XMLSerializer serializer(&project);
    serializer.LoadFile(sample.plainPath, nullptr);
    Measure(state, sample, [&](benchmark::State& s) {
        std::string text;
        if (!serializer.Text(true, text))
            s.SkipWithError("write failed");
    });
}

// A project's first save: the whole document is built from the model.
void BM_WriteNewDocument(benchmark::State& state) {
    const Sample& sample = GetSample(static_cast<int>(state.range(0)));
    Measure(state, sample, [&](benchmark::State& s) {
        auto serializer = std::make_unique<XMLSerializer>(sample.project.get());
        std::string text;
        if (!serializer->Text(true, text))
            s.SkipWithError("write failed");
        s.PauseTiming();
        serializer.reset();
        s.ResumeTiming();
    });
}

// Text of the given length without markup, as a picture's encoded bytes.
std::string LongText(size_t bytes) {
    std::string text(bytes, ' ');
    for (size_t i = 0; i < bytes; ++i)
        text[i] = static_cast<char>('A' + i * 7 % 53 % 26);
    return text;
}

// Loads bytes once per iteration, the project freed outside the timing;
// the most heap one load held above its start.
size_t LoadBytesRepeatedly(benchmark::State& state, const std::string& bytes) {
    size_t worst = 0;
    for (auto _ : state) {
        const size_t base = km::bench::HeapInUse();
        km::bench::ResetHeapPeak(base);
        auto project = std::make_unique<Project>();
        auto serializer = std::make_unique<XMLSerializer>(project.get());
        if (!serializer->LoadBytes(bytes))
            state.SkipWithError("load failed");
        worst = std::max(worst, km::bench::HeapPeak() - base);
        state.PauseTiming();
        serializer.reset();
        project.reset();
        state.ResumeTiming();
    }
    return worst;
}

// A small project whose one task carries a description of range(0) MB (text
// as long as a story's rich text with pictures): 8 is read streaming, 16
// and 32 (after streaming up to 9 MiB) through the pull parser. Time should
// grow with the size.
void BM_LoadLongValue(benchmark::State& state) {
    static std::string plain[33];
    const int megabytes = static_cast<int>(state.range(0));
    std::string& bytes = plain[megabytes];
    if (bytes.empty()) {
        Project project;
        km::TaskPtr task = project.AddIteration("I")->AddStory("S")->AddTask();
        task->description = LongText(size_t(megabytes) << 20);
        XMLSerializer serializer(&project);
        serializer.Dump(false, bytes);
    }
    const size_t worst = LoadBytesRepeatedly(state, bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["xml_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
    state.counters["peak_heap_MB"] = static_cast<double>(worst) / (1 << 20);
}

// The generated project (a tenth or all of it), compressed, with one
// story's description of 12 MB: read through the pull parser, in time and
// memory that grow with the file, not a multiple of it.
void BM_LoadLargeWithLongValue(benchmark::State& state) {
    static std::string compressed[11];
    static size_t plainSize[11];
    const int tenths = static_cast<int>(state.range(0));
    std::string& bytes = compressed[tenths];
    if (bytes.empty()) {
        km::bench::GeneratorOptions options;
        options.iterations = options.iterations * tenths / 10;
        auto project = km::bench::GenerateProject(options);
        project->iterations[0]->stories[0]->description = LongText(size_t{12} << 20);
        XMLSerializer serializer(project.get());
        std::string plain;
        serializer.Dump(false, plain);
        plainSize[tenths] = plain.size();
        km::DeflateGzip(plain, bytes);
    }
    const size_t worst = LoadBytesRepeatedly(state, bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plainSize[tenths]));
    state.counters["xml_MB"] = static_cast<double>(plainSize[tenths]) / (1 << 20);
    state.counters["gzip_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
    state.counters["peak_heap_MB"] = static_cast<double>(worst) / (1 << 20);
}

// ---- The floor: the libraries alone on the same bytes ----

void BM_FloorParse(benchmark::State& state) {
    const Sample& sample = GetSample(static_cast<int>(state.range(0)));
    Measure(state, sample, [&](benchmark::State& s) {
        xmlDocPtr doc = xmlReadMemory(sample.plain.data(), static_cast<int>(sample.plain.size()), nullptr,
                                      nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
        s.PauseTiming();
        xmlFreeDoc(doc);
        s.ResumeTiming();
    });
}

void BM_FloorInflate(benchmark::State& state) {
    const Sample& sample = GetSample(static_cast<int>(state.range(0)));
    Measure(state, sample, [&](benchmark::State& s) {
        std::string text;
        if (!km::InflateGzip(sample.compressed, text))
            s.SkipWithError("inflate failed");
        s.PauseTiming();
        std::string().swap(text);
        s.ResumeTiming();
    });
}

void BM_FloorDump(benchmark::State& state) {
    const Sample& sample = GetSample(static_cast<int>(state.range(0)));
    xmlDocPtr doc = xmlReadMemory(sample.plain.data(), static_cast<int>(sample.plain.size()), nullptr,
                                  nullptr, XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOBLANKS);
    Measure(state, sample, [&](benchmark::State&) {
        xmlChar* memory = nullptr;
        int size = 0;
        xmlDocDumpFormatMemoryEnc(doc, &memory, &size, "UTF-8", 1);
        xmlFree(memory);
    });
    xmlFreeDoc(doc);
}

void BM_FloorDeflate(benchmark::State& state) {
    const Sample& sample = GetSample(static_cast<int>(state.range(0)));
    Measure(state, sample, [&](benchmark::State&) {
        std::string out;
        km::DeflateGzip(sample.plain, out);
    });
}

#define XML_BENCH(name) \
    BENCHMARK(name)->ArgName("tenths")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()

XML_BENCH(BM_LoadCompressed);
XML_BENCH(BM_LoadPlain);
XML_BENCH(BM_SaveCompressed);
XML_BENCH(BM_SavePlain);
XML_BENCH(BM_WriteInPlace);
XML_BENCH(BM_WriteNewDocument);
BENCHMARK(BM_LoadLongValue)
    ->ArgName("MB")
    ->Arg(8)
    ->Arg(16)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
XML_BENCH(BM_LoadLargeWithLongValue);
XML_BENCH(BM_FloorParse);
XML_BENCH(BM_FloorInflate);
XML_BENCH(BM_FloorDump);
XML_BENCH(BM_FloorDeflate);

}  // namespace

int main(int argc, char** argv) {
    xmlMemSetup(km::bench::CountedFree, km::bench::CountedMalloc, km::bench::CountedRealloc,
                km::bench::CountedStrdup);
    const int status = km::bench::RunBenchmarks(argc, argv);
    for (int tenths : {1, 10}) {
        std::filesystem::remove(TempPath(tenths, ".kstt"));
        std::filesystem::remove(TempPath(tenths, ".kstz"));
    }
    return status;
}
