#pragma once
// The main of the benchmark programs that need a QApplication.

#include <QApplication>

#include <functional>

#include "BenchMain.h"

namespace km::bench {

// Runs the benchmarks under a QApplication on the offscreen platform (so
// that runs on a desktop and on CI measure the same), unless
// QT_QPA_PLATFORM names another. beforeRun runs once the application
// exists, afterRun after the benchmarks while it still does.
inline int RunWidgetBenchmarks(int& argc, char** argv, const std::function<void()>& beforeRun = {},
                               const std::function<void()>& afterRun = {}) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (beforeRun)
        beforeRun();
    const int status = RunBenchmarks(argc, argv);
    if (afterRun)
        afterRun();
    return status;
}

}  // namespace km::bench
