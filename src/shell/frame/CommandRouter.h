#pragma once
// Maps every command id to one QAction, runs a triggered action through the
// current route and keeps the actions' enabled and checked states current
// with an update pass. The pass runs after every command and shortly after
// a change that can move a state: the keyboard or the active window moving,
// and what the panes and documents announce (`ScheduleUpdate`); nothing
// runs while the application sits idle.

#include <QObject>
#include <QTimer>

#include <any>
#include <functional>
#include <map>
#include <vector>

class QAction;

namespace km {

class CommandTarget;

class CommandRouter : public QObject {
    Q_OBJECT
public:
    using RouteProvider = std::function<std::vector<CommandTarget*>()>;

    explicit CommandRouter(QObject* parent = nullptr);
    ~CommandRouter() override;

    // The action of a command, created on first use and owned by the router.
    QAction* Action(int id);
    bool HasAction(int id) const { return actions_.count(id) != 0; }
    void SetRouteProvider(RouteProvider provider) { route_ = std::move(provider); }
    // What a command keeps alive while it runs (the document it works on,
    // whose window its events might otherwise close under it); while it
    // lives, no work that closes documents runs.
    using HoldProvider = std::function<std::any()>;
    void SetHoldProvider(HoldProvider provider) { hold_ = std::move(provider); }

    // Runs the command through the route; false when no target took it.
    bool Execute(int id);
    void UpdateAll();
    // Coalesces requests into one pass a little later on the event loop.
    void ScheduleUpdate();
    // Whether a scheduled pass has yet to run.
    bool UpdatePending() const { return updateTimer_.isActive(); }

private:
    bool UpdateOne(int id, QAction* action, const std::vector<CommandTarget*>& route);

    std::map<int, QAction*> actions_;
    RouteProvider route_;
    HoldProvider hold_;
    QTimer updateTimer_;
    bool updating_ = false;
};

}  // namespace km
