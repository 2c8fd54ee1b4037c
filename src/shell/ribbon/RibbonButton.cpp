/*
 * Implements the ribbon's command buttons. The caption comes from the given text with its
 * mnemonics stripped and, on large buttons, broken onto two lines. The action stays the source of
 * the enabled and checked state through Sync. A click reaches the action through the button's own
 * connection, and the commandId property lets the bar find the button by its action's data.
 */
#include "shell/ribbon/RibbonButton.h"

#include <QAction>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace km {

// Example: "Save &As" gives "Save As" and "R&&D" gives "R&D"; an ampersand at the very end is
// dropped.
QString ButtonCaption(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

QString RibbonButton::TwoLineCaption(const QString& text) {
    const qsizetype middle = text.size() / 2;
    qsizetype best = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char(' '))
            continue;
        // The strict comparison keeps the earlier of two spaces that are equally near the middle.
        // Example: "Open Recent File" has 16 characters, so the middle is 8; its spaces are at 4
        // and 11, and 11 is nearer, giving "Open Recent\nFile".
        if (best < 0 || qAbs(i - middle) < qAbs(best - middle))
            best = i;
    }
    // A single word stays on one line.
    if (best < 0)
        return text;
    QString out = text;
    out[best] = QLatin1Char('\n');
    return out;
}

RibbonButton::RibbonButton(QAction* action, const QString& text, const QIcon& icon,
                           const QString& description, RibbonButtonSize size, QWidget* parent)
    : QToolButton(parent), action_(action), text_(text) {
    // A lone "&" on a button would make a mnemonic, so it is doubled again.
    QString caption = ButtonCaption(text);
    // Only large buttons, whose text sits under the icon, get the line break.
    if (size == RibbonButtonSize::Large)
        caption = TwoLineCaption(caption);
    setText(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
    setIcon(icon);
    setToolTip(description);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    // Lets RibbonBar::FindElement find this button by its command.
    setProperty("commandId", CommandId());
    switch (size) {
        case RibbonButtonSize::Large:
            setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            setIconSize(QSize(32, 32));
            setMinimumWidth(48);
            // Expanding vertically, a large button takes the full height of its panel.
            setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
            break;
        case RibbonButtonSize::Small:
            setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            setIconSize(QSize(16, 16));
            break;
        case RibbonButtonSize::Menu:
            setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            setIconSize(QSize(32, 32));
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            break;
    }
    connect(this, &QToolButton::clicked, action_, [this] {
        if (action_->isEnabled())
            action_->trigger();
    });
    connect(action_, &QAction::changed, this, &RibbonButton::Sync);
    Sync();
}

int RibbonButton::CommandId() const {
    return action_->data().toInt();
}

void RibbonButton::Sync() {
    setEnabled(action_->isEnabled());
    setCheckable(action_->isCheckable());
    if (action_->isCheckable())
        setChecked(action_->isChecked());
}

void RibbonButton::paintEvent(QPaintEvent* event) {
    if (!leftAligned_) {
        QToolButton::paintEvent(event);
        return;
    }
    // The style centres a tool button's text: the panel is drawn without
    // it and the text put at the left.
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    // The text goes inside the tool button's sub-control rectangle, 6 pixels in from the left and
    // 4 from the right.
    const QRect area = style()
                           ->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, this)
                           .adjusted(6, 0, -4, 0);
    // TextShowMnemonic renders the caption's doubled "&&" as a single ampersand.
    painter.drawItemText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(),
                         isEnabled(), caption, QPalette::ButtonText);
}

}  // namespace km
