/*
 * Sets presence flags per GUID and turns the three flags into the action the merge takes.
 */
#include "model/GuidPresenceMap.h"

namespace km {

void MarkGuidPresence(GuidPresenceMap& map, const Guid& guid, int version) {
    // operator[] inserts an entry with every flag clear if the GUID is missing, so an unknown
    // version still leaves an entry, which decides to Conflict.
    GuidPresence& entry = map[guid];
    switch (version) {
        case PresenceBase: entry.inBase = true; break;
        case PresenceOther: entry.inOther = true; break;
        case PresenceLocal: entry.inLocal = true; break;
        default: break;
    }
}

PresenceAction DecidePresence(const GuidPresence& p) {
    if (p.inBase)
        return (p.inOther && p.inLocal) ? PresenceAction::Keep : PresenceAction::Delete;
    if (p.inOther && !p.inLocal)
        return PresenceAction::AddOther;
    if (p.inLocal && !p.inOther)
        return PresenceAction::AddLocal;
    return PresenceAction::Conflict;
}

}  // namespace km
