#pragma once
// The level of the object an undo step or a snapshot image belongs to.

#include <cstdint>

namespace km {

enum class SnapshotKind : int32_t { Task = 0, Story = 1, Iteration = 2, Project = 3 };

}  // namespace km
