// render_chart <file.png> [graph type] [width] [height]
// Renders a sample chart of the given type (20 when omitted) to a PNG file.
#include <QApplication>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "charts/control/CGraph.h"

namespace {

// The chart's API takes UTF-16 strings, so each UTF-8 literal is converted first.
std::u16string Text(const char* s) {
    return QString::fromUtf8(s).toStdU16String();
}

void FillSample(km::CGraph& chart, int days) {
    chart.SetTitle(Text("Sample chart"));
    chart.SetXAxisTitle(Text("Days"));
    chart.SetYAxisTitle(Text("Hours"));
    chart.AddColor(0, QColor(255, 102, 0));
    chart.AddColor(1, QColor(0, 128, 255));
    chart.AddColor(2, QColor(0, 160, 0));
    chart.SetLegend(0, Text("Done"), 0);
    chart.SetLegend(1, Text("To do"), 0);
    chart.SetLegend(2, Text("Added"), 0);
    chart.SetLegend(3, Text("Reference"), 1);
    // For 12 days, reported is 7, so days 0 to 6 pass false and days 7 to 11 pass true as the
    // third argument. For 2 days, reported is 1.
    const int reported = days * 7 / 12;
    std::vector<float> line, centre;
    for (int d = 0; d < days; ++d) {
        auto series = std::make_unique<km::CGraphSeries>();
        series->SetLabel(Text(("Mar " + std::to_string(d + 1)).c_str()));
        // To-do falls by 9 a day from 90, reaching 90 - 9 × 11 = -9 on day 11 of a 12-day sample.
        const float todo = 90.0f - 9.0f * float(d);
        series->SetData(0, float(d) * 4.0f, d >= reported);
        series->SetData(1, todo, d >= reported);
        series->SetData(2, d % 3 == 0 ? 6.0f : 0.0f, false);
        if (d < reported)
            line.push_back(todo);
        else
            centre.push_back(todo);
        chart.AddSeries(std::move(series));
    }
    chart.SetRange(0, 120, 20);
    chart.SetReferenceValue(60);
    chart.SetExtrapolation(line, centre, 15, nullptr);
    km::ExtrapolationData& matrix = chart.GetExtrapolationData();
    // The matrix has 3 rows and one column per unreported day, 3 × 5 for 12 days. Cells fall by
    // 0.15 per row and 0.08 per column, so row 2, column 4 is 0.6 - 0.3 - 0.32 = -0.02.
    matrix.SetSize(3, days - reported);
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < size_t(days - reported); ++c)
            matrix.Cell(r, c) = 0.6f - 0.15f * float(r) - 0.08f * float(c);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: render_chart <file.png> [graph type] [width] [height]\n");
        // Without an output path the program exits with 2 before any QApplication is created.
        return 2;
    }
    QApplication app(argc, argv);
    // atoi turns a non-numeric argument into 0.
    const int type = argc > 2 ? std::atoi(argv[2]) : 20;
    const int width = argc > 3 ? std::atoi(argv[3]) : 800;
    const int height = argc > 4 ? std::atoi(argv[4]) : 500;
    km::CGraph chart(type);
    chart.resize(width, height);
    // Pies stand side by side, one per series: a few are all that fit.
    FillSample(chart, km::IsPieGraphType(type) ? 2 : 12);
    double widthCm = 0, heightCm = 0;
    std::vector<unsigned char> png;
    chart.RenderToPng(widthCm, heightCm, png);
    QFile file(QString::fromLocal8Bit(argv[1]));
    // The checks are short-circuited, so an empty PNG leaves the file unopened. A failed open or a
    // short write also ends with exit code 1.
    if (png.empty() || !file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(png.data()), qint64(png.size())) != qint64(png.size())) {
        std::fprintf(stderr, "render_chart: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %dx%d pixels, %.2f x %.2f cm\n", argv[1], width, height, widthCm, heightCm);
    return 0;
}
