// Exporting a large grid (1,100 rows by 65 columns, a year of days) to an
// OpenDocument spreadsheet and to a workbook through our automation server.
// Peak heap counts the program's own allocations; max_rss_MB is the whole
// process, libxlsxwriter's C allocations included.
#include <benchmark/benchmark.h>

#include "export/ExcelExporter.h"
#include "export/ODSExporter.h"
#include "generator/HeapCounter.h"

#include <sys/resource.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <string>

namespace {

using namespace km;

// Synthetic grid source of 1,100 rows by 65 columns that stores nothing: GetCell builds each cell
// from its row and column whenever the exporter asks for it.
class LargeGrid : public ExportGridSource {
public:
    int GetRowCount() const override { return 1100; }
    int GetColumnCount() const override { return 65; }
    // Column 0 carries the long story labels and so gets the wide width; every day column gets 48.
    int GetColumnWidth(int col) const override { return col == 0 ? 200 : 48; }
    ExportCell GetCell(int row, int col) const override {
        ExportCell cell;
        if (row == 0) {
            // Row 0 is the header: "Story" over the label column and "Day 1" to "Day 64" over the
            // rest, all bold.
            cell.text = col == 0 ? u"Story" : u"Day " + Wide(col);
            cell.fontWeight = 700;
        } else if (col == 0) {
            cell.text = u"Story number " + Wide(row);
        } else {
            // Runs of equal hours with a coloured cell now and then.
            cell.text = Wide((row * 7 + col / 3) % 13);
            // Data cells hold hour values from 0 to 12, right-aligned like numbers.
            cell.rightAligned = true;
            // Colours every cell whose row plus column is a multiple of 11, such as row 5, column
            // 6.
            if ((row + col) % 11 == 0)
                cell.backColor = 0x00CCFF;
            // Columns 9, 18, 27 and so on get a percent sign, so those cells still hold digits but
            // are no longer plain numbers.
            if (col % 9 == 0)
                cell.text += u"%";
        }
        return cell;
    }

private:
    // to_string yields only ASCII digits and a minus sign, so widening each char on its own gives
    // the same text in UTF-16.
    static std::u16string Wide(int n) {
        const std::string text = std::to_string(n);
        return {text.begin(), text.end()};
    }
};

// The process id keeps concurrent runs from writing the same file in the temp directory.
std::u16string TargetPath(const char* name) {
    const std::string path = std::filesystem::temp_directory_path().string() + "/km-bench-" +
                             std::to_string(getpid()) + "-" + name;
    return {path.begin(), path.end()};
}

// Treats ru_maxrss as kilobytes, so dividing by 1024 gives megabytes.
double MaxRssMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

template <typename Writer>
void ExportLargeGrid(benchmark::State& state, const char* file) {
    const LargeGrid grid;
    const std::u16string path = TargetPath(file);
    size_t peak = 0;
    for (auto _ : state) {
        Writer writer;
        // The heap in use before the export is the baseline, and the peak is reset to it, so the
        // peak counts only what this export allocates.
        const size_t base = bench::HeapInUse();
        bench::ResetHeapPeak(base);
        const bool written =
            writer.ExportGrid(grid, path, u"Stories", u"Filter: all", u"Alpha -> Sprint 3 -> Stories");
        // Keeps the largest peak over the iterations rather than the last one.
        peak = std::max(peak, bench::HeapPeak() - base);
        if (!written)
            state.SkipWithError("export failed");
    }
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1 << 20);
    // Process-wide high-water mark since start, not per iteration.
    state.counters["max_rss_MB"] = MaxRssMB();
    // The size comes from the last iteration's file, which must be read before it is removed.
    state.counters["file_KB"] =
        static_cast<double>(std::filesystem::file_size(std::string(path.begin(), path.end()))) / 1024.0;
    std::filesystem::remove(std::string(path.begin(), path.end()));
}

void BM_ExportGridOds(benchmark::State& state) {
    ExportLargeGrid<ODSExporter>(state, "grid.ods");
}
void BM_ExportGridXlsx(benchmark::State& state) {
    ExportLargeGrid<ExcelExporter>(state, "grid.xlsx");
}

// Five fixed iterations, each writing the whole file once.
BENCHMARK(BM_ExportGridOds)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExportGridXlsx)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
