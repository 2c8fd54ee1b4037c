/*
 * Builds the application button's popup from three layouts that the Add and Set calls fill.
 * Commands and separators stack in the left column, recent-document entries sit in the right
 * column past a vertical line, and bottom buttons line up to the right in a row beneath both.
 * Every button added here hides the menu when clicked, in addition to the action its own
 * connection runs. Popup refreshes the menu through aboutToShow before it sizes and places the
 * frame.
 */
#include "shell/ribbon/ApplicationMenu.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "shell/ribbon/RibbonButton.h"

namespace km {

// As a Qt::Popup window, the frame closes by itself when the user clicks outside it.
ApplicationMenu::ApplicationMenu(QWidget* parent) : QFrame(parent, Qt::Popup) {
    setFrameShape(QFrame::StyledPanel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* columns = new QHBoxLayout;
    left_ = new QVBoxLayout;
    left_->setSpacing(1);
    right_ = new QVBoxLayout;
    right_->setSpacing(1);
    columns->addLayout(left_);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    columns->addWidget(line);
    // The stretch factor 1 gives the recent column all the spare width, so the command column
    // stays as narrow as its buttons.
    columns->addLayout(right_, 1);
    outer->addLayout(columns);
    bottom_ = new QHBoxLayout;
    // The leading stretch pushes every bottom button to the right end of the row.
    bottom_->addStretch(1);
    outer->addLayout(bottom_);
}

RibbonButton* ApplicationMenu::AddButton(QAction* action, const QString& text, const QIcon& icon,
                                         const QString& description) {
    auto* button = new RibbonButton(action, text, icon, description, RibbonButtonSize::Menu, this);
    connect(button, &QToolButton::clicked, this, &QWidget::hide);
    left_->addWidget(button);
    buttons_.push_back(button);
    return button;
}

void ApplicationMenu::AddSeparator() {
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    left_->addWidget(line);
}

void ApplicationMenu::SetRecentList(const QString& caption, int width, const std::vector<QAction*>& entries) {
    // Each recent entry is a text-only, left-aligned button; the stretch added after them keeps
    // the list at the top when the command column is taller.
    recentCaption_ = new QLabel(caption, this);
    QFont bold = recentCaption_->font();
    bold.setBold(true);
    recentCaption_->setFont(bold);
    right_->addWidget(recentCaption_);
    for (QAction* action : entries) {
        auto* button = new RibbonButton(action, QString(), QIcon(), QString(), RibbonButtonSize::Small, this);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->SetLeftAligned(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(button, &QToolButton::clicked, this, &QWidget::hide);
        right_->addWidget(button);
        recent_.push_back(button);
    }
    right_->addStretch(1);
    // A width of 300 gives each entry a minimum of 292 pixels.
    for (RibbonButton* b : recent_)
        b->setMinimumWidth(width - 8);
}

QString ApplicationMenu::RecentCaption() const {
    // Empty until SetRecentList has run.
    return recentCaption_ ? recentCaption_->text() : QString();
}

RibbonButton* ApplicationMenu::AddBottomButton(QAction* action, const QString& text, const QIcon& icon,
                                               const QString& description) {
    auto* button = new RibbonButton(action, text, icon, description, RibbonButtonSize::Small, this);
    button->setAutoRaise(false);
    connect(button, &QToolButton::clicked, this, &QWidget::hide);
    bottom_->addWidget(button);
    buttons_.push_back(button);
    return button;
}

void ApplicationMenu::Popup(const QPoint& at) {
    // The callback may rebuild the recent entries, so it runs before adjustSize measures the
    // frame.
    if (aboutToShow)
        aboutToShow();
    adjustSize();
    move(at);
    show();
}

}  // namespace km
