// The project sheet on the generated large project: selecting the project
// until its sheet is painted (General tab, and the budget and scope tabs
// that read every iteration), and one apply of the General page, which
// takes an image of the whole project for its undo step. Each reports the
// heap it held at its peak above its start and the process's peak resident
// size.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

#include <sys/resource.h>

#include <malloc.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>

#include "HistoryDigests.h"
#include "SheetBenchWindow.h"
#include "WidgetBenchMain.h"
#include "generator/ProjectGenerator.h"
#include "model/Project.h"
#include "platform/ScriptedPrompt.h"
#include "sheets/ProjectGeneralPage.h"
#include "sheets/ProjectPropSheet.h"
#include "sheets/PropertySheets.h"
#include "sheets/SheetEnvironment.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/frame/ChildFrame.h"
#include "shell/tree/TreeView.h"
#include "shell/view/KestrelmondeView.h"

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
void TrackedFree(void* p) {
    if (p)
        g_heap -= malloc_usable_size(p);
    std::free(p);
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

struct Window : bench::SheetBenchWindow {
    Window() : SheetBenchWindow(true) {}
    void SelectProject() const {
        // Through an iteration, so that the project's sheet is made anew.
        frame->Tree()->SelectNode(frame->Tree()->NodeOf(doc->GetProject().iterations.front().get()));
        frame->Tree()->SelectNode(frame->Tree()->topLevelItem(0));
    }
    ProjectPropSheet* Sheet() const { return dynamic_cast<ProjectPropSheet*>(frame->View()->GetSheet()); }
};

Window& GetWindow() {
    static auto* window = new Window;
    return *window;
}

void ReportMemory(benchmark::State& state, size_t start) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_heap_MB"] = static_cast<double>(g_peak.load() - start) / (1 << 20);
    state.counters["max_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

// Argument: the tab the project remembers (0 General, 1 budget, 3 scope chart).
void BM_SelectProjectUntilPainted(benchmark::State& state) {
    Window& w = GetWindow();
    const size_t start = g_heap.load();
    g_peak = start;
    for (auto _ : state) {
        w.doc->GetProject().projectLastActiveIndex = static_cast<int>(state.range(0));
        w.SelectProject();
        w.frame->View()->repaint();
    }
    if (!w.Sheet() || w.Sheet()->ActivePageIndex() != state.range(0))
        state.SkipWithError("no project sheet on the tab");
    state.counters["iterations_in_project"] = static_cast<double>(w.doc->GetProject().iterations.size());
    ReportMemory(state, start);
}
BENCHMARK(BM_SelectProjectUntilPainted)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// Until the undo steps' digests, worked out beside the window, are done,
// and a moment after: the pace of a user who types between applies.
void WaitAsAUser(const Project& project) {
    bench::WaitForHistoryDigests(*project.undoHistory);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// A rename of the project applied on the General page: the whole project's
// image before and after, the undo step between them, the refresh of the
// other pages shown. Arg 0: one apply right after the other; 1: at a
// user's pace.
void BM_ApplyGeneralPage(benchmark::State& state) {
    Window& w = GetWindow();
    Project& project = w.doc->GetProject();
    project.projectLastActiveIndex = 0;
    w.SelectProject();
    ProjectPropSheet* sheet = w.Sheet();
    if (!sheet)
        return state.SkipWithError("no project sheet");
    for (int tab = ProjectPropSheet::TabCount - 1; tab >= 0; --tab)
        sheet->ChangePage(tab);
    QLineEdit* name = sheet->GeneralPage()->NameEdit();
    const bool userPace = state.range(0) == 1;
    const size_t start = g_heap.load();
    g_peak = start;
    for (auto _ : state) {
        state.PauseTiming();
        // Always a new name, whatever an earlier run left: an apply that
        // finds nothing changed records nothing.
        name->setText(project.name == "Large A" ? QStringLiteral("Large B") : QStringLiteral("Large A"));
        if (userPace)
            WaitAsAUser(project);
        state.ResumeTiming();
        sheet->PressApply();
    }
    state.counters["undo_steps"] = static_cast<double>(project.undoHistory->undoStack.size());
    state.counters["messages"] = static_cast<double>(w.prompt.shown.size());
    ReportMemory(state, start);
}
BENCHMARK(BM_ApplyGeneralPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return km::bench::RunWidgetBenchmarks(argc, argv);
}
