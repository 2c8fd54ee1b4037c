#pragma once
// One spreadsheet writer behind the export dialog: the OpenDocument writer
// or the workbook writer driving the automation server.

#include "export/ExportSources.h"

#include <string>

namespace km {

class Exporter {
public:
    // Both write the whole file at the target path and answer whether it
    // was written. An AutomationException may leave them; the dialog
    // reports it. The target is replaced only when the new file is complete.
    virtual bool ExportGrid(const ExportGridSource& grid, const std::u16string& targetPath,
                            const std::u16string& sheetName, const std::u16string& subtitle,
                            const std::u16string& title) = 0;
    virtual bool ExportChart(ExportChartSource& chart, const std::u16string& targetPath,
                             const std::u16string& sheetName, const std::u16string& subtitle,
                             const std::u16string& title) = 0;
    void SetProgressCtrl(ExportProgress* progress) { progress_ = progress; }
    virtual std::string GetExtension() = 0;
    virtual std::string GetFilterName() const = 0;
    virtual std::string GetTitle() const = 0;
    virtual std::string GetWaitText() const = 0;
    // errno of the last failed export's cause, 0 when the writer knows none.
    int FailureError() const { return failureError_; }

protected:
    // A writer lives on the command handler's stack and is never deleted
    // through this base.
    ~Exporter() = default;

    void SetProgressRange(int upper) const;
    void StepProgress() const;

    ExportProgress* progress_ = nullptr;
    int failureError_ = 0;
};

}  // namespace km
