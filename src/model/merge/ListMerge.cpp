// Three-way merges of an iteration's per-day counts and resources and of a
// project's work types.

#include <memory>

#include "model/PassedDayList.h"
#include "model/ResourceList.h"
#include "model/WorkTypeList.h"
#include "model/merge/MergeValues.h"

namespace km {

// Merges the four per-day count vectors in turn; the first that cannot be merged stops the rest
// (the && chain short-circuits), so false may leave result with some vectors merged and the later
// ones untouched.
bool PassedDayList::Merge(const PassedDayList& base, const PassedDayList& other, const PassedDayList& local,
                          PassedDayList& result) {
    return MergeVector(base.openedBugs, other.openedBugs, local.openedBugs, result.openedBugs) &&
           MergeVector(base.openedChanges, other.openedChanges, local.openedChanges, result.openedChanges) &&
           MergeVector(base.closedBugs, other.closedBugs, local.closedBugs, result.closedBugs) &&
           MergeVector(base.closedChanges, other.closedChanges, local.closedChanges, result.closedChanges);
}

bool ResourceList::Merge(const ResourceList& base, const ResourceList& other, const ResourceList& local,
                         ResourceList& result) {
    // Resources are paired by position, so all three lists must hold the same number; a resource
    // added or removed on either side fails the merge before result is touched.
    const size_t count = local.resources.size();
    if (base.resources.size() != count || other.resources.size() != count)
        return false;
    // From here on a failure leaves result holding only the resources merged before the one that
    // failed.
    result.resources.clear();
    for (size_t i = 0; i < count; ++i) {
        auto merged = std::make_shared<Resource>();
        merged->owner = &result;
        // This calls the local resource's Merge, so local is the version the base and other are
        // compared with.
        if (!local.resources[i]->Merge(*base.resources[i], *other.resources[i], *merged))
            return false;
        result.resources.push_back(std::move(merged));
    }
    return true;
}

bool WorkTypeList::Merge(const WorkTypeList& base, const WorkTypeList& other, const WorkTypeList& local,
                         WorkTypeList& result) {
    // Equal sizes plus every local id being found in base and in other means all three maps hold
    // exactly the same ids; a type added or removed anywhere fails the merge.
    if (base.types.size() != local.types.size() || other.types.size() != local.types.size())
        return false;
    // Cleared first, so a failure part-way leaves only the types chosen so far.
    result.types.clear();
    for (const auto& [id, localType] : local.types) {
        const auto inBase = base.types.find(id);
        const auto inOther = other.types.find(id);
        if (inBase == base.types.end() || inOther == other.types.end())
            return false;
        WorkType chosen;
        if (!ChooseMergedValue(inBase->second, inOther->second, localType, chosen))
            return false;
        result.types[id] = chosen;
    }
    return true;
}

// The receiver is the local version; fields are merged one by one, and the first conflict returns
// false with result partly filled.
bool Resource::Merge(const Resource& base, const Resource& other, Resource& result) const {
    if (!MergeValue(base.name, other.name, name, result.name))
        return false;
    if (!MergeValue(base.rate, other.rate, rate, result.rate))
        return false;
    if (!MergeValue(base.encryptedRate, other.encryptedRate, encryptedRate, result.encryptedRate))
        return false;
    // Type is never merged: a change of type on either side fails the whole merge, even when only
    // one side made it.
    if (type != base.type || type != other.type)
        return false;
    result.type = type;
    // The man-day vectors go through the float vector merge rather than MergeValue.
    if (!MergeFloatVector(base.workDayManDays, other.workDayManDays, workDayManDays, result.workDayManDays))
        return false;
    return MergeFloatVector(base.notTrackedManDays, other.notTrackedManDays, notTrackedManDays,
                            result.notTrackedManDays);
}

}  // namespace km
