#include "shell/frame/CommandRouter.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "shell/frame/CommandTarget.h"

namespace km {

namespace {
// Short enough that a button looks enabled by the time the user reaches it,
// long enough that a burst of input events makes a single pass.
constexpr int kUpdateDelayMs = 60;
}  // namespace

CommandRouter::CommandRouter(QObject* parent) : QObject(parent) {
    updateTimer_.setSingleShot(true);
    updateTimer_.setInterval(kUpdateDelayMs);
    connect(&updateTimer_, &QTimer::timeout, this, &CommandRouter::UpdateAll);
    if (qApp) {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, &CommandRouter::ScheduleUpdate);
    }
}

CommandRouter::~CommandRouter() {
    if (qApp)
        qApp->removeEventFilter(this);
}

QAction* CommandRouter::Action(int id) {
    auto found = actions_.find(id);
    if (found != actions_.end())
        return found->second;
    auto* action = new QAction(this);
    action->setData(id);
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
    actions_.emplace(id, action);
    return action;
}

bool CommandRouter::Execute(int id) {
    bool handled = false;
    if (route_) {
        for (CommandTarget* target : route_()) {
            CommandUpdate ui;
            if (target && target->OnUpdateCommand(id, ui)) {
                // A disabled command is not run even when triggered from code.
                handled = ui.enabled && target->OnCommand(id);
                break;
            }
        }
    }
    UpdateAll();
    return handled;
}

bool CommandRouter::UpdateOne(int id, QAction* action, const std::vector<CommandTarget*>& route) {
    CommandUpdate ui;
    bool known = false;
    for (CommandTarget* target : route) {
        if (target && target->OnUpdateCommand(id, ui)) {
            known = true;
            break;
        }
    }
    if (!known)
        ui = CommandUpdate{false, false};
    if (action->isEnabled() != ui.enabled)
        action->setEnabled(ui.enabled);
    if (action->isCheckable() && action->isChecked() != ui.checked) {
        const bool blocked = action->blockSignals(true);
        action->setChecked(ui.checked);
        action->blockSignals(blocked);
        emit action->changed();
    }
    return known;
}

void CommandRouter::UpdateAll() {
    if (updating_)
        return;
    updating_ = true;
    updateTimer_.stop();
    const std::vector<CommandTarget*> route = route_ ? route_() : std::vector<CommandTarget*>{};
    for (auto& [id, action] : actions_)
        UpdateOne(id, action, route);
    updating_ = false;
}

void CommandRouter::ScheduleUpdate() {
    if (!updateTimer_.isActive())
        updateTimer_.start();
}

bool CommandRouter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonRelease:
        case QEvent::KeyRelease:
        case QEvent::WindowActivate:
        case QEvent::Show: ScheduleUpdate(); break;
        default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace km
