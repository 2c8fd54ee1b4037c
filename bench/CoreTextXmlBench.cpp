// Speed of the text conversions and of XML files, which every project load
// and save goes through.

#include <benchmark/benchmark.h>
#include <libxml/tree.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/Dates.h"
#include "core/GzipStream.h"
#include "core/TextEncoding.h"
#include "core/XmlFile.h"

namespace {

// Repeats an 18-byte fragment holding two- and three-byte UTF-8 sequences until at least `n`
// bytes. The length is rounded up to whole fragments: n 32 gives 36 bytes, n 4096 gives 4104.
std::string MixedUtf8(size_t n) {
    std::string s;
    while (s.size() < n)
        s += "Task \xC3\xA9t\xC3\xA9 \xE2\x82\xAC 42 ";
    return s;
}

void BM_Utf8ToWide(benchmark::State& state) {
    std::string text = MixedUtf8(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(km::Utf8ToWide(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Utf8ToWide)->Arg(32)->Arg(4096);

// Throughput counts two bytes per UTF-16 unit, matching the size of the wide buffer being read.
void BM_WideToUtf8(benchmark::State& state) {
    std::u16string text = km::Utf8ToWide(MixedUtf8(static_cast<size_t>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(km::WideToUtf8(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}
BENCHMARK(BM_WideToUtf8)->Arg(32)->Arg(4096);

// The old binary format converts each short text through the code page.
void BM_AnsiToUtf8(benchmark::State& state) {
    // The text is converted to the code page once, outside the loop; throughput counts the
    // converted length, which can differ from the UTF-8 length.
    std::string text = km::Utf8ToAnsi(MixedUtf8(static_cast<size_t>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(km::AnsiToUtf8(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_AnsiToUtf8)->Arg(32)->Arg(4096);

// A fixed time is formatted repeatedly, so only the formatting is measured.
void BM_FormatShortDate(benchmark::State& state) {
    km::Date d = km::MakeUtcTime(2012, 3, 5, 2, 0, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(km::FormatShortDate(d));
}
BENCHMARK(BM_FormatShortDate);

// A project-like document of `tasks` elements with a few attributes each.
xmlDocPtr MakeDocument(int tasks) {
    // Each task gets a GUID whose last group is its index zero-padded to 12 digits (task 42 ends
    // in 000000000042), a name, an estimate and ten "day" children. The caller frees the result
    // with FreeXmlDoc.
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "kestrelmonde");
    xmlDocSetRootElement(doc, root);
    for (int i = 0; i < tasks; ++i) {
        xmlNodePtr task = xmlNewChild(root, nullptr, BAD_CAST "task", nullptr);
        std::string n = std::to_string(i);
        xmlNewProp(task, BAD_CAST "guid",
                   BAD_CAST("{0123ABCD-00EF-4A5B-8C0D-" + std::string(12 - n.size(), '0') + n + "}").c_str());
        xmlNewProp(task, BAD_CAST "name", BAD_CAST("Implement feature number " + n).c_str());
        xmlNewProp(task, BAD_CAST "estimate", BAD_CAST "12.5");
        for (int d = 0; d < 10; ++d)
            xmlNewChild(task, nullptr, BAD_CAST "day", BAD_CAST "4.25/8");
    }
    return doc;
}

// Argument 0 is the task count and argument 1 selects compression. Each round saves the document
// to one temporary path and loads it back, freeing the loaded copy. Throughput counts the
// uncompressed dump size in both modes, so plain and compressed runs are measured against the same
// XML volume.
void BM_SaveAndLoadXmlFile(benchmark::State& state) {
    const bool compress = state.range(1) != 0;
    xmlDocPtr doc = MakeDocument(static_cast<int>(state.range(0)));
    std::string path = (std::filesystem::temp_directory_path() / "km-bench.kstz").string();
    std::string dump;
    km::DumpXml(doc, false, dump);
    for (auto _ : state) {
        km::SaveXmlFile(doc, nullptr, path, compress);
        xmlDocPtr loaded = nullptr;
        km::LoadXmlFile(path, nullptr, loaded);
        km::FreeXmlDoc(loaded);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dump.size()));
    state.counters["xml_bytes"] = double(dump.size());
    std::remove(path.c_str());
    km::FreeXmlDoc(doc);
}
BENCHMARK(BM_SaveAndLoadXmlFile)->Args({2000, 0})->Args({2000, 1})->Unit(benchmark::kMillisecond);

// The gzip form is dumped once before the loop; the same output string is refilled each round. The
// ratio compares the inflated size with the compressed one.
void BM_InflateGzip(benchmark::State& state) {
    xmlDocPtr doc = MakeDocument(2000);
    std::string gz, out;
    km::DumpXml(doc, true, gz);
    for (auto _ : state) {
        km::InflateGzip(gz, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
    state.counters["ratio"] = double(out.size()) / double(gz.size());
    km::FreeXmlDoc(doc);
}
BENCHMARK(BM_InflateGzip)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
