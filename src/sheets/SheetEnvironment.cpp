/*
 * For each sheet service, looks first for an override in the process-wide environment and
 * otherwise falls back to the running application, so sheets work both inside the application and
 * without it.
 */
#include "sheets/SheetEnvironment.h"

#include "charts/control/PrintWindowImage.h"
#include "shell/application/KestrelmondeApp.h"
#include "shell/document/DocumentManager.h"
#include "shell/frame/MainFrame.h"

namespace km {

SheetEnvironment& GetSheetEnvironment() {
    // A function-local static: built on first use and shared by every caller.
    static SheetEnvironment environment;
    return environment;
}

const ShellDocument* ActiveSheetDocument() {
    if (GetSheetEnvironment().activeDocument)
        return GetSheetEnvironment().activeDocument();
    KestrelmondeApp* app = KestrelmondeApp::Instance();
    // With no override and no application, the result is null.
    return app ? app->Documents().ActiveDocument() : nullptr;
}

void SetSheetValidationText(const std::u16string& text) {
    if (GetSheetEnvironment().setValidationText)
        return GetSheetEnvironment().setValidationText(text);
    KestrelmondeApp* app = KestrelmondeApp::Instance();
    // With no override, no application or no main frame, the text goes nowhere.
    if (MainFrame* frame = app ? app->GetMainFrame() : nullptr)
        frame->SetValidationText(text);
}

void PrintSheetWindowImage(QWidget* window, int margin) {
    if (GetSheetEnvironment().printWindowImage)
        return GetSheetEnvironment().printWindowImage(window, margin);
    KestrelmondeApp* app = KestrelmondeApp::Instance();
    // Printing falls back twice: to the application's hook first, then to a direct
    // PrintWindowImage.
    if (app && app->Hooks().printWindowImage)
        return app->Hooks().printWindowImage(window, margin);
    PrintWindowImage(window, margin);
}

}  // namespace km
