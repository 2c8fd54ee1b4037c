#pragma once
// Where a sheet finds the active document and the status pane. The
// application's are the default; tests that run sheets without the
// application set their own.

#include <functional>
#include <string>

class QWidget;

namespace km {

class ShellDocument;

struct SheetEnvironment {
    std::function<const ShellDocument*()> activeDocument;
    std::function<void(const std::u16string&)> setValidationText;
    // Prints a window's image at a margin in per cent (the chart pages).
    std::function<void(QWidget* window, int margin)> printWindowImage;
};

// The process-wide environment; unset members fall back to the application.
SheetEnvironment& GetSheetEnvironment();

const ShellDocument* ActiveSheetDocument();
void SetSheetValidationText(const std::u16string& text);
void PrintSheetWindowImage(QWidget* window, int margin);

}  // namespace km
