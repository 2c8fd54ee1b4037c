#pragma once
// Which versions of a three-way merge hold an object, one map per level.
// Ordered by the GUID's 16 bytes as unsigned bytes (Guid's operator<).

#include <map>

#include "platform/Guid.h"

namespace km {

struct GuidPresence {
    bool inBase = false;
    bool inOther = false;
    bool inLocal = false;
};

using GuidPresenceMap = std::map<Guid, GuidPresence>;

// The version argument of the Mark...Presence operations.
enum PresenceVersion : int {
    PresenceBase = 0,
    PresenceOther = 1,
    PresenceLocal = 2,
};

// Finds or inserts the entry (all flags clear) and sets the version's flag.
void MarkGuidPresence(GuidPresenceMap& map, const Guid& guid, int version);

// What the merge does with one entry of a level.
enum class PresenceAction {
    Keep,      // in all three: merged field by field
    Delete,    // in the base, gone from other or local
    AddOther,  // new in the other version only
    AddLocal,  // new in local only
    Conflict,  // new on both sides, or in none
};

PresenceAction DecidePresence(const GuidPresence& presence);

}  // namespace km
