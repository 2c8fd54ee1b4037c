#pragma once
// The small grid and chart both writers are read back with.

#include "ExportTestTools.h"

namespace km::test {

// A header row, a row with a bold, right-aligned, red-on-yellow number and
// texts a spreadsheet must not take for formulas or numbers.
inline TableGrid SampleGrid() {
    auto cell = [](std::u16string text) { return ExportCell{std::move(text)}; };
    ExportCell styled{u"42"};
    styled.fontWeight = 700;
    styled.rightAligned = true;
    styled.textColor = 0x0000FF;
    styled.backColor = 0x00FFFF;
    return TableGrid({{cell(u"Story"), cell(u"Done"), cell(u"Estimate")},
                      {cell(u"=1+1"), cell(u"45%"), styled},
                      {cell(u"-fix"), cell(u"@x"), cell(u"R&D <ü> €")},
                      {cell(u"12.5"), cell(std::u16string(u"bell\x07")), cell(u"")}},
                     {120, 64, 75});
}

class SampleChart : public ExportChartSource {
public:
    explicit SampleChart(std::vector<unsigned char> png) : png_(std::move(png)) {}
    void RenderToPng(double& widthCm, double& heightCm, std::vector<unsigned char>& png) override {
        widthCm = 21.16666666666;
        heightCm = 10.5;
        png = png_;
    }
    void CopyToClipboard() override { ++copies; }
    int copies = 0;

private:
    std::vector<unsigned char> png_;
};

}  // namespace km::test
