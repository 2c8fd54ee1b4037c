// The application's start and its idle cost: the time from the start-up
// routine to a shown main window, and the processor time that the running
// executable uses over ten seconds with no document open.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "WidgetBenchMain.h"
#include "shell/application/KestrelmondeApp.h"
#include "shell/frame/MainFrame.h"

namespace {

// Private user folders for the run, so that the real ones are untouched.
QTemporaryDir& UserFolders() {
    // The folder and the environment are set up once per process: the static lambda runs on the
    // first call only, and later calls just return the same folder.
    static QTemporaryDir dir;
    static bool once = [] {
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = dir.filePath(QString::fromLatin1(name));
            QDir().mkpath(folder);
            // Owner-only permissions, as the XDG rules require of XDG_RUNTIME_DIR.
            QFile::setPermissions(folder,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            // Overwrites any inherited value, so this process and any process it starts (the
            // executable in IdleCpuOverTenSeconds) use the private folders.
            setenv(name, folder.toLocal8Bit().constData(), 1);
        }
        return true;
    }();
    (void)once;
    return dir;
}

void StartToShownWindow(benchmark::State& state) {
    UserFolders();
    for (auto _ : state) {
        km::KestrelmondeApp app;
        app.SetRegisterFileTypes(false);
        QElapsedTimer timer;
        timer.start();
        // The timer starts before InitInstance, so the iteration time covers the whole start-up
        // routine as well as the wait for exposure below.
        if (!app.InitInstance({QStringLiteral("kestrelmonde")})) {
            state.SkipWithError("start-up failed");
            break;
        }
        QWindow* window = app.GetMainFrame()->windowHandle();
        // windowHandle() can stay null until a native window exists, so the handle is fetched
        // again after each 5 ms event slice; after 10 s the loop gives up and that time is still
        // recorded.
        while (!window || !window->isExposed()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            window = app.GetMainFrame()->windowHandle();
            if (timer.elapsed() > 10000)
                break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        app.ExitInstance(0);
    }
}
BENCHMARK(StartToShownWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

double ProcessCpuMs(qint64 pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The process name in parentheses may itself hold spaces or ')', so the fields are counted
    // from the last ')'.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Skipping ") " leaves field 3 (the state) first; utime and stime are fields 14 and 15, in
    // clock ticks.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    // For example, 150 + 50 ticks at 100 ticks per second gives 2000 ms.
    return double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The executable started with no document, left alone for ten seconds.
void IdleCpuOverTenSeconds(benchmark::State& state) {
    UserFolders();
    for (auto _ : state) {
        QProcess app;
        app.start(QStringLiteral(KM_APP_PATH), {});
        if (!app.waitForStarted(5000)) {
            state.SkipWithError("the application did not start");
            break;
        }
        QThread::msleep(3000);  // start-up done, window shown
        // `before` includes all processor time spent during start-up, reported separately as
        // startup_cpu_ms.
        const double before = ProcessCpuMs(app.processId());
        QThread::sleep(10);
        const double after = ProcessCpuMs(app.processId());
        state.counters["cpu_ms_in_10s"] = after - before;
        state.counters["startup_cpu_ms"] = before;
        app.terminate();
        app.waitForFinished(5000);
    }
}
BENCHMARK(IdleCpuOverTenSeconds)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return km::bench::RunWidgetBenchmarks(argc, argv);
}
