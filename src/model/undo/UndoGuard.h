#pragma once
// A check that the tests turn on: after every command that records,
// applies or shows a step, the top step of each stack must still apply to
// its object. A change made outside a step (a display writing the model, a
// storage field inside an image) is then found by the command that made
// it, not at the user's next Undo. The program never turns it on.

#include <functional>
#include <string>

namespace km {

class Project;

// Each step that no longer applies is reported once, with a message that
// names the command; an empty report turns the check off. Returns the
// report installed before.
using UndoGuardReport = std::function<void(const std::string& message)>;
UndoGuardReport SetUndoGuardReport(UndoGuardReport report);
bool UndoGuardIsOn();

// Checks the top steps of the project's stacks after `command`.
void CheckUndoGuard(Project& project, const std::string& command);

}  // namespace km
