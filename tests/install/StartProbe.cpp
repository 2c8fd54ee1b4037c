// Preloaded into the installed program by install_and_start.sh, so that the
// program itself stays as shipped: once its main loop runs, the probe writes
// the texts its windows show to $KM_PROBE_REPORT, one a line, and closes the
// windows as a user would. A modal dialog at that moment (an error message)
// is reported and ends the program with exit code 3.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <unistd.h>

namespace {

void AddTexts(QWidget* widget, QStringList& texts) {
    if (auto* document = qobject_cast<QMdiSubWindow*>(widget))
        texts << QStringLiteral("document: ") + document->windowTitle().remove(QStringLiteral("[*]"));
    if (auto* box = qobject_cast<QMessageBox*>(widget))
        texts << QStringLiteral("message: ") + box->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        texts << QStringLiteral("button: ") + button->text();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        for (int i = 0; i < combo->count(); ++i)
            texts << QStringLiteral("item: ") + combo->itemText(i);
    }
    for (QAction* action : widget->actions())
        texts << QStringLiteral("action: ") + action->text();
}

QStringList ShownTexts() {
    QStringList texts;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        AddTexts(top, texts);
        for (QWidget* child : top->findChildren<QWidget*>())
            AddTexts(child, texts);
    }
    return texts;
}

void Report() {
    QFile report(qEnvironmentVariable("KM_PROBE_REPORT"));
    if (report.open(QIODevice::WriteOnly))
        report.write(ShownTexts().join(QLatin1Char('\n')).toUtf8() + '\n');
    report.close();
    if (QApplication::activeModalWidget())
        ::_exit(3);
    QApplication::closeAllWindows();
}

void StartProbe() {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        // The start-up lets events run while it opens the file named on the
        // command line; the main loop begins after it.
        if (QThread::currentThread()->loopLevel() < 1)
            return;
        timer->stop();
        Report();
    });
    timer->start();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)
