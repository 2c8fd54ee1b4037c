// The kestrelmonde executable: makes the Qt application and the
// application object, runs the start-up, the main loop and the exit routine.
#include <QApplication>

#include "charts/control/PrintWindowImage.h"
#include "platform/ProcessSettings.h"
#include "platform/SecretStore.h"
#include "sheets/PropertySheets.h"
#include "shell/application/FileTypeRegistration.h"
#include "shell/application/KestrelmondeApp.h"
#include "shell/document/KestrelmondeDocTemplate.h"

#ifdef KM_HAVE_KEYCHAIN
#include "KeychainSecretStore.h"
#endif

int main(int argc, char** argv) {
    km::IgnoreFileSizeSignal();
    QApplication qtApp(argc, argv);
    km::KeepNumericLocaleC();
    QApplication::setApplicationName(QStringLiteral("Kestrelmonde"));
    QApplication::setOrganizationName(QStringLiteral("Kestrelmonde"));
    // Lets the desktop match the window to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QLatin1String(km::kApplicationId));

#ifdef KM_HAVE_KEYCHAIN
    // Before the options are loaded: they read the stored passwords from it.
    km::KeychainSecretStore secrets;
    km::InstallSecretStore(&secrets);
#endif

    km::KestrelmondeApp app;
    km::InstallPropertySheets();
    app.SetDocumentTemplate(std::make_unique<km::KestrelmondeDocTemplate>());
    app.InstallServerHooks();
    app.Hooks().printWindowImage = [](QWidget* window, int margin) { km::PrintWindowImage(window, margin); };
    const int code = app.InitInstance(QApplication::arguments()) ? app.Run() : app.StartFailureCode();
    const int exitCode = app.ExitInstance(code);
#ifdef KM_HAVE_KEYCHAIN
    km::InstallSecretStore(nullptr);
#endif
    return exitCode;
}
