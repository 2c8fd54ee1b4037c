// The generated large project opened from and saved to the project server
// through the document, against the tests' own service on loopback: what a
// user waits for on Open From Server and Save. The heap figure counts the
// whole process, so it includes the loopback service's own copy of the
// request and of the stored project.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <QApplication>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "WidgetBenchMain.h"
#include "core/Options.h"
#include "generator/HeapCounter.h"
#include "generator/ProjectGenerator.h"
#include "model/Project.h"
#include "model/xml/XMLSerializer.h"
#include "platform/ScriptedPrompt.h"
#include "server/NetworkLibrary.h"
#include "server/peer/LoopbackHttpServer.h"
#include "server/peer/ProjectServiceFake.h"
#include "shell/ChildFrame.h"
#include "shell/KestrelmondeDoc.h"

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

// The service with the large project stored by its owner, and the options
// pointed at it; made once.
struct Peer {
    test::ProjectServiceFake service;
    test::LoopbackHttpServer server{service.Handler()};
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
        serializer->Write();
        std::vector<uint8_t> bytes;
        if (!serializer->Compress(bytes))
            std::abort();
        storedBytes = bytes.size();
        service.StoreAs("anna", bytes);
    }
};

Peer& GetPeer() {
    static auto* peer = new Peer;
    return *peer;
}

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
    for (auto _ : state) {
        HeapWatch watch;
        prompt.shown.clear();
        Window w = OpenFromServer(peer.id);
        QApplication::processEvents();
        peak = std::max(peak, watch.PeakMegabytes());
        state.PauseTiming();
        w.frame.reset();
        w.doc.reset();
        state.ResumeTiming();
    }
    state.counters["server_form_MB"] = static_cast<double>(peer.storedBytes) / (1024.0 * 1024.0);
    state.counters["peak_heap_MB"] = peak;
}
BENCHMARK(BM_OpenFromServer)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveOnServer(benchmark::State& state) {
    Peer& peer = GetPeer();
    ScriptedPrompt prompt;
    Window w = OpenFromServer(peer.id);
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.doc->GetProject().name += "+";
        w.doc->SetModifiedFlag(true);
        state.ResumeTiming();
        HeapWatch watch;
        if (!w.doc->SaveOnServer())
            std::abort();
        peak = std::max(peak, watch.PeakMegabytes());
    }
    state.counters["peak_heap_MB"] = peak;
    if (!prompt.shown.empty())
        state.SkipWithError("a message was shown");
}
BENCHMARK(BM_SaveOnServer)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    xmlMemSetup(bench::CountedFree, bench::CountedMalloc, bench::CountedRealloc, bench::CountedStrdup);
    QTemporaryDir home;
    setenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit().constData(), 1);
    InitNetworkLibrary();
    xmlInitParser();
    return bench::RunWidgetBenchmarks(argc, argv);
}
