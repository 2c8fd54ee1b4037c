#pragma once
// The edits a page's controls announce: a text typed, a choice made, a box
// ticked, a date or a list changed, a grid cell edited or its selection
// moved. The sheet updates its buttons and the status pane after these,
// instead of after every input event of the application.

#include <functional>

class QObject;
class QWidget;

namespace km {

// Calls `changed` (in the lifetime of `receiver`) after every such edit of a
// control under `root`, as they exist now.
void WatchControlChanges(QWidget& root, QObject& receiver, const std::function<void()>& changed);

}  // namespace km
