// The drawing frame: background, title, plot layout, legend and the
// dispatch to the graph types.
#include "charts/control/CGraph.h"

#include "charts/control/ChartNumbers.h"

#include <algorithm>

namespace km {

// Fills the rect with a blue-grey to white gradient and frames it in black.
void DrawBackground(ChartDC& dc, const ChartRect& rect) {
    dc.GradientRect(rect, QColor(176, 196, 222), QColor(255, 255, 255), true);
    dc.FrameRect(rect, QColor(0, 0, 0));
}

// The order matters: the axes read the plot that LayOutPlot set and the legend moved, and the type
// drawers then read what the axes left, such as depth_, lastXLabel_ and lastYTick_.
void CGraph::DrawGraph(ChartDC& dc, const ChartRect& rect) {
    const BkMode oldMode = dc.SetBkMode(BkMode::Transparent);
    DrawBackground(dc, rect);
    areaHeight_ = rect.Height() - 20;
    areaWidth_ = rect.Width() - 5;
    // The legend shift uses the text height measured last: the title's for
    // the pie types, else the axis title's.
    int textHeight = DrawTitle(dc, rect);
    LayOutPlot(dc, textHeight);
    if (legendShown_) {
        const int legendHeight = DrawLegend(dc);
        // With a text height of 20 and a 3-entry legend 57 pixels high, the bottom rises and the
        // height shrinks by 12.
        plotBottom_ += textHeight - legendHeight + 25;
        plotHeight_ += textHeight - legendHeight + 25;
    }
    if (!IsPieGraphType(graphType_))
        DrawAxes(dc);
    DrawGraphType(dc);
    dc.SetBkMode(oldMode);
}

// The title font is fitted down from 24 to the title's length and the area width; the title is
// centred by half its length in average widths, 10 pixels from the top.
int CGraph::DrawTitle(ChartDC& dc, const ChartRect& rect) {
    const int length = int(title_.size());
    const ChartFont old = dc.SelectFont(ChartTextFont(FitFontHeight(24, length, areaWidth_)));
    const ChartTextMetrics tm = dc.GetTextMetrics();
    dc.TextOut(rect.Width() / 2 - (length / 2) * tm.aveCharWidth, 10, title_);
    dc.SelectFont(old);
    return tm.height;
}

// A wide area fits the y title's length to the height; otherwise the x title length is fitted to
// the width.
int CGraph::AxisTitleSize() const {
    if (areaWidth_ > areaHeight_)
        return FitFontHeight(16, int(yAxisTitle_.size()), areaHeight_);
    return FitFontHeight(16, xAxisTitleLength_, areaWidth_);
}

// For the pie types textHeight keeps the title's height, since only the other types overwrite it.
void CGraph::LayOutPlot(ChartDC& dc, int& textHeight) {
    if (IsPieGraphType(graphType_)) {
        plotLeft_ = 5;
        plotBottom_ = areaHeight_ - 5;
        plotWidth_ = areaWidth_ - 10;
        plotHeight_ = areaHeight_ - 50;
        return;
    }
    const int size = AxisTitleSize();
    const ChartFont old = dc.SelectFont(ChartTextFont(size, 900));
    const ChartTextMetrics tm = dc.GetTextMetrics();
    dc.SelectFont(old);
    textHeight = tm.height;
    const int gap = yAxisTitle_.empty() ? 0 : tm.height + 10;
    // The left margin is half the value font per character of the maximum's text plus 50, so 8
    // characters at size 12 give 98.
    const int maxTextLength = int(FormatFixed(maximum_, 4, 0).size());
    if (graphType_ == GraphTypeScatter) {
        plotLeft_ = xAxisTitleLength_ * tm.aveCharWidth + gap + 5;
        plotBottom_ = areaHeight_ - tm.height - 15;
    } else {
        plotLeft_ = maxTextLength * (valueLabelFontSize_ / 2) + 50;
        // Rotated labels reserve half the category font size per character of xAxisTitleLength_
        // below the plot.
        plotBottom_ = labelAngle_ == 0 ? areaHeight_ - 50
                                       : areaHeight_ - (categoryLabelFontSize_ / 2) * xAxisTitleLength_ - 15;
    }
    // The plot's top is 40 pixels down.
    plotHeight_ = plotBottom_ - 40;
    plotWidth_ = areaWidth_ - plotLeft_ - 5;
}

int CGraph::DrawLegend(ChartDC& dc) {
    const int count = dataSetCount_;
    const int fontSize = legendFontSize_;
    const int k = TruncPixel(fontSize * 0.66);
    // The widths estimated from the character count suit narrow letters;
    // a word of wide ones (as translations often have) would run into its
    // colour box, so the box starts after the widest text as drawn.
    const ChartFont measureFont = dc.SelectFont(ChartTextFont(fontSize));
    int widestText = 0;
    for (int i = 0; i < count; ++i)
        widestText = std::max(widestText, dc.GetTextExtent(legend_.GetText(i)));
    dc.SelectFont(measureFont);
    constexpr int kTextGap = 6, kMinColourBox = 12;
    // The colour box starts after the larger of the estimate and the measured text; size 12, 10
    // characters and a widest text of 80 give max(70, 91), which is 91.
    const int colourOffset = std::max((fontSize / 2) * longestLegendText_ + 10, 5 + widestText + kTextGap);
    const int boxWidth = std::max(k * legend_.GetLongestText() + 25, colourOffset + kMinColourBox + 5);
    const int boxRight = areaWidth_ + 5;
    const int boxLeft = boxRight - boxWidth;
    // The box's bottom and right equal the rect's height and width, as areaHeight_ and areaWidth_
    // are 20 and 5 less.
    const int boxBottom = areaHeight_ + 20;
    const int boxTop = boxBottom - (count * 18 + 3);
    dc.Rectangle(boxLeft, boxTop, boxRight, boxBottom);
    for (int i = 0; i < count; ++i) {
        const int rowTop = boxTop + 5 + 18 * i;
        const ChartFont oldFont = dc.SelectFont(ChartTextFont(fontSize));
        dc.TextOut(boxLeft + 5, rowTop, legend_.GetText(i));
        dc.SelectFont(oldFont);
        const int x1 = boxLeft + colourOffset;
        const int x2 = boxRight - 5;
        const CGraphLegendSet* entry = legend_.GetEntry(i);
        // An entry with lineStyle shows a dashed red line in place of a colour box.
        if (entry && entry->lineStyle) {
            const ChartPen oldPen = dc.SelectPen(dashedRedPen_);
            dc.Line(x1, rowTop + 6, x2, rowTop + 6);
            dc.SelectPen(oldPen);
        } else {
            const ChartBrush oldBrush = dc.SelectBrush(ChartBrush{BrushStyle::Solid, ColorOf(i)});
            dc.Rectangle(x1, rowTop, x2, rowTop + 12);
            dc.SelectBrush(oldBrush);
        }
    }
    return count * 18 + 3;
}

// Extrapolations draw after their types so they lie on top; the reference line draws before the
// stacked bars, and the 3-D extrapolation before the row bars, so the bars cover them.
void CGraph::DrawGraphType(ChartDC& dc) {
    switch (graphType_) {
        case GraphTypeBar: DrawBarGraph(dc); break;
        case GraphTypeLine:
            DrawLineGraph(dc);
            DrawExtrapolation(dc);
            break;
        case GraphTypePie: DrawPieGraph(dc); break;
        case GraphTypeScatter: DrawScatterGraph(dc); break;
        case GraphTypeBoxWhisker: DrawBoxWhiskerGraph(dc); break;
        case GraphTypeStackedBar:
            DrawReferenceLine(dc);
            DrawStackedBarGraph(dc);
            DrawExtrapolation(dc);
            break;
        case GraphTypePlainLine: DrawPlainLineGraph(dc); break;
        case GraphType3DBar: Draw3DBarGraph(dc); break;
        case GraphType3DLine: Draw3DLineGraph(dc); break;
        case GraphType3DPie: Draw3DPieGraph(dc); break;
        case GraphType3DStackedBar: Draw3DStackedBarGraph(dc); break;
        case GraphType3DRowBar:
            Draw3DExtrapolation(dc);
            Draw3DRowBarGraph(dc);
            break;
        default:
            // Reported once when the chart was made.
            break;
    }
}

}  // namespace km
