#pragma once
// What the server watcher's thread heard of one server document, kept
// whatever the window is doing (a box standing, a long layout): an
// upload's outcome is settled by when things were heard, not by when the
// window got round to them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ElapsedClock.h"

namespace km {

struct HeardRevision {
    int64_t revision = 0;
    std::string author;  // as the server named it
    // When an answer first named it: it was on the server by then.
    ElapsedClock::time_point firstHeard;
    // When the latest query that found it was asked: it was on the server
    // at some moment after that.
    ElapsedClock::time_point lastAsked;
};

// A revision stored under the user's own login, read while an upload of
// the document awaited its outcome: a colleague may store on it before the
// window is free, and the window still knows it for hers.
struct HeardCopy {
    int64_t revision = 0;
    std::string author;
    bool currentForm = false;
    std::vector<uint8_t> bytes;
};

struct ServerTimeline {
    // In the order first heard, revisions before the one the document
    // stands on dropped once the window has taken them.
    std::vector<HeardRevision> revisions;
    std::vector<std::shared_ptr<const HeardCopy>> ownCopies;

    const HeardRevision* Find(int64_t revision) const {
        for (const HeardRevision& heard : revisions)
            if (heard.revision == revision)
                return &heard;
        return nullptr;
    }
};

}  // namespace km
