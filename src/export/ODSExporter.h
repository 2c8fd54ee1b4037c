/*
 * Declares the exporter that assembles an OpenDocument spreadsheet from a grid or a chart by
 * itself and writes it through the template archive, with the extension, filter name and texts the
 * export dialog shows.
 */
#pragma once
// Writes an OpenDocument spreadsheet itself, without any office program.

#include "export/Exporter.h"

namespace km {

class ODSExporter final : public Exporter {
public:
    bool ExportGrid(const ExportGridSource& grid, const std::u16string& targetPath,
                    const std::u16string& sheetName, const std::u16string& subtitle,
                    const std::u16string& title) override;
    bool ExportChart(ExportChartSource& chart, const std::u16string& targetPath,
                     const std::u16string& sheetName, const std::u16string& subtitle,
                     const std::u16string& title) override;
    // Unlike the workbook writer's, this extension is fixed and needs no server.
    std::string GetExtension() override { return "ods"; }
    std::string GetFilterName() const override { return "ODF Spreadsheet"; }
    std::string GetTitle() const override { return "ODS Export"; }
    std::string GetWaitText() const override {
        return "Please wait while OpenDocument Spreadsheet is being created.";
    }
};

}  // namespace km
