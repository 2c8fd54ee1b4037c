// Loading a story description into the editor's document: runs that
// alternate between bold and plain, from a few hundred to 40,000 (the size
// a 411-byte compressed project file can hold).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextDocument>

#include "core/RtfText.h"
#include "sheets/RichTextConversion.h"

namespace {

using namespace km;

void BM_LoadDescriptionRuns(benchmark::State& state) {
    RtfDocument document;
    document.paragraphs.resize(1);
    for (int64_t r = 0; r < state.range(0); ++r)
        document.paragraphs[0].runs.push_back({u"word ", r % 2 == 1, false, false});
    for (auto _ : state) {
        QTextDocument editor;
        LoadRtfDocument(editor, document);
        benchmark::DoNotOptimize(editor.characterCount());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadDescriptionRuns)
    ->RangeMultiplier(4)
    ->Range(625, 40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qtApp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
