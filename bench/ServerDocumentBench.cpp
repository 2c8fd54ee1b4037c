// The generated large project opened from and saved to the project server
// through the document, against the tests' own service on loopback: what a
// user waits for on Open From Server and Save. The heap figure counts the
// whole process, so it includes the loopback service's own copy of the
// request and of the stored project.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "WidgetBenchMain.h"
#include "core/GuidText.h"
#include "core/Options.h"
#include "generator/HeapCounter.h"
#include "generator/ProjectGenerator.h"
#include "model/Project.h"
#include "model/xml/XMLSerializer.h"
#include "platform/ElapsedClock.h"
#include "platform/ScriptedPrompt.h"
#include "server/NetworkLibrary.h"
#include "server/ServerCalls.h"
#include "server/peer/LoopbackHttpServer.h"
#include "server/peer/ProjectServiceFake.h"
#include "shell/common/BackgroundWork.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/frame/ChildFrame.h"

namespace {

using namespace km;

class HeapWatch {
public:
    HeapWatch() : base_(bench::HeapInUse()) { bench::ResetHeapPeak(base_); }
    double PeakMegabytes() const {
        return static_cast<double>(bench::HeapPeak() - base_) / (1024.0 * 1024.0);
    }

private:
    size_t base_;
};

// How long the window thread went without its event loop while an
// operation ran. Work on a worker thread lets the loop run every 20 ms (the
// painting poll), so a tick of a 1 ms timer counts as blocked only the part
// of its delay beyond that poll: "in all" is the sum of those parts,
// "longest" the longest single delay.
class WindowThreadTime {
public:
    WindowThreadTime() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }
    void Start() {
        last_ = Clock::now();
        timer_.start();
    }
    // The last stretch, from the last tick to the end, counts as well.
    void Stop() {
        Tick();
        timer_.stop();
    }
    double TotalMs() const { return Ms(total_); }
    double LongestMs() const { return Ms(longest_); }

private:
    using Clock = std::chrono::steady_clock;
    void Tick() {
        const auto now = Clock::now();
        const auto gap = now - last_;
        longest_ = std::max(longest_, gap);
        if (gap > kPoll)
            total_ += gap - kPoll;
        last_ = now;
    }
    static constexpr auto kPoll = std::chrono::milliseconds(25);
    static double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
    QTimer timer_;
    Clock::time_point last_;
    Clock::duration total_{};
    Clock::duration longest_{};
};

// The service with the large project stored by its owner, and the options
// pointed at it; made once. The service's own time in its handler (reading
// the request, stamping the revision into the copy it hands out, making the
// reply) is counted apart: it is the test service's, not the client's.
struct Peer {
    test::ProjectServiceFake service;
    test::LoopbackHttpServer::Handler handler = service.Handler();
    std::atomic<int64_t> serviceNs{0};
    // The next upload is stored, and its reply lost.
    std::atomic<bool> loseNextReply{false};
    // The next upload is answered by a router's 503 and kept, for the
    // service to store it later (StoreHeldUpload).
    std::atomic<bool> holdNextUpload{false};
    // The next revision query meets a proxy's 503, as when the network goes
    // right after an upload: the save cannot settle its outcome at once.
    std::atomic<bool> failNextRowVersion{false};
    std::mutex heldMutex;
    std::optional<test::HttpRequest> held;
    test::LoopbackHttpServer server{[this](const test::HttpRequest& request) {
        const auto started = std::chrono::steady_clock::now();
        if (request.Header("SOAPAction").find("/SaveProjectV2\"") != std::string::npos &&
            holdNextUpload.exchange(false)) {
            std::lock_guard lock(heldMutex);
            held = request;
            test::HttpResponse page;
            page.status = 503;
            page.reason = "Service Unavailable";
            page.body = "unavailable";
            return page;
        }
        if (request.Header("SOAPAction").find("/GetProjectRowVersion\"") != std::string::npos &&
            failNextRowVersion.exchange(false)) {
            test::HttpResponse page;
            page.status = 503;
            page.reason = "Service Unavailable";
            page.body = "unavailable";
            return page;
        }
        test::HttpResponse response = handler(request);
        if (request.Header("SOAPAction").find("/SaveProjectV2\"") != std::string::npos)
            response.drop = loseNextReply.exchange(false);
        serviceNs +=
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started)
                .count();
        return response;
    }};
    Options options;
    Guid id;
    size_t storedBytes = 0;

    Peer() {
        service.StampRevisions(true);
        service.AddUser("anna", "secret1");
        options.Load();
        options.SetAttribute("WebServiceURL", server.Url());
        options.SetUserLogin("anna", false);
        options.SetUserPassword("secret1", false);
        std::unique_ptr<Project> project = bench::GenerateProject();
        project->serverDocumentName = "Large";
        id = project->id;
        XMLSerializerPtr serializer = XMLSerializer::NewDocument(project.get());
        std::vector<uint8_t> bytes;
        if (!serializer->Compress(bytes))
            std::abort();
        storedBytes = bytes.size();
        service.StoreAs("anna", bytes);
    }
};

void StoreHeldUpload(Peer& peer) {
    std::optional<test::HttpRequest> late;
    {
        std::lock_guard lock(peer.heldMutex);
        late = std::exchange(peer.held, std::nullopt);
    }
    if (!late)
        std::abort();
    peer.service.Handle(*late);
}

Peer& GetPeer() {
    static auto* peer = new Peer;
    return *peer;
}

// Wall time and the service's part of it, each iteration's mean.
class WallAndService {
public:
    explicit WallAndService(Peer& peer) : peer_(peer) {}
    void Start() {
        service_ = peer_.serviceNs.load();
        started_ = std::chrono::steady_clock::now();
    }
    void Stop() {
        wallMs_ +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_).count();
        serviceMs_ += static_cast<double>(peer_.serviceNs.load() - service_) / 1e6;
    }
    void Report(benchmark::State& state) const {
        state.counters["service_ms"] = benchmark::Counter(serviceMs_, benchmark::Counter::kAvgIterations);
        state.counters["client_ms"] =
            benchmark::Counter(wallMs_ - serviceMs_, benchmark::Counter::kAvgIterations);
    }

private:
    Peer& peer_;
    int64_t service_ = 0;
    std::chrono::steady_clock::time_point started_;
    double wallMs_ = 0;
    double serviceMs_ = 0;
};

struct Window {
    std::unique_ptr<KestrelmondeDoc> doc;
    std::unique_ptr<ChildFrame> frame;
};

Window OpenFromServer(const Guid& id) {
    Window w;
    w.doc = std::make_unique<KestrelmondeDoc>();
    w.frame = std::make_unique<ChildFrame>(*w.doc);
    w.frame->resize(1200, 800);
    w.frame->show();
    if (!w.doc->OpenFromServer(id)) {
        if (const auto* scripted = dynamic_cast<ScriptedPrompt*>(&Prompt()))
            for (size_t i = 0; i < scripted->shown.size(); ++i)
                std::fprintf(stderr, "%s\n", scripted->Text(i).c_str());
        std::fprintf(stderr, "Open from the server failed\n");
        std::abort();
    }
    return w;
}

void BM_OpenFromServer(benchmark::State& state) {
    Peer& peer = GetPeer();
    ScriptedPrompt prompt;
    double peak = 0;
    double windowMs = 0;
    double longestMs = 0;
    WallAndService wall(peer);
    for (auto _ : state) {
        HeapWatch watch;
        prompt.shown.clear();
        WindowThreadTime window;
        window.Start();
        wall.Start();
        Window w = OpenFromServer(peer.id);
        // The first paint of the opened project is part of the open.
        QApplication::processEvents();
        wall.Stop();
        window.Stop();
        windowMs = std::max(windowMs, window.TotalMs());
        longestMs = std::max(longestMs, window.LongestMs());
        peak = std::max(peak, watch.PeakMegabytes());
        state.PauseTiming();
        w.frame.reset();
        w.doc.reset();
        state.ResumeTiming();
    }
    wall.Report(state);
    state.counters["server_form_MB"] = static_cast<double>(peer.storedBytes) / (1024.0 * 1024.0);
    state.counters["peak_heap_MB"] = peak;
    state.counters["window_thread_ms"] = windowMs;
    state.counters["window_longest_ms"] = longestMs;
}
BENCHMARK(BM_OpenFromServer)->Unit(benchmark::kMillisecond)->Iterations(3);

// Times SaveOnServer after each `prepare` (not timed), with the peak heap
// and the window thread's blocked time, and reports them.
void MeasureSaves(benchmark::State& state, Peer& peer, Window& w, const ScriptedPrompt& prompt,
                  const std::function<void()>& prepare) {
    double peak = 0;
    double windowMs = 0;
    double longestMs = 0;
    WallAndService wall(peer);
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        HeapWatch watch;
        WindowThreadTime window;
        window.Start();
        wall.Start();
        if (!w.doc->SaveOnServer())
            std::abort();
        QApplication::processEvents();
        wall.Stop();
        window.Stop();
        windowMs = std::max(windowMs, window.TotalMs());
        longestMs = std::max(longestMs, window.LongestMs());
        peak = std::max(peak, watch.PeakMegabytes());
    }
    wall.Report(state);
    state.counters["peak_heap_MB"] = peak;
    state.counters["window_thread_ms"] = windowMs;
    state.counters["window_longest_ms"] = longestMs;
    if (!prompt.shown.empty())
        state.SkipWithError("a message was shown");
}

void BM_SaveOnServer(benchmark::State& state) {
    Peer& peer = GetPeer();
    ScriptedPrompt prompt;
    Window w = OpenFromServer(peer.id);
    // The open's own painting is not the save's.
    QApplication::processEvents();
    MeasureSaves(state, peer, w, prompt, [&] {
        w.doc->GetProject().name += "+";
        w.doc->SetModifiedFlag(true);
    });
}
BENCHMARK(BM_SaveOnServer)->Unit(benchmark::kMillisecond)->Iterations(3);

// A colleague adds an iteration to the stored project, as his client would.
void ColleagueStoresOnTop(Peer& peer) {
    const auto stored = peer.service.Documents().at(GuidToString(peer.id));
    Project project;
    XMLSerializerPtr serializer = XMLSerializer::NewDocument(&project);
    std::vector<uint8_t> bytes;
    if (!serializer->Decompress(stored.bytes).ok)
        std::abort();
    project.AddIteration("Colleague's");
    if (!serializer->Compress(bytes))
        std::abort();
    peer.service.StoreAs("bert", bytes);
}

// A save whose reply is lost after the server stored it, perhaps a
// colleague's revision on top, and the user's next edit: what the measured
// save then meets.
void SaveLosingTheReplyThenEdit(Peer& peer, Window& w, ScriptedPrompt& prompt, bool colleague) {
    w.doc->GetProject().AddIteration("Lost reply");
    w.doc->SetModifiedFlag(true);
    peer.loseNextReply = true;
    peer.failNextRowVersion = true;
    if (w.doc->SaveOnServer() || !w.doc->HasUnconfirmedUpload())
        std::abort();
    prompt.shown.clear();
    if (colleague)
        ColleagueStoresOnTop(peer);
    w.doc->GetProject().AddIteration("Later");
    w.doc->SetModifiedFlag(true);
}

// The save after one whose reply was lost and on top of which a colleague
// stored: the server's copy is read, found built on the lost upload, which
// becomes the merge base, merged, and the merge uploaded. Compare with
// BM_SaveOnServer, a save without any of that.
void BM_SaveOnAColleaguesRevisionOverALostUpload(benchmark::State& state) {
    Peer& peer = GetPeer();
    ScriptedPrompt prompt;
    Window w = OpenFromServer(peer.id);
    QApplication::processEvents();
    MeasureSaves(state, peer, w, prompt, [&] { SaveLosingTheReplyThenEdit(peer, w, prompt, true); });
}
BENCHMARK(BM_SaveOnAColleaguesRevisionOverALostUpload)->Unit(benchmark::kMillisecond)->Iterations(3);

// The save after one whose reply was lost while the server stored it: the
// server's copy is read and found to be that upload, read back from what
// was kept, and the document goes on from it without a merge.
void BM_SaveOverItsOwnLostUpload(benchmark::State& state) {
    Peer& peer = GetPeer();
    ScriptedPrompt prompt;
    Window w = OpenFromServer(peer.id);
    QApplication::processEvents();
    MeasureSaves(state, peer, w, prompt, [&] { SaveLosingTheReplyThenEdit(peer, w, prompt, false); });
}
BENCHMARK(BM_SaveOverItsOwnLostUpload)->Unit(benchmark::kMillisecond)->Iterations(3);

// A save answered by a router's 503 after it passed the upload on, stored
// by the service a moment later: the watcher's thread hears her store and
// reads its copy (`watcher_read_ms`, off the window thread; the copy it
// keeps for the window, `kept_copy_MB`), and the window takes it as hers
// once it is free (timed). Compare with BM_SaveOverItsOwnLostUpload, where
// the next save finds the same.
void BM_TakeHerLateStoreHeardByTheWatcher(benchmark::State& state) {
    Peer& peer = GetPeer();
    ScriptedPrompt prompt;
    Window w = OpenFromServer(peer.id);
    QApplication::processEvents();
    double peak = 0;
    double windowMs = 0;
    double readMs = 0;
    double keptMB = 0;
    WallAndService wall(peer);
    for (auto _ : state) {
        state.PauseTiming();
        w.doc->GetProject().AddIteration("Late");
        w.doc->SetModifiedFlag(true);
        peer.holdNextUpload = true;
        if (w.doc->SaveOnServer() || !w.doc->HasUnsettledUpload())
            std::abort();
        StoreHeldUpload(peer);
        const auto stored = peer.service.Documents().at(GuidToString(peer.id));
        auto copy = std::make_shared<HeardCopy>();
        copy->revision = stored.revision;
        copy->author = "anna";
        const auto reading = std::chrono::steady_clock::now();
        std::thread watcher([&] {
            if (ServerGetProject(peer.options.GetConnectionSettings(), {}, copy->currentForm, peer.id,
                                 copy->bytes) != ServerResultOk)
                std::abort();
        });
        watcher.join();
        readMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - reading).count();
        keptMB = static_cast<double>(copy->bytes.size()) / (1024.0 * 1024.0);
        ServerTimeline timeline;
        timeline.revisions.push_back({.revision = stored.revision,
                                      .author = "anna",
                                      .firstHeard = ElapsedClock::now(),
                                      .lastAsked = ElapsedClock::now()});
        timeline.ownCopies.push_back(std::move(copy));
        state.ResumeTiming();
        HeapWatch watch;
        WindowThreadTime window;
        window.Start();
        wall.Start();
        if (!w.doc->TakeOwnStoresHeard(timeline) || w.doc->HasUnconfirmedUpload())
            std::abort();
        QApplication::processEvents();
        wall.Stop();
        window.Stop();
        windowMs = std::max(windowMs, window.TotalMs());
        peak = std::max(peak, watch.PeakMegabytes());
        state.PauseTiming();
        prompt.shown.clear();  // the failure box of each save
        state.ResumeTiming();
    }
    wall.Report(state);
    state.counters["watcher_read_ms"] = benchmark::Counter(readMs, benchmark::Counter::kAvgIterations);
    state.counters["kept_copy_MB"] = keptMB;
    state.counters["peak_heap_MB"] = peak;
    state.counters["window_thread_ms"] = windowMs;
}
BENCHMARK(BM_TakeHerLateStoreHeardByTheWatcher)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same project as a local compressed file, for comparison.
void BM_OpenAndSaveLocalFile(benchmark::State& state) {
    Peer& peer = GetPeer();
    ScriptedPrompt prompt;
    QTemporaryDir folder;
    const std::u16string path = folder.filePath("large.kstz").toStdU16String();
    {
        Window w = OpenFromServer(peer.id);
        if (!w.doc->DoSave(path))
            std::abort();
    }
    double openMs = 0, openWindowMs = 0, saveMs = 0, saveWindowMs = 0;
    for (auto _ : state) {
        Window w;
        w.doc = std::make_unique<KestrelmondeDoc>();
        w.frame = std::make_unique<ChildFrame>(*w.doc);
        w.frame->resize(1200, 800);
        w.frame->show();
        WindowThreadTime openWindow;
        const auto started = std::chrono::steady_clock::now();
        openWindow.Start();
        if (!w.doc->OnOpenDocument(path))
            std::abort();
        openWindow.Stop();
        const auto opened = std::chrono::steady_clock::now();
        w.doc->GetProject().name += "+";
        w.doc->SetModifiedFlag(true);
        WindowThreadTime saveWindow;
        saveWindow.Start();
        if (!w.doc->SaveProjectToFile(path, StorageCompressedXml))
            std::abort();
        saveWindow.Stop();
        const auto saved = std::chrono::steady_clock::now();
        openMs = std::chrono::duration<double, std::milli>(opened - started).count();
        saveMs = std::chrono::duration<double, std::milli>(saved - opened).count();
        openWindowMs = std::max(openWindowMs, openWindow.TotalMs());
        saveWindowMs = std::max(saveWindowMs, saveWindow.TotalMs());
    }
    state.counters["open_ms"] = openMs;
    state.counters["save_ms"] = saveMs;
    state.counters["open_window_thread_ms"] = openWindowMs;
    state.counters["save_window_thread_ms"] = saveWindowMs;
    if (!prompt.shown.empty())
        state.SkipWithError("a message was shown");
}
BENCHMARK(BM_OpenAndSaveLocalFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    xmlMemSetup(bench::CountedFree, bench::CountedMalloc, bench::CountedRealloc, bench::CountedStrdup);
    QTemporaryDir home;
    setenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit().constData(), 1);
    InitNetworkLibrary();
    xmlInitParser();
    // As the application runs them: server calls on a worker thread.
    return bench::RunWidgetBenchmarks(argc, argv, [] {
        SetServerCallRunner(
            [](const std::u16string& activity, std::stop_source stop, const std::function<void()>& transfer) {
                RunWithProgress(
                    activity, [stop]() mutable { stop.request_stop(); }, transfer);
            });
    });
}
