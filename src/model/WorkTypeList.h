#pragma once
// A project's work types by id, in ascending id order.

#include <cstdint>
#include <map>
#include <string>

#include "model/WorkType.h"

namespace km {

class BinaryArchive;

class WorkTypeList {
public:
    static constexpr int32_t kAllId = -1;
    static constexpr int32_t kManagementId = 0;
    static constexpr int32_t kCodingId = 1;
    static constexpr int32_t kTestingId = 2;

    WorkTypeList();

    // The three every project has, and the only ones a project file in the
    // older binary form knows.
    static bool IsPredefinedId(int32_t id) { return id >= kManagementId && id <= kTestingId; }

    // Back to the predefined three, named in the language in use now.
    void Reset();
    void Clear();

    bool GetById(int32_t id, WorkType& out) const;
    bool FindIdByName(const std::string& name, int32_t& id) const;
    bool GetByIndex(int index, WorkType& out) const;
    int GetNextId() const;
    // An id already present keeps its entry.
    void Add(const WorkType& workType, int32_t id);
    int GetCount() const { return static_cast<int>(types.size()); }
    bool IsTrackable(int32_t id) const;
    // Stored only in undo snapshots; project files keep the predefined list.
    static bool Serialize(WorkTypeList& list, BinaryArchive& ar, bool snapshotMode);
    // Work types are paired by id; all three lists must hold the same ids
    // (ListMerge.cpp).
    static bool Merge(const WorkTypeList& base, const WorkTypeList& other, const WorkTypeList& local,
                      WorkTypeList& result);

    std::map<int32_t, WorkType> types;
};

}  // namespace km
