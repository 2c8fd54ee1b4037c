#pragma once
// The three-way rule for one value: both sides agree, or only one side
// changed it against the base; otherwise the merge fails. Equality is exact:
// strings byte for byte, floats by ==, so a NaN never agrees with anything.

#include <cstdint>
#include <string>
#include <vector>

#include "model/TaskDayRecord.h"
#include "model/WorkType.h"
#include "platform/Guid.h"

namespace km {

template <typename T>
bool MergeValue(const T& base, const T& other, const T& local, T& out) {
    if (local == other)
        out = local;
    else if (local == base)
        out = other;
    else if (other == base)
        out = local;
    else
        return false;
    return true;
}

bool MergeFloat(float base, float other, float local, float& out);
// out is emptied; the three vectors must have the same length.
bool MergeFloatVector(const std::vector<float>& base, const std::vector<float>& other,
                      const std::vector<float>& local, std::vector<float>& out);

// The rule on one value of each kind the merge meets.
bool MergeByte(bool base, bool other, bool local, bool& out);
bool MergeString(const std::string& base, const std::string& other, const std::string& local,
                 std::string& out);
bool MergeWideString(const std::u16string& base, const std::u16string& other, const std::u16string& local,
                     std::u16string& out);
bool MergeGuid(const Guid& base, const Guid& other, const Guid& local, Guid& out);
// A work type's name and trackable flag are one value.
bool ChooseMergedValue(const WorkType& base, const WorkType& other, const WorkType& local, WorkType& out);
bool MergeDayRecord(const TaskDayRecord& base, const TaskDayRecord& other, const TaskDayRecord& local,
                    TaskDayRecord& out);

// Whole lists as one value: a rich-text body or the two assignee slots are
// never combined from both sides.
bool MergeByteVector(const std::vector<uint8_t>& base, const std::vector<uint8_t>& other,
                     const std::vector<uint8_t>& local, std::vector<uint8_t>& out);
bool MergeStringVector(const std::vector<std::string>& base, const std::vector<std::string>& other,
                       const std::vector<std::string>& local, std::vector<std::string>& out);

// A calendar list: any difference, even on one side only, is a conflict,
// because every per-day record of the iteration is indexed by it.
template <typename T>
bool MergeIntVector(const std::vector<T>& base, const std::vector<T>& other, const std::vector<T>& local,
                    std::vector<T>& out) {
    out.clear();
    if (local != base || other != base)
        return false;
    out = local;
    return true;
}

// Equally long lists merged position by position (out is emptied first).
bool MergeStringList(const std::vector<std::string>& base, const std::vector<std::string>& other,
                     const std::vector<std::string>& local, std::vector<std::string>& out);

// One per-day count list: the rule over the common days, then the tail of a
// side whose track date moved on by one work day.
bool MergeVector(const std::vector<int32_t>& base, const std::vector<int32_t>& other,
                 const std::vector<int32_t>& local, std::vector<int32_t>& out);

// How the lengths of per-day lists may differ: neither grew, one side or
// both grew by exactly one day. Anything else is a conflict.
enum class TailCase { None, LocalGrew, OtherGrew, BothGrew, Conflict };
TailCase ClassifyTail(size_t base, size_t other, size_t local);

}  // namespace km
