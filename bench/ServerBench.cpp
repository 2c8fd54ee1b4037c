// The server client's envelope work on a whole project: writing the request
// of a save and reading the reply of a load, for the generated large
// project in its binary server form (tens of MB). Besides the time, each
// benchmark reports the heap it needed at its peak beyond what it started
// with, so a needless copy of the body shows up as megabytes.

#include <benchmark/benchmark.h>
#include <libxml/xmlmemory.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "generator/HeapCounter.h"
#include "generator/ProjectGenerator.h"
#include "model/binary/BinaryProjectFormat.h"
#include "server/ReadStreamOnString.h"
#include "server/SoapBase64.h"
#include "server/SoapEnvelopeWriter.h"
#include "server/SoapOperations.h"
#include "server/SoapReplyReader.h"

namespace {

// Peak heap above the level at construction, in MB.
class HeapWatch {
public:
    HeapWatch() : base_(km::bench::HeapInUse()) { km::bench::ResetHeapPeak(base_); }
    double PeakMegabytes() const {
        return static_cast<double>(km::bench::HeapPeak() - base_) / (1024.0 * 1024.0);
    }

private:
    size_t base_;
};

const std::vector<uint8_t>& ProjectBytes() {
    static const std::vector<uint8_t> bytes = [] {
        auto project = km::bench::GenerateProject();
        std::vector<uint8_t> out;
        km::WriteBinaryProject(*project, out);
        return out;
    }();
    return bytes;
}

std::string LoadReply(const std::vector<uint8_t>& bytes) {
    std::string reply =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
        "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body>"
        "<GetProjectV2Response xmlns=\"http://kestrelmonde.org/KWS/\"><error>0</error><v2>false</v2>"
        "<GetProjectV2Result>";
    km::AppendSoapBase64(reply, bytes.data(), bytes.size());
    reply += "</GetProjectV2Result></GetProjectV2Response></soap:Body></soap:Envelope>";
    return reply;
}

void BM_WriteSaveEnvelope(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = ProjectBytes();
    const km::SoapOperation& op = km::GetSoapOperation(km::SoapOperationId::SaveProject);
    const km::SoapInValue in[] = {std::u16string_view(u"anna"), std::u16string_view(u"secret"),
                                  std::span<const uint8_t>(bytes), int64_t{1234}, int32_t{0}};
    HeapWatch watch;
    size_t written = 0;
    for (auto _ : state) {
        std::string envelope;
        km::WriteSoapEnvelope(op, in, envelope);
        written = envelope.size();
        benchmark::DoNotOptimize(envelope.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["project_MB"] = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
    state.counters["envelope_MB"] = static_cast<double>(written) / (1024.0 * 1024.0);
    state.counters["peak_heap_MB"] = watch.PeakMegabytes();
}
BENCHMARK(BM_WriteSaveEnvelope)->Unit(benchmark::kMillisecond);

void BM_ReadLoadReply(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = ProjectBytes();
    const km::SoapOperation& op = km::GetSoapOperation(km::SoapOperationId::GetProjectV2);
    std::string reply = LoadReply(bytes);
    const size_t replySize = reply.size();
    km::ReadStreamOnString stream;
    HeapWatch watch;
    for (auto _ : state) {
        state.PauseTiming();
        stream.SetData(reply.data(), reply.size());
        state.ResumeTiming();
        km::SoapReply parsed;
        if (km::ReadSoapReply(op, stream, parsed) != km::S_OK)
            state.SkipWithError("reply not read");
        benchmark::DoNotOptimize(parsed.values.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * replySize));
    state.counters["reply_MB"] = static_cast<double>(replySize) / (1024.0 * 1024.0);
    // The stream's own copy of the reply counts in; the rest is the parse.
    state.counters["peak_heap_MB"] = watch.PeakMegabytes();
}
BENCHMARK(BM_ReadLoadReply)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    xmlMemSetup(km::bench::CountedFree, km::bench::CountedMalloc, km::bench::CountedRealloc,
                km::bench::CountedStrdup);
    return km::bench::RunBenchmarks(argc, argv);
}
