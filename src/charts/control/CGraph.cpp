#include "charts/control/CGraph.h"

#include <QPaintEvent>
#include <QPainter>

#include "charts/control/ChartNumbers.h"
#include "core/Translator.h"
#include "platform/UserPrompt.h"

namespace km {

namespace {

// Linux screens report 24 bits per pixel where images report 32; the chart
// must look the same on the screen as in its images, so the widget claims
// the depth of an image.
constexpr int kScreenBitsPerPixel = 32;

}  // namespace

CGraph::CGraph(int graphType, QWidget* parent) : QWidget(parent), graphType_(graphType) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // An unknown type can only be a programming fault; saying so once here
    // keeps the message out of painting, which runs on every mouse move.
    if (!IsKnownGraphType(graphType_))
        ShowMessage(Translator::Translate("MessageBox", "No graph type to display"));
}

CGraph::~CGraph() = default;

void CGraph::RemoveAllData() {
    series_.clear();
    legend_.RemoveAll();
    colors_.clear();
    mouseX_ = 0;
    mouseY_ = 0;
    hoverText_.clear();
    trackedImage_ = QImage();
}

void CGraph::SetXAxisTitle(const std::u16string& title) {
    xAxisTitle_ = title;
    xAxisTitleLength_ = int(title.size());
}

void CGraph::AddColor(int index, const QColor& color) {
    colors_.push_back(CGraphDataColor{index, color});
}

void CGraph::SetLegend(int index, const std::u16string& text, int lineStyle) {
    if (graphType_ == GraphTypeScatter)
        return;
    legend_.AddEntry(index, text, lineStyle);
    legendShown_ = 1;
    if (int(text.size()) > longestLegendText_)
        longestLegendText_ = int(text.size());
}

void CGraph::AddSeries(std::unique_ptr<CGraphSeries> series) {
    if (!series)
        return;
    if (series->GetDataCount() > dataSetCount_)
        dataSetCount_ = series->GetDataCount();
    series_.push_back(std::move(series));
}

void CGraph::SetRange(float minimum, float maximum, float step) {
    maximum_ = maximum;
    minimum_ = minimum;
    tickStep_ = step;
    const float range = maximum - minimum;
    tickCount_ = step == 0.0f ? 0 : TruncPixel(range / step);
    if (range > step * float(tickCount_))
        ++tickCount_;
}

void CGraph::SetExtrapolation(const std::vector<float>& line, const std::vector<float>& centre, int percent,
                              const std::vector<float>* spread) {
    extrapolationLine_ = line;
    extrapolationCentre_ = centre;
    if (spread)
        extrapolationSpread_ = *spread;
    else
        extrapolationSpread_.clear();
    sectorPercent_ = percent;
}

double CGraph::PixelsPerUnit() const {
    const double range = double(maximum_) - double(minimum_);
    return range == 0.0 ? 0.0 : plotHeight_ / range;
}

int CGraph::ValueToY(float value) const {
    return TruncPixel(plotBottom_ - PixelsPerUnit() * (double(value) - double(minimum_)));
}

int CGraph::ValueToHeight(float value) const {
    return TruncPixel(PixelsPerUnit() * (double(value) - double(minimum_)));
}

QColor CGraph::ColorOf(int index) const {
    if (index < 0 || index >= int(colors_.size()))
        return QColor(0, 0, 0);
    return colors_[size_t(index)].color;
}

std::u16string CGraph::FormatHoverText(const CGraphSeries* series, int index) const {
    if (!series || series->GetLabel().empty())
        return {};
    return series->GetLabel() + u" - " + legend_.GetText(index) + u": " +
           FormatHoverValue(series->GetValue(index));
}

void CGraph::TrackMouse(int x, int y) {
    mouseX_ = x;
    mouseY_ = y;
    hoverText_.clear();
    if (QWidget* parent = parentWidget()) {
        const QPoint shift = parent->mapToGlobal(QPoint(0, 0)) - mapToGlobal(QPoint(0, 0));
        mouseX_ += shift.x();
        mouseY_ += shift.y();
    }
    // Qt paints only inside paint events: render now to learn the hover
    // text, and let the next paint show this very rendering.
    trackedImage_ = RenderImage();
    update();
}

void CGraph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!trackedImage_.isNull() && trackedImage_.size() == size()) {
        painter.drawImage(0, 0, trackedImage_);
        trackedImage_ = QImage();
        return;
    }
    trackedImage_ = QImage();
    ChartDC dc(painter, kScreenBitsPerPixel);
    DrawGraph(dc, ChartRect{0, 0, width(), height()});
}

}  // namespace km
