#pragma once
// One tab of the ribbon: its panels side by side. When the panels do not
// fit, they collapse from the right until they do.

#include <QWidget>

#include <vector>

class QHBoxLayout;

namespace km {

class RibbonPanel;

class RibbonCategory : public QWidget {
    Q_OBJECT
public:
    RibbonCategory(const QString& title, const QString& keyTip, QWidget* parent = nullptr);

    const QString& Title() const { return title_; }
    const QString& KeyTip() const { return keyTip_; }
    RibbonPanel* AddPanel(const QString& title, const QIcon& icon = QIcon());
    const std::vector<RibbonPanel*>& Panels() const { return panels_; }
    void ArrangePanels(int width);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString title_;
    QString keyTip_;
    QHBoxLayout* row_;
    std::vector<RibbonPanel*> panels_;
};

}  // namespace km
