// A long text in the window: a 40 MiB log of 283,309 lines pasted into a
// story's rich-text description, and the project that holds it opened with
// the story's page shown, in the main window as the application builds it.
// Each measure reports the seconds until the window is usable again (the
// work done, the events handled and the window painted), then runs the
// event loop until the toolkit has laid the whole text out (layout_s, from
// the start; stall_ms is the longest the loop went without handling
// events meanwhile), and reports the process's peak resident memory over
// all of it (the kernel's high-water mark, reset at the start). Run each benchmark in a process of its own
// (--benchmark_filter) so that one's memory does not stand in another's:
//
//   bench_long_text --benchmark_filter=BM_PasteLog
//   bench_long_text --benchmark_filter=BM_OpenLogProject
//
// KM_LONG_TEXT_MIB sets the log's size (40 by default; the lines keep their
// length, so a smaller log suits a profiler).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QMimeData>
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

constexpr size_t kLogLines = 283309;

size_t LogBytes() {
    const char* mib = std::getenv("KM_LONG_TEXT_MIB");
    return static_cast<size_t>(mib ? std::atof(mib) * 1048576.0 : 40.0 * 1048576.0);
}

// Server log lines of 148 bytes on average, as the pasted one had; a
// smaller log has fewer of them.
std::string LogText() {
    const size_t bytes = LogBytes();
    const size_t lines = kLogLines * bytes / (size_t{40} << 20);
    std::string out;
    out.reserve(bytes + 256);
    const char* levels[] = {"INFO ", "DEBUG", "WARN ", "ERROR"};
    char line[256];
    for (size_t i = 0; i < lines; ++i) {
        const int n =
            std::snprintf(line, sizeof line,
                          "2026-03-04 %02zu:%02zu:%02zu.%03zu %s [worker-%zu] GET "
                          "/api/projects/%zu/stories/%zu/tasks?expand=days 200 in %zu ms "
                          "user=u%03zu session=%08zx",
                          i / 36000 % 24, i / 600 % 60, i / 10 % 60, i * 37 % 1000, levels[i % 4], i % 8,
                          i % 97, 1000 + i * 7 % 9000, i * 13 % 997, i % 211, i * 2654435761u);
        std::string text(line, static_cast<size_t>(n));
        // Lengths vary as a real log's do: 120 to 176 bytes with the end of line.
        const size_t length = 119 + i * 7 % 57;
        text.resize(length, '.');
        out += text;
        out += '\n';
    }
    out.resize(bytes, '.');
    return out;
}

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

void BM_PasteLog(benchmark::State& state) {
    const QString path = WriteProject(QDir(Folder().path()), "small.kstz", false);
    const std::string log = LogText();
    for (auto _ : state) {
        MainWindow window;
        if (!window.Open(path) || !window.Sheet())
            return state.SkipWithError("the story's page did not open");
        QTextEdit& description = *window.Sheet()->General()->DescriptionEdit();
        auto* mime = new QMimeData;
        mime->setText(QString::fromStdString(log));
        QApplication::clipboard()->setMimeData(mime);
        description.setFocus();
        window.Settle();
        bench::ResetResidentPeak();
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
        // The user's next steps: apply the page, save the project.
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
        if (!saved || LogStory(window.doc->GetProject()).description.size() < log.size())
            return state.SkipWithError("the log was not applied and saved");
    }
}
BENCHMARK(BM_PasteLog)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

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
