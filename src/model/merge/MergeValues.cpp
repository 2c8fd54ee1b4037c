/*
 * Three-way merges for each kind of value a project merge meets. Most apply MergeValue's rule
 * (both sides agree, or only one side changed against the base) to the whole value. Float and
 * string lists of equal length are merged position by position. Per-day count lists are merged
 * over their common days, then ClassifyTail decides how to treat a day one side added. Every
 * function returns false on a conflict, and `out` may then be partly filled.
 */
#include "model/merge/MergeValues.h"

#include <algorithm>

namespace km {

bool MergeFloat(float base, float other, float local, float& out) {
    return MergeValue(base, other, local, out);
}

bool MergeFloatVector(const std::vector<float>& base, const std::vector<float>& other,
                      const std::vector<float>& local, std::vector<float>& out) {
    out.clear();
    // A length mismatch fails with `out` left empty, because the clear above comes first.
    if (base.size() != other.size() || base.size() != local.size())
        return false;
    // Sized up front so that each position is merged straight into its `out` element.
    out.resize(base.size());
    for (size_t i = 0; i < base.size(); ++i) {
        if (!MergeFloat(base[i], other[i], local[i], out[i]))
            return false;
    }
    return true;
}

bool MergeByte(bool base, bool other, bool local, bool& out) {
    return MergeValue(base, other, local, out);
}

bool MergeString(const std::string& base, const std::string& other, const std::string& local,
                 std::string& out) {
    return MergeValue(base, other, local, out);
}

bool MergeWideString(const std::u16string& base, const std::u16string& other, const std::u16string& local,
                     std::u16string& out) {
    return MergeValue(base, other, local, out);
}

bool MergeGuid(const Guid& base, const Guid& other, const Guid& local, Guid& out) {
    return MergeValue(base, other, local, out);
}

bool ChooseMergedValue(const WorkType& base, const WorkType& other, const WorkType& local, WorkType& out) {
    return MergeValue(base, other, local, out);
}

bool MergeDayRecord(const TaskDayRecord& base, const TaskDayRecord& other, const TaskDayRecord& local,
                    TaskDayRecord& out) {
    return MergeValue(base, other, local, out);
}

bool MergeByteVector(const std::vector<uint8_t>& base, const std::vector<uint8_t>& other,
                     const std::vector<uint8_t>& local, std::vector<uint8_t>& out) {
    out.clear();
    // On success MergeValue assigns one side's whole list. On a conflict `out` stays empty from
    // the clear.
    return MergeValue(base, other, local, out);
}

bool MergeStringVector(const std::vector<std::string>& base, const std::vector<std::string>& other,
                       const std::vector<std::string>& local, std::vector<std::string>& out) {
    out.clear();
    return MergeValue(base, other, local, out);
}

bool MergeStringList(const std::vector<std::string>& base, const std::vector<std::string>& other,
                     const std::vector<std::string>& local, std::vector<std::string>& out) {
    out.clear();
    if (base.size() != other.size() || base.size() != local.size())
        return false;
    out.resize(base.size());
    for (size_t i = 0; i < base.size(); ++i) {
        if (!MergeString(base[i], other[i], local[i], out[i]))
            return false;
    }
    return true;
}

// For example, base 5, other 6, local 5 gives OtherGrew. Other 7 (two new days) or other 4 (a
// shrunk list) gives Conflict.
TailCase ClassifyTail(size_t base, size_t other, size_t local) {
    const bool otherSame = other == base, otherGrew = other == base + 1;
    const bool localSame = local == base, localGrew = local == base + 1;
    if (otherSame && localSame)
        return TailCase::None;
    if (otherSame && localGrew)
        return TailCase::LocalGrew;
    if (otherGrew && localSame)
        return TailCase::OtherGrew;
    if (otherGrew && localGrew)
        return TailCase::BothGrew;
    return TailCase::Conflict;
}

bool MergeVector(const std::vector<int32_t>& base, const std::vector<int32_t>& other,
                 const std::vector<int32_t>& local, std::vector<int32_t>& out) {
    out.clear();
    // If a side shrank, n falls below the base length; ClassifyTail then reports a conflict,
    // unless the merge of the common days fails first.
    const size_t n = std::min({base.size(), other.size(), local.size()});
    out.resize(n);
    for (size_t i = 0; i < n; ++i) {
        if (!MergeValue(base[i], other[i], local[i], out[i]))
            return false;
    }
    const size_t b = base.size();
    switch (ClassifyTail(b, other.size(), local.size())) {
        case TailCase::None: return true;
        // The list that grew holds exactly one more entry, so back() is the new day at index b.
        case TailCase::LocalGrew: out.push_back(local.back()); return true;
        case TailCase::OtherGrew: out.push_back(other.back()); return true;
        case TailCase::Conflict: return false;
        case TailCase::BothGrew: break;
    }
    // Both moved their track date to the next work day. A new day that still
    // repeats the day before is what the resize made of it, not an entry.
    const int32_t x = other[b];
    const int32_t y = local[b];
    // The rule prefers local's new day unless local's merely repeats its previous day. For
    // example, with base [3,4], other [3,4,4] and local [3,4,7], x is 4 and equals other[1], so 7
    // is kept. With b == 0 there is no previous day, so local's value wins.
    if (x == y || b == 0 || x == other[b - 1])
        out.push_back(y);
    else if (y == local[b - 1])
        out.push_back(x);
    else
        return false;
    return true;
}

}  // namespace km
