#pragma once
// The last documents opened or saved, newest first: local files by their
// full path, server documents as "SERVER\\" and their name together with
// the document's GUID, so that they reopen without asking for the server's
// list. Kept in the profile section "Recent File List".

#include <string>
#include <vector>

#include "platform/Guid.h"

namespace km {

class ProfileStore;

class RecentFileList {
public:
    static constexpr int kDefaultSize = 8;
    static constexpr int kMaxDisplayLength = 30;
    static constexpr char16_t kServerPrefix[] = u"SERVER\\\\";

    explicit RecentFileList(int size = kDefaultSize);

    int GetSize() const { return static_cast<int>(entries_.size()); }
    const std::u16string& operator[](int index) const { return entries_[index]; }
    const std::u16string& GetGuidText(int index) const { return guids_[index]; }

    // False when the path is empty or cannot be made a full path.
    bool Add(const std::u16string& path);
    // Puts the document on top; an entry of the same GUID under another
    // name goes.
    void AddServerDocument(const std::u16string& name, const Guid& guid);
    // The entries of a server document renamed on the server take its new
    // name where they are; false when the list has none.
    bool RenameServerDocument(const Guid& guid, const std::u16string& name);
    // An index outside the list changes nothing.
    void Remove(int index);

    std::u16string GetEntryName(int index) const;
    Guid GetEntryGuid(int index) const;
    // The entry shortened for the menu; empty for an empty entry.
    std::u16string GetDisplayName(int index) const;

    void ReadList(const ProfileStore& profile);
    void WriteList(ProfileStore& profile) const;

    static std::u16string FullPath(const std::u16string& path);

private:
    void PutOnTop(int foundIndex, const std::u16string& entry, const std::u16string& guid);

    std::vector<std::u16string> entries_;
    std::vector<std::u16string> guids_;
};

}  // namespace km
