#pragma once
// The undo steps' digests are worked out beside the window: a benchmark that
// measures at a user's pace, or what the history keeps, waits for them.

#include "model/UndoHistory.h"

namespace km::bench {

inline void WaitForHistoryDigests(const UndoHistory& history) {
    for (const auto* stack : {&history.undoStack, &history.redoStack}) {
        for (const UndoRecord& record : *stack)
            record.imageMd5.Wait();
    }
}

}  // namespace km::bench
