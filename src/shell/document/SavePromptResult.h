#pragma once

namespace km {

// What the tree's save prompt decided before the shown page is left. Callers
// stay where they are on Invalid and Cancelled and go on otherwise.
enum class SavePromptResult {
    Saved = 0,
    Discarded = 1,
    NewNodeDeleted = 2,
    Invalid = 3,
    Cancelled = 4,
    NothingToSave = 5,
};

inline bool SavePromptStops(SavePromptResult r) {
    return r == SavePromptResult::Invalid || r == SavePromptResult::Cancelled;
}

}  // namespace km
