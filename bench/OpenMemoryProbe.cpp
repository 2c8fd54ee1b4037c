// The whole process's memory around the open of a large project, to be run
// under `/usr/bin/time -v` (its "Maximum resident set size" counts
// everything: libraries, Qt, the parse, the project, its merge base and
// the undo history's buffers), one process per measure:
//
//   bench_open_memory generate <folder>
//       writes the generated large project (50 iterations of 50 stories of
//       20 tasks) as large.kstz, large.kstt and large.qvl into <folder>;
//   bench_open_memory open <file> [window] [session]
//       opens it through the document, with its child frame shown and the
//       tree built when `window` is given, then with `session` makes a step
//       of the whole project, undoes and redoes it, deletes the first
//       iteration and undoes that, each after the digests of the step
//       before, as at a user's pace. It prints the kernel's high-water mark
//       (VmHWM) after the open and at the end, and the open's time (for
//       a file it refuses, the time to its message, which goes to standard
//       error, and the exit status is 1); with
//       KM_PROBE_TIMELINE set also the resident size every 10 ms, with
//       KM_PROBE_MALLOC_STATS set the allocator's arenas after the open
//       (both on standard error).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <malloc.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "HistoryDigests.h"
#include "ProcessMemory.h"
#include "generator/ProjectGenerator.h"
#include "model/Project.h"
#include "model/UndoHistory.h"
#include "platform/ScriptedPrompt.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/frame/ChildFrame.h"
#include "shell/tree/TreeView.h"

namespace {

using namespace km;

void WaitForDigests(const UndoHistory& history) {
    bench::WaitForHistoryDigests(history);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

int Generate(const QString& folder) {
    KestrelmondeDoc doc;
    doc.GetProject().CopyFrom(*bench::GenerateProject());
    doc.GetProject().MarkAllSynchronized();
    const char* const names[] = {"large.qvl", "large.kstz", "large.kstt"};
    for (int kind = 0; kind < 3; ++kind) {
        const std::u16string path = QDir(folder).filePath(names[kind]).toStdU16String();
        if (!doc.SaveProjectToFile(path, static_cast<StorageKind>(kind)))
            return 1;
    }
    return 0;
}

// With KM_PROBE_TIMELINE set, the resident megabytes every 10 ms on
// standard error: where in the open the high-water mark is reached.
void StartTimeline() {
    if (!qEnvironmentVariableIsSet("KM_PROBE_TIMELINE"))
        return;
    std::thread([] {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            std::fprintf(stderr, "%8.0f ms %7.1f MiB\n", ms, bench::ResidentMegabytes("VmRSS:"));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }).detach();
}

int Open(const QString& path, bool window, bool session) {
    StartTimeline();
    auto doc = std::make_unique<KestrelmondeDoc>();
    std::unique_ptr<ChildFrame> frame;
    if (window) {
        frame = std::make_unique<ChildFrame>(*doc);
        frame->resize(1200, 800);
        frame->show();
    }
    QElapsedTimer clock;
    clock.start();
    const bool opened = doc->OnOpenDocument(path.toStdU16String());
    QApplication::processEvents();
    const double openMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    // A refused file (a hostile one) is measured up to its message too.
    std::printf("%s %.1f\nopen_high_water_MiB %.1f\nopen_resident_MiB %.1f\n",
                opened ? "open_ms" : "refused_after_ms", openMs, bench::ResidentMegabytes("VmHWM:"),
                bench::ResidentMegabytes("VmRSS:"));
    if (!opened)
        return 1;
    if (qEnvironmentVariableIsSet("KM_PROBE_MALLOC_STATS")) {
        std::fflush(stdout);
        malloc_stats();  // each arena's system and in-use bytes, on standard error
    }
    if (session) {
        Project& project = doc->GetProject();
        UndoHistory& history = *project.undoHistory;
        clock.restart();
        doc->ApplyChange(project, 0, [&] { project.name += "!"; });
        const double stepMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        WaitForDigests(history);
        if (!doc->UndoRedo(false))
            return 2;
        WaitForDigests(history);
        if (!doc->UndoRedo(true))
            return 2;
        WaitForDigests(history);
        history.TakeProjectSnapshot(project);
        IterationPtr first = project.iterations.front();
        project.RemoveIteration(first.get());
        if (!history.RecordProjectChange(project, 0, false, true, UndoBringsChild, first->id))
            return 2;
        first.reset();
        WaitForDigests(history);
        if (!doc->UndoRedo(false))
            return 2;
        WaitForDigests(history);
        QApplication::processEvents();
        std::printf("first_step_ms %.1f\n", stepMs);
    }
    std::printf("high_water_MiB %.1f\nresident_MiB %.1f\n", bench::ResidentMegabytes("VmHWM:"),
                bench::ResidentMegabytes("VmRSS:"));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScriptedPrompt prompt;  // a message would be a failure, never a wait
    const QStringList args = QApplication::arguments();
    int status = 64;
    if (args.size() == 3 && args[1] == "generate")
        status = Generate(args[2]);
    else if (args.size() >= 3 && args[1] == "open")
        status = Open(args[2], args.contains("window"), args.contains("session"));
    else
        std::fprintf(stderr, "usage: bench_open_memory generate <folder> | open <file> [window] [session]\n");
    if (!prompt.shown.empty()) {
        std::fprintf(stderr, "message: %s\n", prompt.Text(0).c_str());
        status = status == 0 ? 3 : status;
    }
    std::fflush(stdout);
    _exit(status);  // the project must not outlive the libraries
}
