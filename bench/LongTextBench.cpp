// A long text in the window: a 40 MiB log of 283,309 lines pasted into a
// story's rich-text description, and the project that holds it opened with
// the story's page shown, in the main window as the application builds it.
// Each measure reports the seconds until the window is usable again (the
// work done, the events handled and the window painted), then runs the
// event loop until the toolkit has laid the whole text out (layout_s, from
// the start; stall_ms is the longest the loop went without handling
// events meanwhile), and reports the process's peak resident memory over
// all of it (the kernel's high-water mark, reset at the start). Run each
// benchmark in a process of its own (--benchmark_filter) so that one's
// memory does not stand in another's:
//
//   bench_long_text --benchmark_filter=BM_PasteLog/
//   bench_long_text --benchmark_filter=BM_OpenLogProject
//
// The pastes run KM_LONG_TEXT_RUNS times (3 by default), with the other
// cores idle (/0) and with three programs spinning on them (/3), and report
// each counter's worst run too (the "_max" rows): the window's stalls came
// when the machine was busy elsewhere. The memory counters hold for a
// process's first run only: later ones start with what the allocator kept
// of the runs before (start_MiB), so measure memory with
// KM_LONG_TEXT_RUNS=1. BM_PasteLogFromAnotherProgram pastes
// the log from another program through the desktop's clipboard, so it needs
// an X display:
//
//   xvfb-run -a env QT_QPA_PLATFORM=xcb bench_long_text
//       --benchmark_filter=BM_PasteLogFromAnotherProgram
//
// KM_LONG_TEXT_MIB sets the log's size (40 by default; the lines keep their
// length, so a smaller log suits a profiler).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "LogText.h"
#include "ProcessMemory.h"
#include "WidgetBenchMain.h"
#include "core/Options.h"
#include "core/RtfText.h"
#include "core/TextEncoding.h"
#include "generator/ProjectGenerator.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "platform/ScriptedPrompt.h"
#include "server/peer/LoopbackHttpServer.h"
#include "server/peer/ProjectServiceFake.h"
#include "sheets/DescriptionTextEdit.h"
#include "sheets/PropertySheets.h"
#include "sheets/SheetEnvironment.h"
#include "sheets/StoryGeneralPage.h"
#include "sheets/StoryPropSheet.h"
#include "shell/common/RecentFileList.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/frame/ChildFrame.h"
#include "shell/frame/CommandRouter.h"
#include "shell/frame/KestrelmondeDocTemplate.h"
#include "shell/frame/MainFrame.h"
#include "shell/tree/TreeView.h"
#include "shell/view/KestrelmondeView.h"

namespace {

using namespace km;

using bench::LogText;

// How many times each paste runs.
int Runs() {
    const char* runs = std::getenv("KM_LONG_TEXT_RUNS");
    return runs ? std::max(1, std::atoi(runs)) : 3;
}

double Worst(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

// Programs that keep other cores busy while they live: each spins on the
// cores this process may not use, or on all of them when it may use all.
class BusyCores {
public:
    explicit BusyCores(int count) {
        cpu_set_t own;
        CPU_ZERO(&own);
        sched_getaffinity(0, sizeof own, &own);
        cpu_set_t others;
        CPU_ZERO(&others);
        for (int cpu = 0; cpu < static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)) && cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &own))
                CPU_SET(cpu, &others);
        }
        if (CPU_COUNT(&others) == 0)
            others = own;
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                sched_setaffinity(0, sizeof others, &others);
                volatile unsigned long spins = 0;
                for (;;)
                    spins = spins + 1;
            }
            if (pid > 0)
                children_.push_back(pid);
        }
    }
    ~BusyCores() {
        for (const pid_t pid : children_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::vector<pid_t> children_;
};

// Runs the event loop until the description is laid out (at most 10
// minutes); the longest stretch without events handled, in milliseconds.
double RunUntilLaidOut(const QTextEdit& description) {
    const auto* edit = dynamic_cast<const DescriptionTextEdit*>(&description);
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    const auto end = last + std::chrono::minutes(10);
    Clock::duration longest{};
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
    });
    // Laid out for good: the toolkit may start over once it knows the
    // whole text's height.
    auto quiet = Clock::now();
    while (edit && Clock::now() < end && Clock::now() - quiet < std::chrono::milliseconds(500)) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (edit->IsLayingOut())
            quiet = Clock::now();
    }
    longest = std::max(longest, Clock::now() - last);
    return std::chrono::duration<double, std::milli>(longest).count();
}

// The main window with its document manager, as the application has them.
struct MainWindow {
    ScriptedPrompt prompt;
    RecentFileList recent;
    CommandRouter router;
    DocumentManager documents;
    std::unique_ptr<MainFrame> frame;
    KestrelmondeDoc* doc = nullptr;

    MainWindow() {
        InstallPropertySheets();
        documents.SetRecentFileList(&recent);
        frame = std::make_unique<MainFrame>(router, documents, &recent, MainFrameServices{});
        frame->Create();
        documents.SetTemplate(std::make_unique<KestrelmondeDocTemplate>());
        GetSheetEnvironment().activeDocument = [this]() -> const ShellDocument* {
            return documents.ActiveDocument();
        };
        GetSheetEnvironment().setValidationText = [](const std::u16string&) {};
        frame->resize(1300, 850);
        frame->show();
        QApplication::processEvents();
    }
    ~MainWindow() {
        documents.CloseAllDocuments();
        frame.reset();
        KestrelmondeView::SetSheetFactory(nullptr);
        GetSheetEnvironment() = {};
    }

    bool Open(const QString& path) {
        doc = static_cast<KestrelmondeDoc*>(documents.OpenDocumentFile(path.toStdU16String()));
        return doc != nullptr;
    }
    ChildFrame& Child() const { return *static_cast<ChildFrame*>(documents.FrameOf(doc)); }
    StoryPropSheet* Sheet() const { return dynamic_cast<StoryPropSheet*>(Child().View()->GetSheet()); }

    // Usable: what the work posted is handled and the window painted.
    void Settle() {
        QApplication::processEvents();
        frame->repaint();
        QApplication::processEvents();
    }
};

// Story 2 of iteration 1 of a small project, selected as the file is saved,
// so that it opens with the story's page shown.
Story& LogStory(Project& project) {
    return *project.iterations[0]->stories[1];
}

// The project with the log in the story as the window stores a paste: one
// paragraph to a line, the plain text beside the RTF.
// With the log as the project's name, its page is shown unless storyShown.
QString WriteProject(const QDir& folder, const char* name, bool withLog, bool logAsName = false,
                     bool storyShown = false) {
    const QString path = folder.filePath(QString::fromLatin1(name));
    KestrelmondeDoc doc;
    ChildFrame frame(doc);
    bench::GeneratorOptions options;
    options.iterations = 3;
    options.storiesPerIteration = 8;
    options.tasksPerStory = 4;
    options.workDays = 20;
    doc.GetProject().CopyFrom(*bench::GenerateProject(options));
    frame.Tree()->RebuildTree();
    Story& story = LogStory(doc.GetProject());
    frame.Tree()->SelectNode(frame.Tree()->NodeOf(&story));
    if (withLog) {
        const std::string log = LogText();
        RtfDocument document;
        size_t start = 0;
        while (start < log.size()) {
            size_t end = log.find('\n', start);
            if (end == std::string::npos)
                end = log.size();
            document.paragraphs.push_back({{{Utf8ToWide(log.substr(start, end - start))}}});
            start = end + 1;
        }
        story.description = WideToUtf8(RtfPlainText(document));
        const std::string rtf = WriteRtf(document);
        story.rtf.assign(rtf.begin(), rtf.end());
    }
    if (logAsName) {
        // The name as a user pastes it into the project's name box: one line.
        std::string log = LogText();
        std::replace(log.begin(), log.end(), '\n', ' ');
        doc.GetProject().name = std::move(log);
        if (!storyShown)
            frame.Tree()->SelectNode(frame.Tree()->topLevelItem(0));
    }
    doc.GetProject().MarkAllSynchronized();
    if (!doc.SaveProjectToFile(path.toStdU16String(), StorageCompressedXml))
        return {};
    return path;
}

const QTemporaryDir& Folder() {
    static QTemporaryDir folder;
    return folder;
}

// Pastes what the clipboard holds (the log) into the story's description
// of a small project, then applies the page and saves the project, as a
// user goes on.
void PasteApplyAndSave(benchmark::State& state, const QString& path, size_t logBytes) {
    MainWindow window;
    if (!window.Open(path) || !window.Sheet())
        return state.SkipWithError("the story's page did not open");
    QTextEdit& description = *window.Sheet()->General()->DescriptionEdit();
    description.setFocus();
    window.Settle();
    bench::ResetResidentPeak();
    state.counters["start_MiB"] = bench::ResidentMegabytes("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    description.paste();
    window.Settle();
    window.Sheet()->UpdateNow();
    state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    state.counters["stall_ms"] = RunUntilLaidOut(description);
    state.counters["layout_s"] = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    state.counters["paste_peak_MiB"] = bench::ResidentMegabytes("VmHWM:");
    state.counters["blocks"] = description.document()->blockCount();
    bench::ResetResidentPeak();
    clock.restart();
    window.Sheet()->PressApply();
    window.Settle();
    state.counters["apply_s"] = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    clock.restart();
    const bool saved = window.doc->DoFileSave();
    window.Settle();
    state.counters["save_s"] = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    state.counters["apply_save_peak_MiB"] = bench::ResidentMegabytes("VmHWM:");
    if (!saved || LogStory(window.doc->GetProject()).description.size() < logBytes)
        return state.SkipWithError("the log was not applied and saved");
}

// A paste's runs: with the other cores idle and with three programs
// spinning on them, each counter's worst run reported as well.
void PasteRuns(benchmark::internal::Benchmark* paste) {
    paste->Arg(0)->Arg(3)->Iterations(1)->Repetitions(Runs())->ComputeStatistics("max", Worst);
    paste->UseManualTime()->Unit(benchmark::kSecond);
}

// The log copied within the window's own program; state.range(0) programs
// spin on the other cores meanwhile.
void BM_PasteLog(benchmark::State& state) {
    const QString path = WriteProject(QDir(Folder().path()), "small.kstz", false);
    for (auto _ : state) {
        BusyCores busy(static_cast<int>(state.range(0)));
        // The clipboard holds the log as a copy within the program does; the
        // benchmark keeps no copy of its own.
        auto* mime = new QMimeData;
        mime->setText(QString::fromStdString(LogText()));
        QApplication::clipboard()->setMimeData(mime);
        PasteApplyAndSave(state, path, bench::LogBytes());
    }
}
BENCHMARK(BM_PasteLog)->Apply(PasteRuns);

// The log copied in another program and pasted through the desktop's
// clipboard, which sends it from that program to the window; transfer_s is
// what one such transfer takes, told apart from the paste.
void BM_PasteLogFromAnotherProgram(benchmark::State& state) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return state.SkipWithError("needs an X display: run under xvfb-run with QT_QPA_PLATFORM=xcb");
    const QString path = WriteProject(QDir(Folder().path()), "small.kstz", false);
    for (auto _ : state) {
        BusyCores busy(static_cast<int>(state.range(0)));
        QProcess owner;
        // Another program runs where the system puts it, not on this one's cores.
        owner.setChildProcessModifier([] {
            cpu_set_t all;
            CPU_ZERO(&all);
            for (int cpu = 0; cpu < static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)) && cpu < CPU_SETSIZE;
                 ++cpu)
                CPU_SET(cpu, &all);
            sched_setaffinity(0, sizeof all, &all);
        });
        owner.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_clipboard_owner"), {});
        if (!owner.waitForReadyRead(120'000) || !owner.readLine().startsWith("ready"))
            return state.SkipWithError("the other program did not take the clipboard");
        QClipboard& clipboard = *QApplication::clipboard();
        QElapsedTimer clock;
        clock.start();
        while (!clipboard.mimeData()->hasText() && clock.elapsed() < 10'000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        clock.restart();
        const qsizetype bytes = clipboard.mimeData()->data(QStringLiteral("text/plain")).size();
        state.counters["transfer_s"] = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        if (bytes < static_cast<qsizetype>(bench::LogBytes()))
            return state.SkipWithError("the clipboard did not hold the log");
        PasteApplyAndSave(state, path, static_cast<size_t>(bytes));
        owner.closeWriteChannel();
        owner.waitForFinished(10'000);
    }
}
BENCHMARK(BM_PasteLogFromAnotherProgram)->Apply(PasteRuns);

void BM_OpenLogProject(benchmark::State& state) {
    const QString path = WriteProject(QDir(Folder().path()), "log.kstz", true);
    if (path.isEmpty())
        return state.SkipWithError("the project was not written");
    for (auto _ : state) {
        MainWindow window;
        bench::ResetResidentPeak();
        QElapsedTimer clock;
        clock.start();
        const bool opened = window.Open(path);
        window.Settle();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        if (!opened || !window.Sheet())
            return state.SkipWithError("the story's page did not open");
        state.counters["stall_ms"] = RunUntilLaidOut(*window.Sheet()->General()->DescriptionEdit());
        state.counters["layout_s"] = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        state.counters["peak_MiB"] = bench::ResidentMegabytes("VmHWM:");
        state.counters["blocks"] = window.Sheet()->General()->DescriptionEdit()->document()->blockCount();
    }
}
BENCHMARK(BM_OpenLogProject)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// A project whose name is the log (KM_LONG_TEXT_MIB sets its size), opened
// with its own page shown.
void BM_OpenLongNameProject(benchmark::State& state) {
    const QString path = WriteProject(QDir(Folder().path()), "name.kstz", false, true);
    if (path.isEmpty())
        return state.SkipWithError("the project was not written");
    for (auto _ : state) {
        MainWindow window;
        bench::ResetResidentPeak();
        QElapsedTimer clock;
        clock.start();
        const bool opened = window.Open(path);
        window.Settle();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        state.counters["peak_MiB"] = bench::ResidentMegabytes("VmHWM:");
        if (!opened)
            return state.SkipWithError("the project did not open");
    }
}
BENCHMARK(BM_OpenLongNameProject)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The tests' project service on loopback, the options pointed at it.
struct Server {
    test::ProjectServiceFake service;
    test::LoopbackHttpServer server{service.Handler()};
    Options options;

    Server() {
        service.AddUser("anna", "secret1");
        options.Load();
        options.SetAttribute("WebServiceURL", server.Url());
        options.SetUserLogin("anna", false);
        options.SetUserPassword("secret1", false);
    }
};

// That project stored on the server under a new name (Save On Server As),
// until the window is usable again.
void BM_SaveLongNameOnServerAs(benchmark::State& state) {
    // From a story's page: the project's page refuses a name that long.
    const QString path = WriteProject(QDir(Folder().path()), "name-story.kstz", false, true, true);
    Server server;
    for (auto _ : state) {
        MainWindow window;
        if (!window.Open(path))
            return state.SkipWithError("the project did not open");
        window.doc->chooseServerName = [] { return std::optional<std::u16string>(u"Long name"); };
        bench::ResetResidentPeak();
        QElapsedTimer clock;
        clock.start();
        const bool saved = window.doc->OnSaveOnServerAs();
        window.Settle();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        state.counters["peak_MiB"] = bench::ResidentMegabytes("VmHWM:");
        if (!saved) {
            for (size_t i = 0; i < window.prompt.shown.size(); ++i)
                std::fprintf(stderr, "%s\n", window.prompt.Text(i).c_str());
            return state.SkipWithError("the project was not stored");
        }
    }
}
BENCHMARK(BM_SaveLongNameOnServerAs)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return km::bench::RunWidgetBenchmarks(argc, argv);
}
