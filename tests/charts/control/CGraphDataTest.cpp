// Filling the chart and the texts it makes from its data.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "ChartProbe.h"
#include "charts/control/ChartNumbers.h"

namespace km::test {
namespace {

// Widens each char to a char16_t one by one, so only ASCII literals give the intended text; the
// tests use it to compare expected strings with the chart's UTF-16 output.
std::u16string U(const char* s) {
    return std::u16string(s, s + std::char_traits<char>::length(s));
}

// One SetRange input together with the tick count that tickCount_ should hold afterwards.
struct RangeCase {
    float minimum, maximum, step;
    int ticks;
};

TEST(CGraphData, SetRangeCountsTicksAndAddsOneForARemainder) {
    // The cases trace the rule: 100 / 10 divides evenly into 10 ticks, while 100 / 30 gives 3
    // whole steps plus one for the remaining 10, so 4. A step of 0 over a non-empty range still
    // gives 1 tick, and the empty range 5 .. 5 gives 0. 0.5 / 0.05 must come out as 10 even though
    // 0.05 is not exact in float.
    for (const RangeCase& c : {RangeCase{0, 100, 10, 10}, RangeCase{0, 100, 30, 4}, RangeCase{0, 100, 0, 1},
                               RangeCase{5, 5, 0, 0}, RangeCase{0, 0.5f, 0.05f, 10}}) {
        ChartProbe chart(GraphTypeStackedBar);
        chart.SetRange(c.minimum, c.maximum, c.step);
        EXPECT_EQ(chart.tickCount_, c.ticks) << c.minimum << ".." << c.maximum << " step " << c.step;
    }
}

TEST(CGraphData, RemoveAllDataKeepsRangeLegendShownAndLargestDataSetCount) {
    ChartProbe chart(GraphTypeStackedBar);
    chart.SetRange(0, 50, 5);
    chart.SetLegend(0, u"Overall scope", 0);
    auto series = std::make_unique<CGraphSeries>();
    series->SetData(0, 1);
    series->SetData(1, 2);
    series->SetData(2, 3);
    chart.AddSeries(std::move(series));
    // The expectations show that RemoveAllData keeps the tick count from 0 .. 50 step 5, the
    // legend row and the data set count of 3 (indices 0 .. 2). It resets only the tracked mouse
    // position to 0.
    chart.RemoveAllData();
    EXPECT_EQ(chart.tickCount_, 10);
    EXPECT_EQ(chart.legendShown_, 1);
    EXPECT_EQ(chart.dataSetCount_, 3);
    EXPECT_EQ(chart.mouseX_, 0);
}

TEST(CGraphData, ScatterChartIgnoresLegend) {
    ChartProbe chart(GraphTypeScatter);
    chart.SetLegend(0, u"Ignored", 0);
    EXPECT_EQ(chart.legendShown_, 0);
}

TEST(CGraphData, HoverTextNamesColumnAndLegendWithTheValueByMagnitude) {
    ChartProbe chart(GraphTypeStackedBar);
    chart.SetLegend(0, u"Done", 0);
    chart.SetLegend(1, u"Overall scope", 0);
    struct Case {
        float value;
        const char* text;
    };
    // In these cases 1234.567 and larger print as whole numbers. Magnitudes as small as 0.00004
    // print as a bare 0, with no minus sign for a negative value. Everything else prints without
    // trailing zeros, so 3.0 gives 3 and 0.001234 keeps its digits.
    for (const Case& c :
         {Case{12.5f, "Mar 05 - Overall scope: 12.5"}, Case{12345.6f, "Mar 05 - Overall scope: 12346"},
          Case{0.00004f, "Mar 05 - Overall scope: 0"}, Case{-0.00004f, "Mar 05 - Overall scope: 0"},
          Case{1234.567f, "Mar 05 - Overall scope: 1235"}, Case{10000.0f, "Mar 05 - Overall scope: 10000"},
          Case{0.001234f, "Mar 05 - Overall scope: 0.001234"}, Case{-7.25f, "Mar 05 - Overall scope: -7.25"},
          Case{3.0f, "Mar 05 - Overall scope: 3"}}) {
        CGraphSeries series;
        series.SetLabel(u"Mar 05");
        series.SetData(1, c.value);
        series.SetData(1, 99.0f);  // a second set with the same index is never read
        EXPECT_EQ(chart.FormatHoverText(&series, 1), U(c.text)) << c.value;
    }
    // A series without a label gives empty text even when it holds data. A labelled series asked
    // for index 7 still gives text: the legend name is empty because index 7 has no legend, and
    // the value is 0 because no data was set there.
    CGraphSeries unlabelled;
    unlabelled.SetData(0, 5.0f);
    EXPECT_EQ(chart.FormatHoverText(&unlabelled, 0), u"");
    CGraphSeries labelled;
    labelled.SetLabel(u"Apr 1");
    EXPECT_EQ(chart.FormatHoverText(&labelled, 7), u"Apr 1 - : 0");
}

TEST(CGraphData, NumbersIgnoreTheLocale) {
    // The name returned by setlocale is copied into a std::string before the next setlocale call,
    // because that call may overwrite the buffer the returned pointer refers to.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale";
    const std::u16string hover = FormatHoverValue(12.5f);
    const std::u16string axis = FormatAxisLabel(2.5, ChooseAxisLabelFormat(5));
    // The locale is restored before the expectations run, so a failing check cannot leave the
    // German locale, whose decimal separator is a comma, in place for later tests.
    std::setlocale(LC_ALL, old.c_str());
    EXPECT_EQ(hover, u"12.5");
    EXPECT_EQ(axis, u"  2.5");
}

TEST(CGraphData, AxisLabelFormatFollowsTheTopLabel) {
    struct Case {
        double top, value;
        const char* text;
    };
    // A top of 100 or 120 gives whole numbers right-aligned to width 4, and a top of 10 rounds 7.5
    // up to 8. Tops of 5 and 1 give one decimal in width 5, and a top of 0.5 gives two decimals.
    // 12345 fills the width without padding.
    for (const Case& c :
         {Case{100, 10, "  10"}, Case{100, 100, " 100"}, Case{10, 7.5, "   8"}, Case{5, 0.5, "  0.5"},
          Case{5, 5, "  5.0"}, Case{1, 0.25, "  0.2"}, Case{0.5, 0.05, "  0.05"}, Case{0.5, 0.5, "  0.50"},
          Case{120, 120, " 120"}, Case{12345, 12345, "12345"}}) {
        EXPECT_EQ(FormatAxisLabel(c.value, ChooseAxisLabelFormat(c.top)), U(c.text))
            << c.top << " " << c.value;
    }
}

TEST(CGraphData, FontHeightShrinksByTwoToFitAndNeverBelowOnePixel) {
    // The height falls by 2 from the start until the count times half the height fits the width.
    // Here 14 gives 40 * 7 = 280, which is at most 295, while 16 gives 320. For 16, 30, 200 the
    // result is 12, since 30 * 6 = 180 fits and 30 * 7 = 210 does not. Even height 2 is too wide
    // for 300 characters, and any height is too wide for a negative width, so both of those cases
    // clamp to 1.
    EXPECT_EQ(FitFontHeight(24, 40, 295), 14);  // 40 * 7 fits, 40 * 8 does not
    EXPECT_EQ(FitFontHeight(24, 10, 295), 24);
    EXPECT_EQ(FitFontHeight(24, 0, 295), 24);
    EXPECT_EQ(FitFontHeight(24, 300, 295), 1);
    EXPECT_EQ(FitFontHeight(16, 5, -3), 1);  // a window smaller than its margins
    EXPECT_EQ(FitFontHeight(16, 30, 200), 12);
}

TEST(CGraphData, ExtrapolationMatrixIsSizedWithZeroesAndBounded) {
    // SetSize makes a rows by columns matrix filled with zeroes. Cell throws std::out_of_range on
    // a row index equal to RowCount, and Clear leaves no columns.
    ExtrapolationData data;
    data.SetSize(3, 4);
    EXPECT_EQ(data.RowCount(), 3u);
    EXPECT_EQ(data.ColumnCount(), 4u);
    EXPECT_EQ(data.Cell(2, 3), 0.0f);
    data.Cell(1, 2) = 0.5f;
    EXPECT_EQ(data.Cell(1, 2), 0.5f);
    EXPECT_THROW(data.Cell(3, 0), std::out_of_range);
    data.Clear();
    EXPECT_EQ(data.ColumnCount(), 0u);
}

}  // namespace
}  // namespace km::test
