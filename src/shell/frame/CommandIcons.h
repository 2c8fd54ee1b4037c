#pragma once
// One picture per command, the same wherever the command appears (ribbon,
// application menu, context menu). Pictures come from the desktop's icon
// theme by their freedesktop.org names; the embedded theme fills in what
// the desktop lacks, and the few commands without a standard name get a
// drawn picture of their own.

#include <QIcon>

namespace km {

// Makes the embedded theme the fallback; once, before the first window.
void InstallIconTheme();

// The picture of a command id of shell/frame/CommandIds.h or of the tree's menu;
// a null icon for an id that has none (language entries, filters).
QIcon CommandIcon(int id);
// A picture by standard name, from the desktop's theme or the fallback.
QIcon ThemeIcon(const char* name);

}  // namespace km
