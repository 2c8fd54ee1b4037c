#include "shell/application/DialogTitleWidth.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

namespace km {

namespace {

// The title bar's icon, its buttons (minimise, maximise, close) and the
// margins around the title, as window managers commonly draw them.
constexpr int kTitleBarChrome = 150;

bool IsDialogWindow(const QObject* object) {
    const auto* dialog = qobject_cast<const QDialog*>(object);
    return dialog && dialog->isWindow();
}

}  // namespace

DialogTitleWidth::DialogTitleWidth(QObject* parent) : QObject(parent) {
    if (qApp)
        qApp->installEventFilter(this);
}

DialogTitleWidth::~DialogTitleWidth() {
    if (qApp)
        qApp->removeEventFilter(this);
}

int DialogTitleWidth::MinimumWidthFor(const QWidget& window) {
    QString title = window.windowTitle();
    title.replace(QStringLiteral("[*]"), QString());
    if (title.isEmpty())
        return 0;
    // The window manager's title font is its own; it is commonly bold and
    // may be larger than the application's.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int text = QFontMetrics(font).horizontalAdvance(title) * 5 / 4;
    int width = text + kTitleBarChrome;
    if (const QScreen* screen = window.screen())
        width = std::min(width, screen->availableGeometry().width());
    return width;
}

bool DialogTitleWidth::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Resize) || !IsDialogWindow(watched))
        return false;
    auto* dialog = static_cast<QDialog*>(watched);
    const int needed = MinimumWidthFor(*dialog);
    if (needed <= 0)
        return false;
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        // A message box gives itself a fixed size as it is shown (before it
        // counts as visible): that size is widened as it is set, and again
        // at the show, before the box is on screen.
        if (box->width() < needed) {
            QLayout* layout = box->layout();
            const int height = layout && layout->hasHeightForWidth()
                                   ? std::max(layout->totalHeightForWidth(needed), box->height())
                                   : box->height();
            box->setFixedSize(needed, height);
        }
        return false;
    }
    if (type == QEvent::Show && dialog->minimumWidth() < needed)
        dialog->setMinimumWidth(needed);
    return false;
}

}  // namespace km
