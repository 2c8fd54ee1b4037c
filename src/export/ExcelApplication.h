#pragma once
// Our own spreadsheet automation server, registered as "Excel.Application":
// it answers the object-model calls the workbook exporter makes (workbooks,
// sheets, ranges, values, formats, colours, widths, picture paste, save),
// builds the workbook in memory and writes a real workbook file at the save.

#include "export/Automation.h"

#include <memory>
#include <string>
#include <vector>

namespace km {

// Every call the server receives, one line each:
// "<dispid> <Object>.<Member> <get|put|call> (<arguments>)".
struct AutomationCallLog {
    std::vector<std::string> calls;
};
// Installs the log that servers created afterwards write to (null for
// none); returns the previous one.
AutomationCallLog* InstallAutomationCallLog(AutomationCallLog* log);

// Where the server's paste finds the clipboard's picture, as PNG bytes.
class ClipboardImageSource {
public:
    virtual ~ClipboardImageSource() = default;
    virtual std::vector<unsigned char> GetClipboardPng() = 0;
};
ClipboardImageSource* InstallClipboardImageSource(ClipboardImageSource* source);
ClipboardImageSource* InstalledClipboardImageSource();

// Above 11.5, so the exporter offers the current workbook format.
constexpr const char16_t* kExcelApplicationVersion = u"16.0";

std::shared_ptr<DispatchObject> CreateExcelApplication();

}  // namespace km
