#include "shell/ribbon/RibbonCategory.h"

#include <QHBoxLayout>
#include <QResizeEvent>

#include "shell/ribbon/RibbonPanel.h"

namespace km {

RibbonCategory::RibbonCategory(const QString& title, const QString& keyTip, QWidget* parent)
    : QWidget(parent), title_(title), keyTip_(keyTip) {
    // The row may be narrower than its panels: they collapse to fit it.
    setMinimumWidth(1);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(2, 2, 2, 2);
    row_->setSpacing(2);
    row_->addStretch(1);
}

RibbonPanel* RibbonCategory::AddPanel(const QString& title, const QIcon& icon) {
    auto* panel = new RibbonPanel(title, icon, this);
    row_->insertWidget(row_->count() - 1, panel);
    panels_.push_back(panel);
    return panel;
}

void RibbonCategory::ArrangePanels(int width) {
    const int available = width - 8;
    int total = 0;
    for (RibbonPanel* panel : panels_)
        total += panel->ExpandedWidth() + row_->spacing();
    // Collapse from the right end until the row fits.
    std::vector<bool> collapse(panels_.size(), false);
    for (size_t i = panels_.size(); i-- > 0 && total > available;) {
        collapse[i] = true;
        total -= panels_[i]->ExpandedWidth() - panels_[i]->CollapsedWidth();
    }
    for (size_t i = 0; i < panels_.size(); ++i)
        panels_[i]->SetCollapsed(collapse[i]);
}

void RibbonCategory::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ArrangePanels(event->size().width());
}

bool RibbonCategory::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // A panel that grew (a filter box refilled with longer names) asks for a
    // new layout: the panels are arranged again, so that a panel that no
    // longer fits collapses instead of squeezing its neighbours' captions.
    if (event->type() == QEvent::LayoutRequest && isVisible())
        ArrangePanels(width());
    return handled;
}

void RibbonCategory::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ArrangePanels(width());
}

}  // namespace km
