// Preloaded into the real program by the scripted runs that must read a
// message: every message box shown is written to $KM_PROBE_REPORT (its text,
// then a line "--"), once, while the program runs on as shipped.
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <cstdlib>
#include <vector>

namespace {

// The programs the application starts (the desktop database's update at the
// first start) must load neither the probe nor a sanitizer's runtime
// preloaded before it: under the sanitizer such a child hung and held the
// run's output open.
[[maybe_unused]] const bool preloadDropped = [] {
    unsetenv("LD_PRELOAD");
    return true;
}();

void ReportNewMessages() {
    static std::vector<QPointer<QMessageBox>> reported;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(top);
        if (!box || !box->isVisible())
            continue;
        bool seen = false;
        for (const QPointer<QMessageBox>& known : reported)
            seen = seen || known == box;
        if (seen)
            continue;
        reported.emplace_back(box);
        QFile report(qEnvironmentVariable("KM_PROBE_REPORT"));
        if (report.open(QIODevice::Append))
            report.write(box->text().toUtf8() + "\n--\n");
    }
}

void StartProbe() {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, &ReportNewMessages);
    timer->start();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)
