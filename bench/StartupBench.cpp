// Starting the application with the generated large project named on the
// command line, as compressed XML: the time to the first painted main
// window (what the user sees first) and to the loaded tree (when the user
// can work). The start-up routine runs in this process, from the libraries'
// set-up to the shown document.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

#include "WidgetBenchMain.h"
#include "generator/ProjectGenerator.h"
#include "model/Project.h"
#include "platform/ScriptedPrompt.h"
#include "sheets/PropertySheets.h"
#include "shell/application/KestrelmondeApp.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/document/KestrelmondeDocTemplate.h"
#include "shell/frame/ChildFrame.h"
#include "shell/tree/TreeView.h"

namespace {

using namespace km;

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

// Private user folders, and the large project written once.
QString LargeProject() {
    static const QString path = [] {
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = Folder().filePath(QString::fromLatin1(name));
            QDir().mkpath(folder);
            QFile::setPermissions(folder,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            setenv(name, folder.toLocal8Bit().constData(), 1);
        }
        const QString file = Folder().filePath(QStringLiteral("large.kstz"));
        KestrelmondeDoc doc;
        ChildFrame frame(doc);
        doc.GetProject().CopyFrom(*bench::GenerateProject());
        frame.Tree()->RebuildTree();
        if (!doc.SaveProjectToFile(file.toStdU16String(), StorageCompressedXml))
            std::abort();
        return file;
    }();
    return path;
}

// Notes the moment the main window is first painted.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(const QElapsedTimer& timer) : timer_(timer) { qApp->installEventFilter(this); }
    ~FirstPaint() override { qApp->removeEventFilter(this); }
    qint64 atNs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (atNs < 0 && event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && qobject_cast<QMainWindow*>(widget->window()))
                atNs = timer_.nsecsElapsed();
        }
        return false;
    }

private:
    const QElapsedTimer& timer_;
};

void StartWithLargeProject(benchmark::State& state) {
    const QString file = LargeProject();
    double paintMs = 0;
    double treeMs = 0;
    int iterations = 0;
    for (auto _ : state) {
        KestrelmondeApp app;
        app.SetRegisterFileTypes(false);
        app.SetDocumentTemplate(std::make_unique<KestrelmondeDocTemplate>());
        QElapsedTimer timer;
        FirstPaint paint(timer);
        timer.start();
        if (!app.InitInstance({QStringLiteral("kestrelmonde"), file})) {
            state.SkipWithError("start-up failed");
            break;
        }
        const qint64 loadedNs = timer.nsecsElapsed();
        state.SetIterationTime(double(loadedNs) / 1e9);
        paintMs += double(paint.atNs) / 1e6;
        treeMs += double(loadedNs) / 1e6;
        ++iterations;
        auto* doc = static_cast<KestrelmondeDoc*>(app.Documents().ActiveDocument());
        if (!doc || !doc->GetTreeView() || doc->GetTreeView()->topLevelItemCount() != 1)
            state.SkipWithError("the tree was not loaded");
        app.ExitInstance(0);
    }
    if (iterations > 0) {
        state.counters["first_paint_ms"] = paintMs / iterations;
        state.counters["tree_loaded_ms"] = treeMs / iterations;
    }
}
BENCHMARK(StartWithLargeProject)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return km::bench::RunWidgetBenchmarks(argc, argv, [] {
        km::InstallPropertySheets();  // as the executable does
    });
}
