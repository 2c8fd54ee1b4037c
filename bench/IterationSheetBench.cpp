// The iteration sheet on the generated large project (50 stories of 20
// tasks over 60 work days per iteration): selecting an iteration until its
// sheet is painted, on the General tab and on the Stories tab, and one
// apply of a day's edit on the Stories tab with the refresh of every other
// page that has been shown, and the undo and redo of that apply.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>

#include "SheetBenchWindow.h"
#include "WidgetBenchMain.h"
#include "generator/ProjectGenerator.h"
#include "grid/IterationGrid.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "platform/ScriptedPrompt.h"
#include "sheets/IterationPropSheet.h"
#include "sheets/IterationStoryPage.h"
#include "sheets/PropertySheets.h"
#include "sheets/SheetEnvironment.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/frame/ChildFrame.h"
#include "shell/tree/TreeView.h"
#include "shell/view/KestrelmondeView.h"

namespace {

using namespace km;

struct Window : bench::SheetBenchWindow {
    // The last iterations: the very last is tracked halfway.
    Iteration& IterationAt(int index) const {
        auto& iterations = doc->GetProject().iterations;
        return *iterations[iterations.size() - 1 - index % 2];
    }
    void Select(Iteration& iteration) const { frame->Tree()->SelectNode(frame->Tree()->NodeOf(&iteration)); }
    IterationPropSheet* Sheet() const { return dynamic_cast<IterationPropSheet*>(frame->View()->GetSheet()); }
};

Window& GetWindow() {
    static auto* window = new Window;
    return *window;
}

// Argument: the tab the project remembers (0 General, 1 Stories).
void BM_SelectIterationUntilPainted(benchmark::State& state) {
    Window& w = GetWindow();
    int next = 0;
    for (auto _ : state) {
        w.doc->GetProject().iterationLastActiveIndex = static_cast<int>(state.range(0));
        w.Select(w.IterationAt(next++));
        w.frame->View()->repaint();
    }
    if (!w.Sheet())
        state.SkipWithError("no iteration sheet");
}
BENCHMARK(BM_SelectIterationUntilPainted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The last iteration's sheet on the Stories tab, every page shown once (so
// that every page refreshes after an apply), with a day's edit on the grid.
struct StoriesTabEdit {
    IterationPropSheet* sheet = nullptr;
    IterationGrid* grid = nullptr;
    int row = -1, col = -1;
    std::u16string original, earlier;
    void Set(bool back) const { grid->SetItemText(row, col, back ? original : earlier); }
};

const char* PrepareStoriesTabEdit(Window& w, StoriesTabEdit& edit) {
    w.Select(w.IterationAt(1));
    w.Select(w.IterationAt(0));
    IterationPropSheet* sheet = w.Sheet();
    if (!sheet)
        return "no iteration sheet";
    for (int tab = IterationPropSheet::TabCount - 1; tab >= IterationPropSheet::Stories; --tab)
        sheet->ChangePage(tab);
    IterationGrid& grid = *sheet->StoryPage()->Grid();
    // A day on which a task's running total grew by more than a half:
    // half an hour less stays between its neighbours, a valid edit, and so
    // is the way back.
    auto number = [&](int r, int c) { return QString::fromStdU16String(grid.GetItemText(r, c)).toDouble(); };
    int row = -1, col = -1;
    for (int r = IterationGrid::kFixedRows; r < grid.GetRowCount() && row < 0; ++r) {
        const std::u16string label = grid.GetItemText(r, 0);
        if (label.empty() || label[0] < u'0' || label[0] > u'9')
            continue;
        for (int c = grid.GetColumnCount() - 1; c > IterationGrid::kFixedColumns && row < 0; --c) {
            if (number(r, c) - 0.5 > number(r, c - 1))
                row = r, col = c;
        }
    }
    if (row < 0)
        return "no task row to edit";
    edit = {sheet,
            &grid,
            row,
            col,
            grid.GetItemText(row, col),
            QString::number(number(row, col) - 0.5).toStdU16String()};
    edit.Set(false);
    if (sheet->ActivePageIndex() != IterationPropSheet::Stories || !sheet->IsActivePageModified())
        return "no edit on the Stories tab";
    return nullptr;
}

void BM_ApplyOnStoriesTab(benchmark::State& state) {
    Window& w = GetWindow();
    StoriesTabEdit edit;
    if (const char* error = PrepareStoriesTabEdit(w, edit))
        return state.SkipWithError(error);
    int flip = 0;
    for (auto _ : state) {
        state.PauseTiming();
        edit.Set(flip++ % 2);
        state.ResumeTiming();
        edit.sheet->PressApply();
    }
    state.counters["undo_steps"] = static_cast<double>(w.doc->GetProject().undoHistory->undoStack.size());
    state.counters["messages"] = static_cast<double>(w.prompt.shown.size());
}
BENCHMARK(BM_ApplyOnStoriesTab)->Unit(benchmark::kMillisecond);

// Undo and Redo of that apply in turn, each until the sheet that shows the
// step's page is painted: the step is applied, the change announced and
// the tree and sheet follow it.
void BM_UndoAndRedoOfAnApply(benchmark::State& state) {
    Window& w = GetWindow();
    StoriesTabEdit edit;
    if (const char* error = PrepareStoriesTabEdit(w, edit))
        return state.SkipWithError(error);
    edit.sheet->PressApply();
    int applied = 0;
    for (auto _ : state) {
        applied += w.doc->UndoRedo(applied % 2 == 1) ? 1 : 0;
        w.frame->View()->repaint();
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["applied"] = applied;
    state.counters["messages"] = static_cast<double>(w.prompt.shown.size());
}
BENCHMARK(BM_UndoAndRedoOfAnApply)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return km::bench::RunWidgetBenchmarks(argc, argv);
}
