/*
 * Owns its iteration's resources through shared pointers and makes each resource's owner this
 * list, so a resource can reach its iteration and project. Adding, removing and dropping
 * enciphered rates mark the owning iteration modified. The figures sum over the resources:
 * availability counts work-day man-days of trackable types, and budgets take rate times 8 times
 * each day's man-days, summed in double and returned as float.
 */
#include "model/ResourceList.h"

#include <algorithm>

#include "core/TextEncoding.h"
#include "model/Iteration.h"
#include "model/NoCaseCompare.h"
#include "model/Project.h"

namespace km {

ResourceList::~ResourceList() {
    resources.clear();
}

void ResourceList::MarkIterationModified() {
    if (owner)
        owner->MarkModified();
}

ResourcePtr ResourceList::AddResource(const std::string& resourceName, int32_t type, float rate) {
    auto resource = std::make_shared<Resource>();
    // The owner is set before SetRate so the rate can reach the project and be enciphered at once
    // when its password has been given.
    resource->owner = this;
    resource->name = resourceName;
    resource->type = type;
    MarkIterationModified();
    resource->SetRate(rate);
    // The fresh vectors are empty, so both fill with 1.0 man-day per day; without an owning
    // iteration they stay empty.
    resource->ResizeDays(Resource::kWorkDays, owner ? owner->GetWorkDayCount() : 0);
    resource->ResizeDays(Resource::kNotTrackedDays,
                         owner ? static_cast<int>(owner->notTrackedDay.size()) : 0);
    resources.push_back(resource);
    return resource;
}

void ResourceList::RemoveResource(const Resource* resource) {
    // Found by identity, not by name; a pointer not in the list changes nothing and marks nothing
    // modified.
    auto it = std::find_if(resources.begin(), resources.end(),
                           [resource](const ResourcePtr& r) { return r.get() == resource; });
    if (it == resources.end())
        return;
    resources.erase(it);
    MarkIterationModified();
}

bool ResourceList::IsNameUnique(const std::u16string& resourceName) const {
    return std::none_of(resources.begin(), resources.end(), [&](const ResourcePtr& r) {
        // Compared in wide form regardless of case, so "anna" clashes with "Anna"; an empty list
        // finds every name unique.
        return EqualsNoCase(Utf8ToWide(r->name), resourceName);
    });
}

float ResourceList::GetAvailability(int32_t workType, int day) const {
    // A type missing from the project's list is not trackable.
    const Project* project = owner ? owner->owner : nullptr;
    // A list with no iteration, or an iteration with no project, has no availability.
    if (!project)
        return 0.0f;
    float sum = 0.0f;
    for (const auto& resource : resources) {
        // A workType of -1 counts every type; a resource of an untrackable type adds nothing even
        // when its type was asked for.
        if ((workType == -1 || resource->type == workType) && project->workTypes->IsTrackable(resource->type))
            sum += resource->GetManDays(Resource::kWorkDays, day);
    }
    return sum;
}

float ResourceList::GetTotalManDays() const {
    float sum = 0.0f;
    for (const auto& resource : resources) {
        // Every entry of both vectors counts, whatever days they cover.
        for (float value : resource->workDayManDays)
            sum += value;
        for (float value : resource->notTrackedManDays)
            sum += value;
    }
    return sum;
}

float ResourceList::GetDayBudget(int day, int list) const {
    double sum = 0.0;
    for (const auto& resource : resources)
        sum += static_cast<double>(resource->rate) * 8.0 * resource->GetManDays(list, day);
    return static_cast<float>(sum);
}

float ResourceList::GetBudget(int list, int count) const {
    double sum = 0.0;
    // A work-day budget also takes in the whole not-tracked budget: one resource at rate 10 with
    // 1.0 on two work days and one not-tracked day gives, for count 2, 80 + 160 = 240.
    if (list == Resource::kWorkDays) {
        const int notTracked = owner ? static_cast<int>(owner->notTrackedDay.size()) : 0;
        sum += GetBudget(Resource::kNotTrackedDays, notTracked);
    }
    for (const auto& resource : resources) {
        for (int day = 1; day <= count; ++day)
            sum += static_cast<double>(resource->rate) * 8.0 * resource->GetManDays(list, day);
    }
    return static_cast<float>(sum);
}

void ResourceList::DropEncryptedRates() {
    // The plain rates stay; only the enciphered copies go, and the iteration is marked modified
    // even for an empty list.
    for (auto& resource : resources)
        resource->encryptedRate.clear();
    MarkIterationModified();
}

void ResourceList::CopyFrom(const ResourceList& source) {
    // The source's owner pointer is taken over, so this list reports changes to that iteration.
    owner = source.owner;
    resources.clear();
    for (const auto& original : source.resources) {
        // Copied field by field without SetRate or ResizeDays, so nothing is enciphered again or
        // marked modified; each copy points at this list.
        auto copy = std::make_shared<Resource>();
        copy->name = original->name;
        copy->rate = original->rate;
        copy->encryptedRate = original->encryptedRate;
        copy->type = original->type;
        copy->workDayManDays = original->workDayManDays;
        copy->notTrackedManDays = original->notTrackedManDays;
        copy->owner = this;
        resources.push_back(copy);
    }
}

}  // namespace km
