// The grid control with a time-reporting table of 1,050 rows and 65 columns
// (about 70,000 cells): filling it, painting one full 1920 x 1080 view,
// sizing it to its contents, sorting, selecting, copying and pasting it,
// walking it with the keyboard and printing it.
#include "WidgetBenchMain.h"
#include "grid/control/CGridCtrl.h"
#include "grid/control/GridValueHelpers.h"

#include "grid/control/GridKeys.h"

#include <QApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using km::CGridCtrl;

constexpr int kRows = 1050;
constexpr int kCols = 65;
constexpr int kFixedRows = 2;
constexpr int kFixedCols = 5;

std::u16string Label(const char* prefix, int n) {
    std::string s = prefix + std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// Fills the grid as a page does: headers, row labels and value cells with
// graded backgrounds, ticks and italic change requests.
void Fill(CGridCtrl& grid) {
    grid.SetRowCount(kRows);
    grid.SetColumnCount(kCols);
    grid.SetFixedRowCount(kFixedRows);
    grid.SetFixedColumnCount(kFixedCols);
    for (int c = kFixedCols; c < kCols; ++c) {
        grid.SetItemTextFlagged(0, c, Label("Mar ", c));
        grid.SetItemTextFlagged(1, c, Label("", c - kFixedCols + 1));
    }
    for (int r = kFixedRows; r < kRows; ++r) {
        grid.SetItemTextPlain(r, 0, Label("", r));
        grid.SetItemTextPlain(r, 1, Label("Task number ", r));
        grid.SetItemTextPlain(r, 2, u"Someone");
        grid.SetItemTextPlain(r, 3, u"");
        grid.SetItemText(r, 4, u"16");
        for (int c = kFixedCols; c < kCols; ++c) {
            float done = static_cast<float>((r * 7 + c) % 17) * 0.5f;
            km::SetValueCell(&grid, r, c, done, 8.0f, r % 5 == 0, km::RGB(0, 0, 0));
        }
    }
}

std::unique_ptr<CGridCtrl> MakeGrid() {
    auto grid = std::make_unique<CGridCtrl>();
    grid->resize(1920, 1080);
    grid->show();
    QApplication::processEvents();
    return grid;
}

void BM_FillGrid(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = MakeGrid();
        state.ResumeTiming();
        Fill(*grid);
        QApplication::processEvents();  // the one repaint a refill costs
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
    state.counters["cells"] = kRows * kCols;
}
BENCHMARK(BM_FillGrid)->Unit(benchmark::kMillisecond);

void BM_PaintFullView(benchmark::State& state) {
    auto grid = MakeGrid();
    Fill(*grid);
    grid->AutoSize();
    QSize size = grid->viewport()->size();
    QImage image(size, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        grid->OnDraw(painter, QRect(QPoint(0, 0), size));
    }
    km::CCellRange v = grid->GetVisibleScrolledRange();
    int cells = (v.maxRow - v.minRow + 1 + kFixedRows) * (v.maxCol - v.minCol + 1 + kFixedCols);
    state.counters["visible_cells"] = cells;
    state.counters["width"] = size.width();
    state.counters["height"] = size.height();
}
BENCHMARK(BM_PaintFullView)->Unit(benchmark::kMillisecond);

void BM_PaintScrolledView(benchmark::State& state) {
    auto grid = MakeGrid();
    Fill(*grid);
    grid->AutoSize();
    grid->EnsureVisible(kRows / 2, kCols - 1);
    QSize size = grid->viewport()->size();
    QImage image(size, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        grid->OnDraw(painter, QRect(QPoint(0, 0), size));
    }
}
BENCHMARK(BM_PaintScrolledView)->Unit(benchmark::kMillisecond);

// Narrow columns: about 3,300 cells in view, the most a screen shows.
void BM_PaintDenseView(benchmark::State& state) {
    auto grid = MakeGrid();
    Fill(*grid);
    for (int c = 0; c < kCols; ++c)
        grid->SetColumnWidth(c, 30);
    for (int r = 0; r < kRows; ++r)
        grid->SetRowHeight(r, 20);
    QSize size = grid->viewport()->size();
    QImage image(size, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        grid->OnDraw(painter, QRect(QPoint(0, 0), size));
    }
    km::CCellRange v = grid->GetVisibleScrolledRange();
    state.counters["visible_cells"] =
        (v.maxRow - v.minRow + 1 + kFixedRows) * (v.maxCol - v.minCol + 1 + kFixedCols);
}
BENCHMARK(BM_PaintDenseView)->Unit(benchmark::kMillisecond);

void BM_AutoSize(benchmark::State& state) {
    auto grid = MakeGrid();
    Fill(*grid);
    for (auto _ : state)
        grid->AutoSize();
}
BENCHMARK(BM_AutoSize)->Unit(benchmark::kMillisecond);

void BM_AutoSizeColumns(benchmark::State& state) {
    auto grid = MakeGrid();
    Fill(*grid);
    for (auto _ : state)
        for (int c = 0; c < kCols; ++c)
            grid->AutoSizeColumn(c);
}
BENCHMARK(BM_AutoSizeColumns)->Unit(benchmark::kMillisecond);

// Sorting the 1,048 data rows by a text and by a number column, the
// direction alternating so that every pass reorders the rows.
void BM_SortByText(benchmark::State& state) {
    auto grid = MakeGrid();
    Fill(*grid);
    bool ascending = false;
    for (auto _ : state) {
        grid->SortItems(&CGridCtrl::CompareCellText, 1, ascending);
        ascending = !ascending;
    }
    state.counters["rows"] = kRows - kFixedRows;
}
BENCHMARK(BM_SortByText)->Unit(benchmark::kMillisecond);

void BM_SortByNumber(benchmark::State& state) {
    auto grid = MakeGrid();
    Fill(*grid);
    bool ascending = false;
    for (auto _ : state) {
        grid->SortItems(&CGridCtrl::CompareCellNumbers, kFixedCols + 3, ascending);
        ascending = !ascending;
    }
}
BENCHMARK(BM_SortByNumber)->Unit(benchmark::kMillisecond);

void BM_SelectAllAndCopy(benchmark::State& state) {
    auto grid = MakeGrid();
    Fill(*grid);
    size_t length = 0;
    for (auto _ : state) {
        grid->SelectWholeGrid();
        std::unique_ptr<QMimeData> data(grid->CopyTextFromGrid());
        length = static_cast<size_t>(data->text().size());
        grid->ResetSelection();
    }
    state.counters["chars"] = static_cast<double>(length);
}
BENCHMARK(BM_SelectAllAndCopy)->Unit(benchmark::kMillisecond);

// Pasting the whole table, alternating between its own text and a table of
// ones, so that every pass changes every cell.
void BM_PasteWholeTable(benchmark::State& state) {
    auto grid = MakeGrid();
    Fill(*grid);
    grid->SelectWholeGrid();
    std::unique_ptr<QMimeData> own(grid->CopyTextFromGrid());
    grid->ResetSelection();
    QString line = QStringLiteral("1\t").repeated(kCols - kFixedCols - 1) + QStringLiteral("1");
    QStringList lines;
    for (int r = kFixedRows; r < kRows; ++r)
        lines << line;
    QMimeData ones;
    ones.setText(lines.join(QStringLiteral("\r\n")));
    bool flip = false;
    for (auto _ : state) {
        grid->PasteTextToGrid(kFixedRows, kFixedCols, flip ? own.get() : &ones, true);
        flip = !flip;
    }
    state.counters["cells"] = (kRows - kFixedRows) * (kCols - kFixedCols);
}
BENCHMARK(BM_PasteWholeTable)->Unit(benchmark::kMillisecond);

// 1,000 Down presses from the top, each moving the focus and the one-cell
// selection and scrolling the view along.
void BM_KeyDownThroughTheTable(benchmark::State& state) {
    auto grid = MakeGrid();
    Fill(*grid);
    for (auto _ : state) {
        grid->SetScrollPosition(km::SB_VERT, 0);
        grid->SetFocusCell(kFixedRows, kFixedCols);
        for (int i = 0; i < 1000; ++i)
            grid->OnKeyDown(km::VK_DOWN, false, false);
    }
    state.counters["keys"] = 1000;
}
BENCHMARK(BM_KeyDownThroughTheTable)->Unit(benchmark::kMillisecond);

// Laying out and drawing every page onto an A4 page image at 150 dpi.
void BM_PrintAllPages(benchmark::State& state) {
    auto grid = MakeGrid();
    Fill(*grid);
    QImage page(1240, 1754, QImage::Format_RGB32);
    page.setDotsPerMeterX(5906);
    page.setDotsPerMeterY(5906);
    int pages = 0;
    for (auto _ : state) {
        QPainter painter(&page);
        CGridCtrl::PrintInfo info;
        grid->OnBeginPrinting(&painter, &info);
        for (int p = 1; p <= info.maxPage; ++p) {
            page.fill(Qt::white);
            info.currentPage = p;
            grid->OnPrint(&painter, &info);
        }
        grid->OnEndPrinting(&painter, &info);
        pages = info.maxPage;
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_PrintAllPages)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return km::bench::RunWidgetBenchmarks(argc, argv);
}
