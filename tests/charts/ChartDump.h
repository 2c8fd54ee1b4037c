#pragma once
// The whole content of a chart as text, for comparing a refresh with a
// golden file: every value a refresh leaves in the chart, one item a line.

#include <charconv>
#include <string>

#include "charts/control/CGraph.h"
#include "core/TextEncoding.h"

namespace km::test {

// Reads the chart's protected state through member pointers, which a
// derived class may form and apply to any chart.
class ChartDump : public CGraph {
public:
    static std::string Dump(const CGraph& chart) {
        std::string out;
        out += "title: " + Text(chart.*(&ChartDump::title_)) + "\n";
        out += "x axis: " + Text(chart.*(&ChartDump::xAxisTitle_)) + "\n";
        out += "y axis: " + Text(chart.*(&ChartDump::yAxisTitle_)) + "\n";
        out += "type: " + std::to_string(chart.*(&ChartDump::graphType_)) + "\n";
        out += "colours:";
        for (const CGraphDataColor& c : chart.*(&ChartDump::colors_))
            out += " " + std::to_string(c.index) + "=" + c.color.name().toStdString();
        out += "\nhighlight: " + (chart.*(&ChartDump::highlightColor_)).name().toStdString() + "\n";
        const CGraphLegend& legend = chart.*(&ChartDump::legend_);
        for (int i = 0; i < legend.GetCount(); ++i) {
            const CGraphLegendSet* entry = legend.GetEntry(i);
            out += "legend " + std::to_string(entry->index) + ": " + Text(entry->text) +
                   (entry->lineStyle ? " (line)" : " (box)") + "\n";
        }
        out += "range: " + Number(chart.*(&ChartDump::minimum_)) + " .. " +
               Number(chart.*(&ChartDump::maximum_)) + " step " + Number(chart.*(&ChartDump::tickStep_)) +
               " ticks " + std::to_string(chart.*(&ChartDump::tickCount_)) + "\n";
        for (const auto& series : chart.*(&ChartDump::series_)) {
            out += "series \"" + Text(series->GetLabel()) + "\":";
            for (const CGraphDataSet& d : series->GetDataSets())
                out += " " + std::to_string(d.index) + "=" + Number(d.value) + (d.projected ? "p" : "");
            out += "\n";
        }
        out += "extrapolation line:" + Numbers(chart.*(&ChartDump::extrapolationLine_)) + "\n";
        out += "extrapolation centre:" + Numbers(chart.*(&ChartDump::extrapolationCentre_)) + "\n";
        out += "extrapolation spread:" + Numbers(chart.*(&ChartDump::extrapolationSpread_)) + "\n";
        out += "sector percent: " + std::to_string(chart.*(&ChartDump::sectorPercent_)) + "\n";
        out += "reference: " + Number(chart.*(&ChartDump::referenceValue_)) + "\n";
        const ExtrapolationData& matrix = chart.*(&ChartDump::extrapolationData_);
        out += "matrix: " + std::to_string(matrix.RowCount()) + " x " + std::to_string(matrix.ColumnCount()) +
               "\n";
        for (size_t r = 0; r < matrix.RowCount(); ++r) {
            out += "  row " + std::to_string(r) + ":";
            for (size_t c = 0; c < matrix.ColumnCount(); ++c)
                out += " " + Number(matrix.Cell(r, c));
            out += "\n";
        }
        return out;
    }

    static const std::vector<std::unique_ptr<CGraphSeries>>& SeriesOf(const CGraph& chart) {
        return chart.*(&ChartDump::series_);
    }

    // The centre of column k (from 1) as the last drawing laid it out.
    static int ColumnXOf(const CGraph& chart, int k) { return (chart.*(&ChartDump::ColumnX))(k); }

    // Six significant digits: the golden files hold hand-computed values,
    // not the last bits of single-precision arithmetic.
    static std::string Number(float value) {
        char buffer[32];
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6).ptr;
        return std::string(buffer, end);
    }

private:
    static std::string Text(const std::u16string& text) { return WideToUtf8(text); }
    static std::string Numbers(const std::vector<float>& values) {
        std::string out;
        for (float v : values)
            out += " " + Number(v);
        return out;
    }
};

}  // namespace km::test
