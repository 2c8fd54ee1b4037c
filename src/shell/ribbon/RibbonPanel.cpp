/*
 * Builds one ribbon panel: a body of content, a collapsed button and a caption, beside a vertical
 * edge line. Large buttons, menu buttons and separators each take a column of their own, while
 * small buttons, labels, check boxes and combo boxes stack up to three per column. A collapsed
 * panel shows only its button; clicking it moves the content widget into a popup frame, and an
 * event filter on that popup moves the content back when the popup hides.
 */
#include "shell/ribbon/RibbonPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "shell/ribbon/RibbonButton.h"
#include "shell/ribbon/RibbonComboBox.h"

namespace km {

namespace {
// The fourth small widget in a row starts a new column.
constexpr int kSmallPerColumn = 3;
// Room for the longest standard entry in any of our languages; a longer
// name of the user's own is cut in the box and whole in its list.
constexpr int kComboCharacters = 16;

void BindEnabled(QWidget* widget, QAction* action) {
    // Every bound widget carries the action's data as commandId, the key RibbonBar::FindElement
    // matches.
    widget->setProperty("commandId", action->data());
    widget->setEnabled(action->isEnabled());
    QObject::connect(action, &QAction::changed, widget,
                     [widget, action] { widget->setEnabled(action->isEnabled()); });
}
}  // namespace

RibbonPanel::RibbonPanel(const QString& title, const QIcon& icon, QWidget* parent)
    : QFrame(parent), title_(title) {
    setFrameShape(QFrame::NoFrame);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(2, 2, 2, 0);
    body->setSpacing(0);
    // All elements are children of content_, so the whole set moves into the popup and back as one
    // widget.
    content_ = new QWidget(this);
    columns_ = new QHBoxLayout(content_);
    columns_->setContentsMargins(2, 0, 2, 0);
    columns_->setSpacing(2);
    body->addWidget(content_, 1);

    collapsedButton_ = new QToolButton(this);
    collapsedButton_->setAutoRaise(true);
    collapsedButton_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    collapsedButton_->setIconSize(QSize(32, 32));
    // A panel without an icon of its own shows the style's generic one.
    collapsedButton_->setIcon(icon.isNull() ? style()->standardIcon(QStyle::SP_FileDialogListView) : icon);
    // The space and arrow appended here are the two characters that CollapsedCaption chops off
    // again.
    collapsedButton_->setText(RibbonButton::TwoLineCaption(title) + QStringLiteral(" \u25BE"));
    collapsedButton_->setFocusPolicy(Qt::NoFocus);
    collapsedButton_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    collapsedButton_->hide();
    connect(collapsedButton_, &QToolButton::clicked, this, &RibbonPanel::ShowPopup);
    body->addWidget(collapsedButton_, 1);

    caption_ = new QLabel(title, this);
    caption_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    caption_->setForegroundRole(QPalette::PlaceholderText);
    body->addWidget(caption_);
    outer->addLayout(body);

    auto* edge = new QFrame(this);
    edge->setFrameShape(QFrame::VLine);
    edge->setFrameShadow(QFrame::Sunken);
    outer->addWidget(edge);
}

void RibbonPanel::AddColumnWidget(QWidget* widget) {
    // Clearing the open small column makes the next small widget start a fresh column to the right
    // of this one.
    smallColumn_ = nullptr;
    columns_->addWidget(widget);
}

void RibbonPanel::AddSmallWidget(QWidget* widget) {
    if (!smallColumn_ || smallCount_ == kSmallPerColumn) {
        smallColumn_ = new QVBoxLayout;
        smallColumn_->setSpacing(1);
        smallColumn_->setContentsMargins(0, 0, 0, 0);
        columns_->addLayout(smallColumn_);
        smallCount_ = 0;
    }
    smallColumn_->addWidget(widget);
    // Top alignment keeps a part-filled column of one or two widgets at the top of the panel.
    smallColumn_->setAlignment(Qt::AlignTop);
    ++smallCount_;
}

RibbonButton* RibbonPanel::AddLargeButton(QAction* action, const QString& text, const QIcon& icon,
                                          const QString& description) {
    auto* button = new RibbonButton(action, text, icon, description, RibbonButtonSize::Large, content_);
    AddColumnWidget(button);
    return button;
}

RibbonButton* RibbonPanel::AddSmallButton(QAction* action, const QString& text, const QIcon& icon,
                                          const QString& description) {
    auto* button = new RibbonButton(action, text, icon, description, RibbonButtonSize::Small, content_);
    AddSmallWidget(button);
    return button;
}

void RibbonPanel::AddSeparator() {
    auto* line = new QFrame(content_);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    AddColumnWidget(line);
}

QLabel* RibbonPanel::AddLabel(const QString& text) {
    auto* label = new QLabel(text, content_);
    label->setMinimumHeight(22);
    AddSmallWidget(label);
    return label;
}

QCheckBox* RibbonPanel::AddCheckBox(QAction* action, const QString& text, const QString& description) {
    auto* box = new QCheckBox(ButtonCaption(text).replace(QLatin1Char('&'), QStringLiteral("&&")), content_);
    box->setToolTip(description);
    box->setFocusPolicy(Qt::NoFocus);
    box->setMinimumHeight(22);
    BindEnabled(box, action);
    box->setChecked(action->isChecked());
    connect(action, &QAction::changed, box, [box, action] { box->setChecked(action->isChecked()); });
    // The command decides the state; the box shows what the update pass set.
    connect(box, &QCheckBox::clicked, action, [box, action] {
        action->trigger();
        // A click toggles the box by itself; resetting the box from the action afterwards undoes
        // that toggle when the command left its state unchanged.
        box->setChecked(action->isChecked());
    });
    AddSmallWidget(box);
    return box;
}

QComboBox* RibbonPanel::AddComboBox(QAction* action, int width, const QString& description) {
    auto* combo = new RibbonComboBox(width, kComboCharacters, content_);
    combo->setToolTip(description);
    combo->setFocusPolicy(Qt::NoFocus);
    BindEnabled(combo, action);
    // activated fires only on the user's choice, not when code changes the current index.
    connect(combo, &QComboBox::activated, action, [action] { action->trigger(); });
    AddSmallWidget(combo);
    return combo;
}

QToolButton* RibbonPanel::AddMenuButton(QAction* action, const QString& text, const QIcon& icon,
                                        const QString& description, QMenu* menu) {
    auto* button = new QToolButton(content_);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(32, 32));
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    button->setText(ButtonCaption(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
    button->setIcon(icon);
    button->setToolTip(description);
    button->setMenu(menu);
    // InstantPopup opens the menu from the whole button. The action is bound only for its enabled
    // state and id, so a click does not trigger it.
    button->setPopupMode(QToolButton::InstantPopup);
    BindEnabled(button, action);
    AddColumnWidget(button);
    return button;
}

int RibbonPanel::ExpandedWidth() const {
    const int captionWidth = caption_->sizeHint().width() + 8;
    // Example: content with a hint of 120 and a caption of 60 gives max(126, 68) = 126.
    return std::max(content_->sizeHint().width() + 6, captionWidth);
}

void RibbonPanel::SetCollapsedCaption(const QString& caption) {
    collapsedButton_->setText(RibbonButton::TwoLineCaption(caption) + QStringLiteral(" \u25BE"));
}

QString RibbonPanel::CollapsedCaption() const {
    // Example: the text "Page\nSetup ▾" gives back "Page Setup".
    return collapsedButton_->text().chopped(2).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

int RibbonPanel::CollapsedWidth() const {
    return std::max(collapsedButton_->sizeHint().width(), caption_->sizeHint().width()) + 8;
}

void RibbonPanel::SetCollapsed(bool collapsed) {
    if (collapsed == collapsed_)
        return;
    collapsed_ = collapsed;
    if (popup_)
        popup_->hide();
    content_->setVisible(!collapsed);
    caption_->setVisible(!collapsed);
    collapsedButton_->setVisible(collapsed);
}

void RibbonPanel::ShowPopup() {
    if (!popup_) {
        popup_ = new QFrame(this, Qt::Popup);
        popup_->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(popup_);
        layout->setContentsMargins(2, 2, 2, 2);
        popup_->installEventFilter(this);
    }
    // addWidget reparents content_ into the popup and takes it out of the panel's body.
    popup_->layout()->addWidget(content_);
    auto* captionCopy = popup_->findChild<QLabel*>(QStringLiteral("popupCaption"));
    if (!captionCopy) {
        captionCopy = new QLabel(title_, popup_);
        captionCopy->setObjectName(QStringLiteral("popupCaption"));
        captionCopy->setAlignment(Qt::AlignHCenter);
        captionCopy->setForegroundRole(QPalette::PlaceholderText);
    }
    popup_->layout()->removeWidget(captionCopy);
    // Removing and re-adding the caption places it after the content, at the bottom of the popup,
    // on every opening.
    popup_->layout()->addWidget(captionCopy);
    // The content was hidden while the panel was collapsed, so it is shown for the popup.
    content_->show();
    popup_->adjustSize();
    // Below the button, but kept on the screen: a panel near the right edge
    // (collapsed because longer texts took the room) opens to the left.
    QPoint place = collapsedButton_->mapToGlobal(QPoint(0, collapsedButton_->height()));
    if (const QScreen* screen = collapsedButton_->screen()) {
        const QRect area = screen->availableGeometry();
        // Example: if the available area spans x 0 to 1919, a 300-pixel popup under a button at x
        // 1800 moves to x 1620.
        place.setX(std::max(area.left(), std::min(place.x(), area.right() + 1 - popup_->width())));
    }
    popup_->move(place);
    popup_->show();
}

void RibbonPanel::TakeContentBack() {
    if (content_->parentWidget() == this)
        return;
    content_->setParent(this);
    // This relies on the constructor's layout: the body is item 0 of the outer layout, and
    // content_ goes back to its first place, above the collapsed button.
    auto* body = static_cast<QVBoxLayout*>(static_cast<QHBoxLayout*>(layout())->itemAt(0)->layout());
    body->insertWidget(0, content_, 1);
    // The content stays hidden while the panel is still collapsed.
    content_->setVisible(!collapsed_);
}

bool RibbonPanel::eventFilter(QObject* watched, QEvent* event) {
    // Any hide of the popup, whether by a click outside or by SetCollapsed, returns the content.
    if (watched == popup_ && event->type() == QEvent::Hide)
        TakeContentBack();
    return QFrame::eventFilter(watched, event);
}

}  // namespace km
