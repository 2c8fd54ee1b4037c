// The task sheet on the generated large project: selecting a task until its
// sheet is painted, and one update pass of the sheet's buttons and status
// pane (the page's change test and checks over the task's day cells).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

#include <memory>

#include "SheetBenchWindow.h"
#include "WidgetBenchMain.h"
#include "generator/ProjectGenerator.h"
#include "grid/TaskGrid.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "platform/ScriptedPrompt.h"
#include "sheets/PropertySheets.h"
#include "sheets/SheetEnvironment.h"
#include "sheets/TaskGeneralPage.h"
#include "sheets/TaskPropSheet.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/frame/ChildFrame.h"
#include "shell/tree/TreeView.h"
#include "shell/view/KestrelmondeView.h"

namespace {

using namespace km;

struct Window : bench::SheetBenchWindow {
    // A task of the last iteration, which is tracked halfway.
    Task& TaskAt(int index) const {
        Iteration& iteration = *doc->GetProject().iterations.back();
        return *iteration.stories[index % iteration.stories.size()]->tasks[0];
    }
    void Select(Task& task) const { frame->Tree()->SelectNode(frame->Tree()->NodeOf(&task)); }
    TaskPropSheet* Sheet() const { return dynamic_cast<TaskPropSheet*>(frame->View()->GetSheet()); }
};

Window& GetWindow() {
    static auto* window = new Window;
    return *window;
}

void BM_SelectTaskUntilPainted(benchmark::State& state) {
    Window& w = GetWindow();
    int next = 0;
    for (auto _ : state) {
        w.Select(w.TaskAt(next++));
        w.frame->View()->repaint();
    }
    if (!w.Sheet())
        state.SkipWithError("no task sheet");
    else
        state.counters["day_columns"] = w.Sheet()->GeneralPage()->Grid()->GetColumnCount() - 1;
}
BENCHMARK(BM_SelectTaskUntilPainted)->Unit(benchmark::kMillisecond);

void BM_IdleUpdatePass(benchmark::State& state) {
    Window& w = GetWindow();
    w.Select(w.TaskAt(0));
    TaskPropSheet* sheet = w.Sheet();
    if (!sheet)
        return state.SkipWithError("no task sheet");
    // A changed estimate: the pass runs the page's change test and all of
    // its checks, the day cells included.
    sheet->GeneralPage()->EstimateEdit()->setText(QStringLiteral("999"));
    for (auto _ : state)
        sheet->UpdateNow();
}
BENCHMARK(BM_IdleUpdatePass)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return km::bench::RunWidgetBenchmarks(argc, argv);
}
