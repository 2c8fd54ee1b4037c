#pragma once
// Writes a workbook by driving the spreadsheet automation server
// "Excel.Application": one workbook with one sheet, filled cell run by cell
// run, saved at the target path.

#include "export/Automation.h"
#include "export/Exporter.h"

#include <vector>

namespace km {

// A stretch of adjacent cells in a grid row with equal text and look.
struct ExcelCellRun {
    std::string text;  // trimmed, UTF-8
    ExportColor backColor = kExportDefaultColor;
    ExportColor textColor = kExportDefaultColor;
    bool rightAligned = false;
    bool bold = false;
    bool italic = false;

    bool operator==(const ExcelCellRun&) const = default;
};

class ExcelExporter final : public Exporter {
public:
    bool ExportGrid(const ExportGridSource& grid, const std::u16string& targetPath,
                    const std::u16string& sheetName, const std::u16string& subtitle,
                    const std::u16string& title) override;
    bool ExportChart(ExportChartSource& chart, const std::u16string& targetPath,
                     const std::u16string& sheetName, const std::u16string& subtitle,
                     const std::u16string& title) override;
    // Starts the server to ask its version: "xlsx" above 11.5, else "xls".
    std::string GetExtension() override;
    std::string GetFilterName() const override { return "Excel Workbook"; }
    std::string GetTitle() const override { return "Excel Export"; }
    std::string GetWaitText() const override {
        return "Please do not use Excel application while export is in progress.";
    }

    // Letters of the next column: "Z" -> "AA", "AZ" -> "BA", "ZZ" -> "AAA".
    static std::string NextColumnLetters(const std::string& letters);
    const std::vector<ExportColor>& Palette() const { return palette_; }

private:
    struct Opened {
        std::shared_ptr<DispatchObject> application;
        std::shared_ptr<DispatchObject> workbook;
        std::shared_ptr<DispatchObject> sheet;
    };
    Opened OpenWorkbook(std::shared_ptr<DispatchObject> application, const std::u16string& sheetName);
    void WriteTitleRows(DispatchObject& sheet, const std::u16string& subtitle, const std::u16string& title,
                        bool subtitleFirst);
    void SaveAndQuit(Opened& opened, const std::u16string& targetPath);

    void WriteGridBody(DispatchObject& workbook, DispatchObject& sheet, const ExportGridSource& grid,
                       bool hasSubtitle);
    void WriteCellRun(DispatchObject& workbook, const std::string& first, const std::string& last,
                      int gridRow, bool hasSubtitle, const ExcelCellRun& run, DispatchObject& sheet);
    void RegisterPaletteColor(DispatchObject& workbook, ExportColor color);

    std::shared_ptr<DispatchObject> Range(DispatchObject& sheet, const std::string& reference);
    void SetRangeFormula(DispatchObject& sheet, const std::string& reference, const std::u16string& text);
    void SetRangeTextFormat(DispatchObject& sheet, const std::string& reference);
    void SetRangeBold(DispatchObject& sheet, const std::string& reference);
    void SetRangeItalic(DispatchObject& sheet, const std::string& reference);
    void SetRangeRightAligned(DispatchObject& sheet, const std::string& reference);
    void SetRangeBackColor(DispatchObject& sheet, const std::string& reference, ExportColor color);
    void SetRangeTextColor(DispatchObject& sheet, const std::string& reference, ExportColor color);
    void SetColumnWidth(DispatchObject& sheet, const std::string& reference, double width);

    const AutomationValue missing_ = MissingArgument{};
    std::vector<ExportColor> palette_;
};

}  // namespace km
