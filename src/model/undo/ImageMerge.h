#pragma once
// Puts an object read from an undo image in place of the present one.
// Children that are in both (the same GUID under the same parent) keep
// their address and take the read content, so that whoever points at them
// (the tree's nodes) stays valid; the others come and go. The kept
// objects whose content the image changed are reported, so that only they
// count as changed against the server copy and only their nodes are
// redrawn.

#include "model/UndoHistory.h"

namespace km {

void TakeImageContent(Task& target, Task& fresh, ImageChanges& changes);
void TakeImageContent(Story& target, Story& fresh, ImageChanges& changes);
void TakeImageContent(Iteration& target, Iteration& fresh, ImageChanges& changes);
// The project's undo history stays (it is the caller), and so do the
// e-mail addresses, which images do not hold.
void TakeImageContent(Project& target, Project& fresh, ImageChanges& changes);

}  // namespace km
