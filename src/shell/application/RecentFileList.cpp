/*
 * Keeps two parallel vectors of one fixed length, entry texts and GUID texts, where an empty entry
 * is a free slot. Add and AddServerDocument find an existing slot, or else take the last and
 * oldest one, and PutOnTop shifts the newer slots down over it so the entry lands at index 0.
 * Remove closes the gap and clears the last slot. ReadList and WriteList move the slots to and
 * from the profile under numbered value names.
 */
#include "shell/application/RecentFileList.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/GuidText.h"
#include "core/TextEncoding.h"
#include "platform/ProfileStore.h"

namespace km {

namespace {
const std::u16string kSection = u"Recent File List";

// Widening each char is enough because the prefixes and digits are ASCII, e.g. ("File", 3) gives
// "File3".
std::u16string ValueName(const char* prefix, int number) {
    std::string name = prefix + std::to_string(number);
    return std::u16string(name.begin(), name.end());
}

std::u16string_view ServerPrefix() {
    return std::u16string_view(RecentFileList::kServerPrefix);
}
}  // namespace

// The list never grows or shrinks after construction; GetSize is this fixed size.
RecentFileList::RecentFileList(int size) : entries_(size), guids_(size) {}

std::u16string RecentFileList::FullPath(const std::u16string& path) {
    if (path.empty())
        return {};
    std::error_code error;
    const std::filesystem::path full =
        std::filesystem::absolute(std::filesystem::path(WideToUtf8(path)), error);
    if (error)
        return {};
    return Utf8ToWide(full.lexically_normal().string());
}

// The slot at foundIndex is overwritten by the shift, so a duplicate or the oldest entry is
// dropped, e.g. foundIndex 3 moves slots 0 to 2 into 1 to 3.
void RecentFileList::PutOnTop(int foundIndex, const std::u16string& entry, const std::u16string& guid) {
    for (int i = foundIndex; i > 0; --i) {
        entries_[i] = entries_[i - 1];
        guids_[i] = guids_[i - 1];
    }
    entries_[0] = entry;
    guids_[0] = guid;
}

bool RecentFileList::Add(const std::u16string& path) {
    if (entries_.empty())
        return false;
    const std::u16string full = FullPath(path);
    if (full.empty())
        return false;
    // Linux file names differ by case, so the paths are compared exactly.
    const int last = GetSize() - 1;
    int found = last;
    // The loop stops before the last slot because a match there and no match at all both end at
    // found == last.
    for (int i = 0; i < last; ++i) {
        // Only local entries match, so a local path equal to a server entry's text never takes its
        // slot.
        if (entries_[i] == full && guids_[i].empty()) {
            found = i;
            break;
        }
    }
    PutOnTop(found, full, {});
    return true;
}

void RecentFileList::AddServerDocument(const std::u16string& name, const Guid& guid) {
    if (entries_.empty())
        return;
    const std::u16string entry = std::u16string(ServerPrefix()) + name;
    const std::u16string guidText = GuidToWide(guid);
    // One entry per server document: a renamed document replaces the entry
    // of its old name, found by its GUID.
    for (int i = GetSize() - 1; i >= 0; --i) {
        if (entries_[i] != entry && !guidText.empty() && guids_[i] == guidText)
            Remove(i);
    }
    const int last = GetSize() - 1;
    int found = last;
    for (int i = 0; i < last; ++i) {
        if (entries_[i] == entry) {
            found = i;
            break;
        }
    }
    PutOnTop(found, entry, guidText);
}

bool RecentFileList::RenameServerDocument(const Guid& guid, const std::u16string& name) {
    const std::u16string guidText = GuidToWide(guid);
    bool renamed = false;
    for (int i = 0; i < GetSize(); ++i) {
        if (entries_[i].empty() || guids_[i] != guidText)
            continue;
        entries_[i] = std::u16string(ServerPrefix()) + name;
        renamed = true;
    }
    return renamed;
}

void RecentFileList::Remove(int index) {
    if (index < 0 || index >= GetSize())
        return;
    // Shifting up leaves the last slot free, so later adds still have a place at the bottom.
    for (int i = index; i + 1 < GetSize(); ++i) {
        entries_[i] = entries_[i + 1];
        guids_[i] = guids_[i + 1];
    }
    entries_.back().clear();
    guids_.back().clear();
}

std::u16string RecentFileList::GetEntryName(int index) const {
    const std::u16string& entry = entries_[index];
    const std::u16string_view prefix = ServerPrefix();
    // The prefix is stripped only when a name follows it, so an entry that is the bare prefix
    // comes back unchanged.
    if (entry.size() > prefix.size() && std::u16string_view(entry).substr(0, prefix.size()) == prefix)
        return entry.substr(prefix.size());
    return entry;
}

Guid RecentFileList::GetEntryGuid(int index) const {
    if (guids_[index].empty())
        return Guid{};
    return StringToGuid(WideToUtf8(guids_[index]));
}

std::u16string RecentFileList::GetDisplayName(int index) const {
    const std::u16string& entry = entries_[index];
    const size_t limit = kMaxDisplayLength;
    // Server entries are never shortened, since their text holds no path.
    if (entry.size() <= limit || !guids_[index].empty())
        return entry;
    // "/.../folder/name": drop leading folders until the rest fits; at least
    // the file name is always shown.
    const size_t nameStart = entry.find_last_of(u'/');
    if (nameStart == std::u16string::npos)
        return entry;
    const std::u16string name = entry.substr(nameStart + 1);
    size_t cut = entry.find(u'/', 1);
    while (cut != std::u16string::npos && cut < nameStart) {
        // With a limit of 30, "/home/user/projects/deep/plan.km" (32) gives
        // "/.../user/projects/deep/plan.km" (31), which is still too long, then
        // "/.../projects/deep/plan.km" (26), which is returned.
        std::u16string candidate = u"/..." + entry.substr(cut);
        if (candidate.size() <= limit)
            return candidate;
        cut = entry.find(u'/', cut + 1);
    }
    const std::u16string shortest = u"/.../" + name;
    return shortest.size() <= limit ? shortest : name;
}

void RecentFileList::ReadList(const ProfileStore& profile) {
    for (int i = 0; i < GetSize(); ++i) {
        entries_[i] = profile.GetString(kSection, ValueName("File", i + 1));
        guids_[i] = profile.GetString(kSection, ValueName("Guid", i + 1));
    }
}

void RecentFileList::WriteList(ProfileStore& profile) const {
    // The section is cleared first so that values of slots that are now empty do not survive in
    // the profile.
    profile.DeleteSection(kSection);
    for (int i = 0; i < GetSize(); ++i) {
        if (entries_[i].empty())
            continue;
        // Values keep their slot number, so the stored numbering can have gaps where slots are
        // empty.
        profile.WriteString(kSection, ValueName("File", i + 1), entries_[i]);
        profile.WriteString(kSection, ValueName("Guid", i + 1), guids_[i]);
    }
}

}  // namespace km
