// The kestrelmonde executable: makes the Qt application and the
// application object, runs the start-up, the main loop and the exit routine.
#include <QApplication>

#include "charts/control/PrintWindowImage.h"
#include "shell/KestrelmondeApp.h"

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrelmonde"));
    QApplication::setOrganizationName(QStringLiteral("Kestrelmonde"));

    km::KestrelmondeApp app;
    app.Hooks().printWindowImage = [](QWidget* window, int margin) { km::PrintWindowImage(window, margin); };
    const int code = app.InitInstance(QApplication::arguments()) ? app.Run() : app.StartFailureCode();
    return app.ExitInstance(code);
}
