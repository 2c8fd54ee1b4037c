#pragma once
// The open server documents that the server watcher asks about, shared by
// the watcher's thread and the user-interface thread. Every access takes
// the application's watch mutex for a moment only: the window never holds
// it across a question, so the watcher's thread goes on hearing the server
// (and keeping each document's timeline) while a box stands.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ElapsedClock.h"
#include "platform/Guid.h"
#include "shell/document/ServerTimeline.h"

namespace km {

class KestrelmondeDoc;

struct DocumentWatchEntry {
    // An upload's outcome may be settled by hearing the revision it was
    // made against, and the server holds that one still.
    bool AwaitsOutcome() const { return awaitedBase && *awaitedBase == revision; }
    // The user has answered the question about the revision known now.
    bool Answered() const { return answered && *answered == revision; }

    Guid guid;
    // The newest server revision known for the document: it only moves
    // forward, and with its author.
    int64_t revision = 0;
    std::string lastAuthor;  // who stored it, as the server said; empty at registration
    std::string name;        // the server document name
    // The revision moved while the document's page held edits: the question
    // waits until they are applied or dropped.
    bool heldBack = false;
    // While an upload of the document awaits its outcome, the revision it
    // was made against: until the server is found to hold another, the
    // watcher asks every few seconds, since hearing that one may settle it.
    std::optional<int64_t> awaitedBase;
    // The revision whose question the user answered while the document did
    // not take it in (the merge impossible and cancelled, say): a flag
    // raised for another document asks it no more; a revision after it
    // asks again.
    std::optional<int64_t> answered;
    // What the watcher's thread heard, for the window to take when it is free.
    ServerTimeline timeline;
};

using WatchTable = std::map<KestrelmondeDoc*, DocumentWatchEntry>;

class WatchedDocuments {
public:
    explicit WatchedDocuments(std::recursive_mutex& mutex) : mutex_(mutex) {}

    // A fresh entry: a document opened, or stored under a new identity.
    void Register(int64_t revision, KestrelmondeDoc* document, const std::string& name, const Guid& guid);
    // The server lists the document under a new name: all else it knew stays.
    void Rename(KestrelmondeDoc* document, const std::string& name);
    void Unregister(KestrelmondeDoc* document);
    bool Contains(KestrelmondeDoc* document) const;
    WatchTable Copy() const;
    std::optional<DocumentWatchEntry> EntryOf(KestrelmondeDoc* document) const;
    // A query about `guid` asked at `asked` was answered at `answered` with
    // `revision` by `author`. True when that is news for the window: the
    // revision moved, or was heard unchanged while it awaits an outcome.
    bool Heard(KestrelmondeDoc* document, const Guid& guid, int64_t revision, const std::string& author,
               ElapsedClock::time_point asked, ElapsedClock::time_point answered);
    // Whether a revision of the user's own login just heard should be read
    // for the window: an upload of the document awaits its outcome and no
    // copy of that revision is kept yet.
    bool WantsOwnCopy(KestrelmondeDoc* document, const Guid& guid, int64_t revision) const;
    void KeepOwnCopy(KestrelmondeDoc* document, const Guid& guid, std::shared_ptr<const HeardCopy> copy);
    // The document stands on `revision`: what was heard before it is of no
    // more use to it.
    void DropTimelineBefore(KestrelmondeDoc* document, int64_t revision);
    // `known`: the revision the document holds now, stored by `author`. A
    // save that merged a colleague's revision took it in without the
    // watcher; the entry follows, or the recheck would wait for a revision
    // it never finds.
    void AwaitOutcome(KestrelmondeDoc* document, std::optional<int64_t> base, int64_t known,
                      const std::string& author);
    bool AnyAwaitingOutcome() const;
    void HoldBack(KestrelmondeDoc* document, bool held);
    // The user answered the question about `revision`; an entry that has
    // moved on since keeps what it has.
    void MarkAnswered(KestrelmondeDoc* document, int64_t revision);
    bool AnyHeldBack() const;

    std::recursive_mutex& Mutex() const { return mutex_; }

private:
    DocumentWatchEntry* Find(KestrelmondeDoc* document, const Guid& guid);

    std::recursive_mutex& mutex_;
    WatchTable table_;
};

}  // namespace km
