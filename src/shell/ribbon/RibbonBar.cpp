/*
 * Lays out the ribbon as the application button on the left and, beside it, a tab row above a
 * stack of category pages. The tab bar's current index drives the stack's page, so AddCategory
 * adds the page and the tab together to keep their indexes equal. Tab-row buttons and the panels'
 * elements carry a commandId property, which FindElement looks up among the bar's descendants.
 * InstallKeyTips binds only the key tips collected by earlier calls, so it belongs after the
 * ribbon is filled.
 */
#include "shell/ribbon/RibbonBar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/ribbon/ApplicationMenu.h"
#include "shell/ribbon/RibbonCategory.h"

namespace km {

RibbonBar::RibbonBar(QWidget* parent) : QWidget(parent) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 0);
    outer->setSpacing(4);

    appButton_ = new QToolButton(this);
    appButton_->setAutoRaise(true);
    appButton_->setFocusPolicy(Qt::NoFocus);
    appButton_->setIconSize(QSize(32, 32));
    outer->addWidget(appButton_, 0, Qt::AlignTop);

    menu_ = new ApplicationMenu(this);
    connect(appButton_, &QToolButton::clicked, this,
            [this] { menu_->Popup(appButton_->mapToGlobal(QPoint(0, appButton_->height()))); });

    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    auto* tabRow = new QHBoxLayout;
    tabRow->setSpacing(0);
    tabs_ = new QTabBar(this);
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    tabs_->setFocusPolicy(Qt::NoFocus);
    tabRow->addWidget(tabs_);
    tabRow->addStretch(1);
    // Holds the buttons that AddToTabRow appends; the stretch before it keeps them at the right
    // end of the row.
    tabRowEnd_ = new QWidget(this);
    auto* endLayout = new QHBoxLayout(tabRowEnd_);
    endLayout->setContentsMargins(0, 0, 0, 0);
    tabRow->addWidget(tabRowEnd_);
    right->addLayout(tabRow);

    stack_ = new QStackedWidget(this);
    stack_->setFrameShape(QFrame::StyledPanel);
    // A minimum of 1 lets the bar get narrower than the category's panels, which then collapse to
    // fit.
    stack_->setMinimumWidth(1);
    right->addWidget(stack_);
    outer->addLayout(right, 1);

    connect(tabs_, &QTabBar::currentChanged, stack_, &QStackedWidget::setCurrentIndex);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void RibbonBar::SetApplicationButton(const QIcon& icon, const QString& keyTip, const QString& description,
                                     QSize size) {
    appButton_->setIcon(icon);
    appButton_->setToolTip(description);
    appButton_->setFixedSize(size);
    // Kept until InstallKeyTips turns it into a shortcut.
    appKeyTip_ = keyTip;
}

RibbonCategory* RibbonBar::AddCategory(const QString& title, const QString& keyTip) {
    auto* category = new RibbonCategory(title, keyTip, stack_);
    stack_->addWidget(category);
    tabs_->addTab(title);
    categories_.push_back(category);
    return category;
}

void RibbonBar::SetActiveCategory(int index) {
    tabs_->setCurrentIndex(index);
}

QToolButton* RibbonBar::AddToTabRow(QAction* action, const QIcon& icon, const QString& description,
                                    const QString& keyTip) {
    auto* button = new QToolButton(tabRowEnd_);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
    button->setToolTip(description);
    // This is the same commandId property the ribbon buttons carry, so FindElement finds this
    // button too.
    button->setProperty("commandId", action->data());
    button->setEnabled(action->isEnabled());
    connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    connect(button, &QToolButton::clicked, action, [action] { action->trigger(); });
    tabRowEnd_->layout()->addWidget(button);
    tabRowButtons_.emplace_back(keyTip, button);
    return button;
}

QWidget* RibbonBar::FindElement(int id) const {
    // Panels moved into a popup stay children of their category.
    for (QWidget* widget : findChildren<QWidget*>()) {
        const QVariant value = widget->property("commandId");
        if (value.isValid() && value.toInt() == id)
            return widget;
    }
    return nullptr;
}

QComboBox* RibbonBar::FindComboBox(int id) const {
    // Null both when no element has the id and when the element found is not a combo box.
    return qobject_cast<QComboBox*>(FindElement(id));
}

QCheckBox* RibbonBar::FindCheckBox(int id) const {
    return qobject_cast<QCheckBox*>(FindElement(id));
}

void RibbonBar::InstallKeyTips(QWidget* window) {
    auto shortcut = [window](const QString& tip) {
        // A tip "h" becomes Alt+H; the window owns the shortcut.
        return new QShortcut(QKeySequence(QStringLiteral("Alt+") + tip.toUpper()), window);
    };
    if (!appKeyTip_.isEmpty())
        connect(shortcut(appKeyTip_), &QShortcut::activated, appButton_, &QToolButton::click);
    // Categories without a key tip get no shortcut. The lambda captures the index and selects that
    // tab, which then switches the stack's page.
    for (int i = 0; i < static_cast<int>(categories_.size()); ++i) {
        if (categories_[i]->KeyTip().isEmpty())
            continue;
        connect(shortcut(categories_[i]->KeyTip()), &QShortcut::activated, this,
                [this, i] { SetActiveCategory(i); });
    }
    for (auto& [tip, button] : tabRowButtons_) {
        if (!tip.isEmpty())
            connect(shortcut(tip), &QShortcut::activated, button, &QToolButton::click);
    }
}

}  // namespace km
