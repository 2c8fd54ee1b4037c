/*
 * Connects the change signals of each control under a root widget to one callback, with the
 * signals chosen by the control's class. The root itself and every descendant that exists at the
 * time of the call are watched; widgets added later are not. Each connection uses the receiver as
 * its context, so it ends when the receiver is destroyed. A control is matched only by the first
 * class it passes in the order tested, so it gets just that class's signals.
 */
#include "sheets/ControlChanges.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "grid/control/CGridCtrl.h"

namespace km {

namespace {

// Watches the model and selection model the view holds now; a view without one watches nothing of
// it, and a model set later is not followed.
void WatchItemView(QAbstractItemView& view, QObject& receiver, const std::function<void()>& changed) {
    if (QAbstractItemModel* model = view.model()) {
        QObject::connect(model, &QAbstractItemModel::dataChanged, &receiver, changed);
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &receiver, changed);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &receiver, changed);
        // A reset replaces the whole contents without per-row signals, so it is watched on its
        // own.
        QObject::connect(model, &QAbstractItemModel::modelReset, &receiver, changed);
    }
    if (QItemSelectionModel* selection = view.selectionModel()) {
        QObject::connect(selection, &QItemSelectionModel::selectionChanged, &receiver, changed);
        QObject::connect(selection, &QItemSelectionModel::currentChanged, &receiver, changed);
    }
}

void WatchControl(QWidget& control, QObject& receiver, const std::function<void()>& changed) {
    if (auto* edit = qobject_cast<QLineEdit*>(&control)) {
        QObject::connect(edit, &QLineEdit::textChanged, &receiver, changed);
    } else if (auto* text = qobject_cast<QTextEdit*>(&control)) {
        QObject::connect(text, &QTextEdit::textChanged, &receiver, changed);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(&control)) {
        QObject::connect(plain, &QPlainTextEdit::textChanged, &receiver, changed);
    } else if (auto* combo = qobject_cast<QComboBox*>(&control)) {
        // An editable combo announces typed text through editTextChanged, not as an index change,
        // so both are needed.
        QObject::connect(combo, &QComboBox::currentIndexChanged, &receiver, changed);
        QObject::connect(combo, &QComboBox::editTextChanged, &receiver, changed);
    } else if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
        // A page's buttons change its rows (add, delete) as well as ticks.
        QObject::connect(button, &QAbstractButton::toggled, &receiver, changed);
        // toggled fires only for checkable buttons, and clicked covers the rest, so one click on a
        // checkable button calls the callback twice.
        QObject::connect(button, &QAbstractButton::clicked, &receiver, changed);
    } else if (auto* date = qobject_cast<QDateTimeEdit*>(&control)) {
        QObject::connect(date, &QDateTimeEdit::dateTimeChanged, &receiver, changed);
    } else if (auto* calendar = qobject_cast<QCalendarWidget*>(&control)) {
        QObject::connect(calendar, &QCalendarWidget::selectionChanged, &receiver, changed);
        // currentPageChanged fires when the shown month changes without a new selection.
        QObject::connect(calendar, &QCalendarWidget::currentPageChanged, &receiver, changed);
    } else if (auto* grid = qobject_cast<CGridCtrl*>(&control)) {
        // Cell edits, and the notifications a row's buttons may follow
        // (selection, clicks).
        QObject::connect(grid, &CGridCtrl::cellEdited, &receiver, changed);
        QObject::connect(grid, &CGridCtrl::gridNotify, &receiver, changed);
    } else if (auto* view = qobject_cast<QAbstractItemView*>(&control)) {
        WatchItemView(*view, receiver, changed);
    }
}

}  // namespace

// findChildren searches recursively, so nested controls are included along with the root.
void WatchControlChanges(QWidget& root, QObject& receiver, const std::function<void()>& changed) {
    WatchControl(root, receiver, changed);
    for (QWidget* control : root.findChildren<QWidget*>())
        WatchControl(*control, receiver, changed);
}

}  // namespace km
