// Another program holding the log on the desktop's clipboard, as an editor
// does after the user copied it: it puts the log there, says "ready" on its
// output and serves the clipboard until its input closes. The long-text
// benchmark pastes from it on an X display.

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>

#include <unistd.h>
#include <cstdio>

#include "LogText.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    auto* mime = new QMimeData;
    mime->setText(QString::fromStdString(km::bench::LogText()));
    QGuiApplication::clipboard()->setMimeData(mime);
    std::puts("ready");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char byte;
        if (::read(STDIN_FILENO, &byte, 1) <= 0)
            QGuiApplication::quit();
    });
    return QGuiApplication::exec();
}
