#pragma once
// What the spreadsheet writers read from the page: a grid's cells or a
// chart's picture. The writers hold no window code, so the pages' grid and
// chart controls reach them through these small interfaces.

#include <cstdint>
#include <string>
#include <vector>

namespace km {

// Colours as the grid keeps them: 0x00BBGGRR, or kExportDefaultColor for
// a cell that has no colour of its own.
using ExportColor = uint32_t;
constexpr ExportColor kExportDefaultColor = 0xFF000000u;
// What a cell without a background of its own is exported with.
constexpr ExportColor kExportDefaultBackground = 0xE5E5E5u;

struct ExportCell {
    std::u16string text;
    ExportColor textColor = kExportDefaultColor;
    ExportColor backColor = kExportDefaultColor;
    int32_t fontWeight = 400;
    bool italic = false;
    bool rightAligned = false;

    bool IsBold() const { return fontWeight > 500; }
};

class ExportGridSource {
public:
    virtual ~ExportGridSource() = default;
    // Header rows and columns included.
    virtual int GetRowCount() const = 0;
    virtual int GetColumnCount() const = 0;
    virtual int GetColumnWidth(int col) const = 0;  // pixels
    virtual ExportCell GetCell(int row, int col) const = 0;
};

class ExportChartSource {
public:
    virtual ~ExportChartSource() = default;
    // The chart as PNG bytes (empty when it could not be encoded) and the
    // size it should take on paper.
    virtual void RenderToPng(double& widthCm, double& heightCm, std::vector<unsigned char>& png) = 0;
    // Puts the chart's picture on the clipboard.
    virtual void CopyToClipboard() = 0;
};

// The export dialog's progress bar as the writers drive it. The range is
// 32 bits wide: a large grid has more cells than a 16-bit range can count.
class ExportProgress {
public:
    virtual ~ExportProgress() = default;
    virtual void SetRange(int lower, int upper) = 0;
    virtual void SetStep(int step) = 0;
    virtual void StepIt() = 0;
};

}  // namespace km
