#pragma once
// The undo and redo stacks of a project.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Guid.h"

namespace km {

struct UndoRecord {
    std::string iterationName;
    std::string storyId;
    int32_t taskNumber = -1;
    int32_t kind = 0;  // 0 task, 1 story, 2 iteration, 3 project
    int32_t pageIndex = 0;
    std::vector<uint8_t> patch;
    int32_t action = 0;  // 0 changed, 1 brings the child back, 2 removes it
    Guid childGuid;
    int32_t taskLastActiveIndex = 0;
    int32_t storyLastActiveIndex = 0;
    int32_t iterationLastActiveIndex = 0;
    int32_t projectLastActiveIndex = 0;
};

class UndoHistory {
public:
    static constexpr size_t kBufferReserve = 50000;

    UndoHistory();
    ~UndoHistory();
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    void ClearUndo();
    void ClearRedo();
    void CopyFrom(const UndoHistory& source);

    std::vector<uint8_t> snapshot;
    std::vector<uint8_t> work;
    std::vector<UndoRecord> undoStack;  // top is the last element
    std::vector<UndoRecord> redoStack;
};

}  // namespace km
