#pragma once
// The remembered selection (`Project::selectedNode`) is a path of tree
// labels from the project down: project, iteration, story, task. A file may
// hold a longer one; the rest is never read, since the tree has no node
// that deep.

#include <cstddef>

namespace km {

constexpr size_t kMaxSelectionPathNames = 4;

}  // namespace km
