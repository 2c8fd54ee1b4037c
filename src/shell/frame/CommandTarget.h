#pragma once
// One link of the command route (focused pane, document, child frame, main
// frame, application). A target that knows a command answers its update
// and runs it; the first target that knows a command decides, and a command
// that no target knows stays disabled.

namespace km {

struct CommandUpdate {
    bool enabled = true;
    bool checked = false;
};

class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    // True when this target handles the command; it may then set ui.
    virtual bool OnUpdateCommand(int id, CommandUpdate& ui) = 0;
    // True when this target handled the command.
    virtual bool OnCommand(int id) = 0;
};

}  // namespace km
