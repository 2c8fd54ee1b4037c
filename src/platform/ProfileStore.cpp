/*
 * Keeps the profile in memory as maps keyed by section, then by name; Flush keeps its default, as
 * nothing backs it.
 */
#include "platform/ProfileStore.h"

namespace km {

std::u16string MemoryProfileStore::GetString(const std::u16string& section, const std::u16string& name,
                                             const std::u16string& fallback) const {
    auto s = sections.find(section);
    if (s == sections.end())
        return fallback;
    auto v = s->second.find(name);
    return v == s->second.end() ? fallback : v->second;
}

void MemoryProfileStore::WriteString(const std::u16string& section, const std::u16string& name,
                                     const std::u16string& value) {
    // operator[] makes a missing section, and a name written again is overwritten.
    sections[section][name] = value;
}

void MemoryProfileStore::DeleteSection(const std::u16string& section) {
    // Erasing a missing section does nothing.
    sections.erase(section);
}

}  // namespace km
