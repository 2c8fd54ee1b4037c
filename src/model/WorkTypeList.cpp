/*
 * Keeps a project's work types in a map from id to type, starting with three predefined entries
 * named through the translator's Common context in UTF-8. Lookups by id and by name also answer
 * for the all-filter pseudo entry kAllId, which is never stored in the map.
 */
#include "model/WorkTypeList.h"

#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "model/TaskText.h"

namespace km {

namespace {

std::string CommonText(const char* text) {
    return WideToUtf8(Translator::Translate("Common", text));
}

}  // namespace

WorkTypeList::WorkTypeList() {
    Reset();
}

void WorkTypeList::Reset() {
    // Cleared first because Add keeps an entry whose id is already present, so renamed entries
    // would otherwise survive a reset.
    types.clear();
    Add({CommonText("Management"), 0}, kManagementId);
    Add({CommonText("Testing"), 1}, kTestingId);
    Add({CommonText("Coding"), 1}, kCodingId);
}

void WorkTypeList::Clear() {
    types.clear();
}

bool WorkTypeList::GetById(int32_t id, WorkType& out) const {
    if (id == kAllId) {
        out = {WideToUtf8(GetAllFilterName()), 0};
        return true;
    }
    auto it = types.find(id);
    if (it == types.end())
        return false;
    out = it->second;
    return true;
}

bool WorkTypeList::FindIdByName(const std::string& name, int32_t& id) const {
    // The pseudo entry comes first, so a stored type can never shadow it.
    if (name == WideToUtf8(GetAllFilterName())) {
        id = kAllId;
        return true;
    }
    for (const auto& [key, workType] : types) {
        if (workType.name == name) {
            id = key;
            return true;
        }
    }
    return false;
}

bool WorkTypeList::GetByIndex(int index, WorkType& out) const {
    if (index < 0 || index >= GetCount())
        return false;
    auto it = types.begin();
    // Linear walk in id order: with the three predefined ids, index 1 is Coding (id 1).
    std::advance(it, index);
    out = it->second;
    return true;
}

int WorkTypeList::GetNextId() const {
    int id = 0;
    // Lowest unused non-negative id: with ids 0, 1, 2 and 5 it returns 3.
    while (types.count(id) != 0)
        ++id;
    return id;
}

void WorkTypeList::Add(const WorkType& workType, int32_t id) {
    types.emplace(id, workType);
}

bool WorkTypeList::IsTrackable(int32_t id) const {
    auto it = types.find(id);
    // Only a trackable value of exactly 1 counts; kAllId is never in the map, so it gives false.
    return it != types.end() && it->second.trackable == 1;
}

}  // namespace km
