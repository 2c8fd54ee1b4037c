/*
 * Shows the full text of a cell that is too narrow, in a top-level tooltip window over the cell.
 * Create only records the grid as parent and marks the tip usable. Show measures the padded text
 * and opens the window only when the text is wider than the cell. HoverContains then lets the grid
 * decide when to call Hide.
 */
#include "grid/control/CTitleTip.h"

#include "grid/control/GridFont.h"
#include "grid/control/GridPainting.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

namespace km {

// As a tooltip that takes no focus or input, the tip never steals activation from the grid or
// blocks clicks meant for the cell.
CTitleTip::CTitleTip()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

CTitleTip::~CTitleTip() = default;

bool CTitleTip::Create(QWidget* parent) {
    // A second Create keeps the first parent and succeeds.
    if (created_)
        return true;
    parent_ = parent;
    created_ = true;
    return true;
}

void CTitleTip::DestroyWindow() {
    created_ = false;
    hide();
}

void CTitleTip::Hide() {
    if (created_)
        hide();
}

void CTitleTip::Show(QRect rect, const std::u16string& text, QRect hover, const LogFont* font,
                     COLORREF textColour, COLORREF backColour) {
    if (!created_ && !Create(parent_))
        return;
    // A tip already showing stays as it is until Hide is called, even for another cell.
    if (!parent_ || rect.isEmpty() || isVisible())
        return;
    hover_ = hover.isNull() ? rect : hover;
    // Growing the area by one pixel on the right and bottom lets HoverContains also accept points
    // on those edges. The hover area is stored even when no tip follows.
    hover_.adjust(0, 0, 1, 1);
    if (!QApplication::activeWindow())
        return;

    shown_ = QLatin1Char(' ') + QString::fromStdU16String(text) + QLatin1Char(' ');
    font_ = font ? GridFont::Intern(*font)->Font() : parent_->font();
    int width = QFontMetrics(font_).horizontalAdvance(shown_);
    // Example: with left 10 and right 109, a padded width of 95 ends at 105 and fits, so no tip is
    // shown. A width of 100 ends at 110 and the tip opens.
    if (rect.left() + width <= rect.right())
        return;  // fits: nothing to show
    textColour_ = textColour;
    backColour_ = backColour;
    // The tip is a top-level window, so the cell's corner is mapped to screen coordinates. The tip
    // is as wide as the text and as tall as the cell.
    QPoint topLeft = parent_->mapToGlobal(rect.topLeft());
    setGeometry(topLeft.x(), topLeft.y(), width, rect.height());
    show();
    raise();
    update();
}

void CTitleTip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor back = backColour_ == CLR_DEFAULT ? palette().color(QPalette::ToolTipBase) : ToQColor(backColour_);
    QColor text = textColour_ == CLR_DEFAULT ? palette().color(QPalette::ToolTipText) : ToQColor(textColour_);
    p.fillRect(rect(), back);
    p.setFont(font_);
    p.setPen(text);
    // Plain text: the cell's content is never read as markup.
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown_);
}

}  // namespace km
