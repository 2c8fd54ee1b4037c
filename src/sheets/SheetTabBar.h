#pragma once
// The sheet's tab bar. A click or key asks the sheet to change the tab
// before anything moves, because leaving a page may be refused (the save
// question, an invalid input); Qt's own tab signals come after the switch.

#include <QTabBar>

#include <functional>

namespace km {

class SheetTabBar : public QTabBar {
    Q_OBJECT
public:
    // request: true when the change may go ahead (the sheet then switches).
    explicit SheetTabBar(std::function<void(int)> request, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    std::function<void(int)> request_;
};

}  // namespace km
