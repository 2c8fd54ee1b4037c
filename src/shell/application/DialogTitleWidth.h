#pragma once
// Keeps every dialog at least as wide as its title: a window manager cuts a
// title that does not fit its window ("K… e" for "Kestrelmonde").
// Installed on the application, it widens each dialog as it is shown, and a
// message box again where the box sizes itself.

#include <QObject>

class QWidget;

namespace km {

class DialogTitleWidth : public QObject {
public:
    explicit DialogTitleWidth(QObject* parent = nullptr);
    ~DialogTitleWidth() override;

    // The width that shows the window's title whole in a title bar with its
    // icon and buttons; 0 without a title.
    static int MinimumWidthFor(const QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace km
