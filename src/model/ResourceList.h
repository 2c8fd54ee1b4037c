#pragma once
// The resources of one iteration and the availability and budget figures
// built from them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/Resource.h"

namespace km {

class BinaryArchive;
class Iteration;

using ResourcePtr = std::shared_ptr<Resource>;

class ResourceList {
public:
    ResourceList() = default;
    explicit ResourceList(Iteration* owner) : owner(owner) {}
    ~ResourceList();
    ResourceList(const ResourceList&) = delete;
    ResourceList& operator=(const ResourceList&) = delete;

    ResourcePtr AddResource(const std::string& name, int32_t type, float rate);
    void RemoveResource(const Resource* resource);
    bool IsNameUnique(const std::u16string& name) const;

    // Day numbers are 1-based; a day outside a resource's vector counts 0.
    float GetAvailability(int32_t workType, int day) const;
    float GetTotalManDays() const;
    float GetDayBudget(int day, int list) const;
    float GetBudget(int list, int count) const;

    static bool Serialize(ResourceList& list, bool snapshotMode, BinaryArchive& ar, int version,
                          bool changedOnly);

    void DropEncryptedRates();
    void CopyFrom(const ResourceList& source);
    void MarkIterationModified();
    // Resources are paired by position (ListMerge.cpp).
    static bool Merge(const ResourceList& base, const ResourceList& other, const ResourceList& local,
                      ResourceList& result);

    Iteration* owner = nullptr;
    std::vector<ResourcePtr> resources;
};

}  // namespace km
