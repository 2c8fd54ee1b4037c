#include "shell/frame/CommandRouter.h"

#include <QAction>
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include "shell/common/CommandTarget.h"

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
    // The route starts at the widget with the keyboard in the active
    // window; the states along it announce their own changes.
    if (qApp) {
        connect(qApp, &QApplication::focusChanged, this, &CommandRouter::ScheduleUpdate);
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &CommandRouter::ScheduleUpdate);
    }
}

CommandRouter::~CommandRouter() = default;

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
    const std::any hold = hold_ ? hold_() : std::any();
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

}  // namespace km
