#pragma once
// Where a sheet finds the active document and the status pane. The
// application's are the default; tests that run sheets without the
// application set their own.

#include <functional>
#include <string>

namespace km {

class ShellDocument;

struct SheetEnvironment {
    std::function<const ShellDocument*()> activeDocument;
    std::function<void(const std::u16string&)> setValidationText;
};

// The process-wide environment; unset members fall back to the application.
SheetEnvironment& GetSheetEnvironment();

const ShellDocument* ActiveSheetDocument();
void SetSheetValidationText(const std::u16string& text);

}  // namespace km
