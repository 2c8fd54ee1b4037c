#pragma once
// A new merger's base mostly holds what the last one held: a save writes the
// project it was opened with and a few edits. A base is never changed, so
// every iteration that has not changed since is taken over from the last
// base instead of being copied; copying a large project means asking for
// and touching all of its memory again, which on a busy machine costs more
// than the rest of the save.

#include <cstddef>

#include "model/Project.h"

namespace km {

// The last base's iteration at the project's place i when it is the same
// as the project's (identity, content, sync state and new marks alike);
// null otherwise, and always without a last base. Only reads both; may run
// on several threads at once.
IterationPtr SharedIteration(const Project& project, const Project* previous, size_t i);

}  // namespace km
