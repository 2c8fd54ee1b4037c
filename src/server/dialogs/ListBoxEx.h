#pragma once
// A list whose right button selects the item under the mouse and opens a
// popup menu of commands for that item.

#include <QListWidget>

#include <functional>

class QMenu;

namespace km {

class ListBoxEx : public QListWidget {
    Q_OBJECT
public:
    explicit ListBoxEx(QWidget* parent = nullptr);

    // The popup's commands; none means no popup.
    void SetMenu(QMenu* menu) { menu_ = menu; }
    // Shows the menu at a global point and returns the chosen command;
    // tests choose without a real popup.
    std::function<QAction*(QMenu& menu, const QPoint& global)> execMenu;

signals:
    void CommandChosen(QAction* command);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QMenu* menu_ = nullptr;
};

}  // namespace km
