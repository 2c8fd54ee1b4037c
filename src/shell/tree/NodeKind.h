#pragma once

namespace km {

// Depth of a tree node below the project node; -1 for a node that is not
// within four levels of it.
enum NodeKind : int {
    NodeNone = -1,
    NodeProject = 0,
    NodeIteration = 1,
    NodeStory = 2,
    NodeTask = 3,
};

}  // namespace km
