#pragma once
// The chart control: one widget that holds the data of one chart (series,
// legend, colours, titles, value range, extrapolation) and paints the whole
// chart on request. The program's charts derive from it and refill it from
// the model; the same painting renders the chart into images for the
// clipboard, PNG output and printing.

#include <QColor>
#include <QImage>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "charts/control/CGraphDataColor.h"
#include "charts/control/CGraphLegend.h"
#include "charts/control/CGraphSeries.h"
#include "charts/control/ChartDC.h"
#include "charts/control/ChartFills.h"
#include "charts/control/ExtrapolationData.h"
#include "charts/control/GraphType.h"

namespace km {

class CGraph : public QWidget {
    Q_OBJECT
public:
    explicit CGraph(int graphType, QWidget* parent = nullptr);
    ~CGraph() override;

    // Filling, in the order the charts use it.
    void RemoveAllData();
    void SetTitle(const std::u16string& title) { title_ = title; }
    void SetXAxisTitle(const std::u16string& title);
    void SetYAxisTitle(const std::u16string& title) { yAxisTitle_ = title; }
    void SetLabelAngle(int degrees) { labelAngle_ = degrees; }
    void AddColor(int index, const QColor& color);
    void SetHighlightColor(const QColor& color) { highlightColor_ = color; }
    void SetLegend(int index, const std::u16string& text, int lineStyle = 0);
    void AddSeries(std::unique_ptr<CGraphSeries> series);
    void SetRange(float minimum, float maximum, float step);
    void SetReferenceValue(float value) { referenceValue_ = value; }
    // spread may be null: the sector then widens by the percent.
    void SetExtrapolation(const std::vector<float>& line, const std::vector<float>& centre, int percent,
                          const std::vector<float>* spread);
    ExtrapolationData& GetExtrapolationData() { return extrapolationData_; }

    // Paints the whole chart into dc; rect is the client area.
    void DrawGraph(ChartDC& dc, const ChartRect& rect);
    // Height of the legend box in pixels.
    int DrawLegend(ChartDC& dc);
    int ValueToY(float value) const;
    int ValueToHeight(float value) const;

    // (x, y) is in the coordinates of the parent widget, as its mouse-move
    // event gives them. Renders the chart at once to find the item under
    // the mouse; the widget then shows that rendering.
    void TrackMouse(int x, int y);
    std::u16string GetHoverText() const { return hoverText_; }
    std::u16string FormatHoverText(const CGraphSeries* series, int index) const;

    // Image output.
    void CopyToClipboard();
    // Empty bytes when the encoding failed; the sizes are computed anyway.
    void RenderToPng(double& widthCm, double& heightCm, std::vector<unsigned char>& png);
    // The chart rendered afresh at the widget's size on a white ground.
    QImage RenderImage();

protected:
    void paintEvent(QPaintEvent* event) override;

    void DrawGraphType(ChartDC& dc);
    void DrawAxes(ChartDC& dc);
    void Draw3DAxes(ChartDC& dc);
    void DrawExtrapolation(ChartDC& dc);
    void DrawReferenceLine(ChartDC& dc);
    void Draw3DExtrapolation(ChartDC& dc);

    // The graph types.
    void DrawBarGraph(ChartDC& dc);
    void DrawLineGraph(ChartDC& dc);
    void DrawPieGraph(ChartDC& dc);
    void DrawScatterGraph(ChartDC& dc);
    void DrawBoxWhiskerGraph(ChartDC& dc);
    void DrawStackedBarGraph(ChartDC& dc);
    void DrawPlainLineGraph(ChartDC& dc);
    void Draw3DBarGraph(ChartDC& dc);
    void Draw3DLineGraph(ChartDC& dc);
    void Draw3DPieGraph(ChartDC& dc);
    void Draw3DStackedBarGraph(ChartDC& dc);
    void Draw3DRowBarGraph(ChartDC& dc);

    // One later day of the extrapolation sector: the centre line's segment
    // and the quadrilateral filled, whose sides quad[0]-quad[3] and
    // quad[1]-quad[2] are the sector's two edges.
    struct SectorDay {
        QPoint centreFrom, centreTo;
        SectorQuad quad;
    };
    std::vector<SectorDay> SectorDays() const;
    // Centre of column j (from 0) for the extrapolation.
    int ColumnCentre(int j) const;

    // Centre of column k (from 1) for the graph types; needs a series.
    int ColumnX(int k) const;
    // Row of a value in the plain-line types (flat and three-dimensional).
    int PlainLineRow(float value) const;
    // Height of a three-dimensional bar or stacked segment.
    int BlockHeight(float value) const;
    // Both pie types.
    void DrawPies(ChartDC& dc, bool threeD);

    // The colour of data set index k: the k-th colour entry, else black.
    QColor ColorOf(int index) const;
    // The axis-title font height that fits the area.
    int AxisTitleSize() const;
    // Plot height per value unit; 0 for an empty range.
    double PixelsPerUnit() const;

    float tickStep_ = 10.0f;
    std::vector<std::unique_ptr<CGraphSeries>> series_;
    int graphType_;
    int areaHeight_ = 0;
    int areaWidth_ = 0;
    std::vector<CGraphDataColor> colors_;
    std::u16string yAxisTitle_;
    std::u16string xAxisTitle_;
    int plotBottom_ = 0;
    int plotLeft_ = 0;
    int plotHeight_ = 0;
    int plotWidth_ = 0;
    int valueLabelFontSize_ = 12;
    int categoryLabelFontSize_ = 12;
    int legendFontSize_ = 12;
    int tickCount_ = 10;
    float minimum_ = 0.0f;
    float maximum_ = 100.0f;
    int dataSetCount_ = 0;
    CGraphLegend legend_;
    int legendShown_ = 0;
    int labelAngle_ = 0;
    int xAxisTitleLength_ = 0;
    std::u16string title_;
    int longestLegendText_ = 0;
    int lastYTick_ = 0;
    int lastXLabel_ = 0;
    int depth_ = 0;
    double depthFactor_ = 0.05;
    std::u16string hoverText_;
    QColor highlightColor_{255, 255, 0};
    std::vector<float> extrapolationLine_;
    std::vector<float> extrapolationCentre_;
    std::vector<float> extrapolationSpread_;
    int sectorPercent_ = 0;
    float referenceValue_ = 0.0f;
    ChartPen dottedBlackPen_{PenStyle::Dot, 0, QColor(0, 0, 0)};
    ChartPen dottedRedPen_{PenStyle::Dot, 0, QColor(255, 0, 0)};
    ChartPen dashedRedPen_{PenStyle::Dash, 0, QColor(255, 0, 0)};
    ExtrapolationData extrapolationData_;
    int mouseX_ = 0;
    int mouseY_ = 0;

private:
    void LayOutPlot(ChartDC& dc, int& textHeight);
    int DrawTitle(ChartDC& dc, const ChartRect& rect);
    void DrawFlatAxes(ChartDC& dc, int titleSize);
    void DrawCategoryLabels(ChartDC& dc);
    void DrawBoxAxes(ChartDC& dc, int titleSize);
    void DrawFloorAxes(ChartDC& dc);

    // A rendering made by TrackMouse that the next paint shows instead of
    // painting again.
    QImage trackedImage_;
};

// The chart background: a vertical gradient from light steel blue to white
// in a black frame.
void DrawBackground(ChartDC& dc, const ChartRect& rect);

}  // namespace km
