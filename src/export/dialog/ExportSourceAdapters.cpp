/*
 * Adapters that hand the grid and chart controls to the export code: the grid adapter converts
 * each cell into an ExportCell, and the chart adapter forwards rendering and copying to CGraph.
 * The clipboard adapter re-encodes the clipboard's image as PNG bytes, and one static instance of
 * it is installed for the process.
 */
#include "export/dialog/ExportSourceAdapters.h"

#include "charts/control/CGraph.h"
#include "grid/control/CGridCellBase.h"
#include "grid/control/GridStore.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

namespace km {

int GridExportSource::GetRowCount() const {
    return grid_.GetRowCount();
}

int GridExportSource::GetColumnCount() const {
    return grid_.GetColumnCount();
}

int GridExportSource::GetColumnWidth(int col) const {
    return grid_.GetColumnWidth(col);
}

ExportCell GridExportSource::GetCell(int row, int col) const {
    ExportCell cell;
    const CGridCellBase* source = grid_.GetCell(row, col);
    // A position without a cell gives a default ExportCell.
    if (!source)
        return cell;
    cell.text = source->GetText();
    cell.textColor = source->GetTextColor();
    cell.backColor = source->GetBackColor();
    const LogFont& font = source->GetFont();
    // The weight is copied unchanged, so a bold label is 700; italic is any nonzero flag.
    cell.fontWeight = font.lfWeight;
    cell.italic = font.lfItalic != 0;
    cell.rightAligned = source->IsRightAligned();
    return cell;
}

void ChartExportSource::RenderToPng(double& widthCm, double& heightCm, std::vector<unsigned char>& png) {
    chart_.RenderToPng(widthCm, heightCm, png);
}

void ChartExportSource::CopyToClipboard() {
    chart_.CopyToClipboard();
}

std::vector<unsigned char> QtClipboardImageSource::GetClipboardPng() {
    const QImage image = QGuiApplication::clipboard()->image();
    // No image, or a failed PNG encoding, gives an empty vector.
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return {bytes.begin(), bytes.end()};
}

void QtClipboardImageSource::EnsureInstalled() {
    // A function-local static, so the installed pointer stays valid for the process; a source
    // installed earlier is kept.
    static QtClipboardImageSource source;
    if (!InstalledClipboardImageSource())
        InstallClipboardImageSource(&source);
}

}  // namespace km
