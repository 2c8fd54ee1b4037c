#pragma once
// The pages' grid and chart controls as the spreadsheet writers read them,
// and the clipboard as the automation server's paste reads it.

#include "export/ExcelApplication.h"
#include "export/ExportSources.h"

namespace km {

class CGraph;
class GridStore;

class GridExportSource : public ExportGridSource {
public:
    explicit GridExportSource(const GridStore& grid) : grid_(grid) {}
    int GetRowCount() const override;
    int GetColumnCount() const override;
    int GetColumnWidth(int col) const override;
    ExportCell GetCell(int row, int col) const override;

private:
    const GridStore& grid_;
};

class ChartExportSource : public ExportChartSource {
public:
    explicit ChartExportSource(CGraph& chart) : chart_(chart) {}
    void RenderToPng(double& widthCm, double& heightCm, std::vector<unsigned char>& png) override;
    void CopyToClipboard() override;

private:
    CGraph& chart_;
};

class QtClipboardImageSource : public ClipboardImageSource {
public:
    std::vector<unsigned char> GetClipboardPng() override;
    // Installs one for the process unless a source is installed already.
    static void EnsureInstalled();
};

}  // namespace km
