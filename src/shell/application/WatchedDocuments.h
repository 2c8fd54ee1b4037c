#pragma once
// The open server documents that the server watcher asks about, shared by
// the watcher's thread and the user-interface thread. Every access takes
// the application's watch mutex, which the user-interface thread may hold
// across a whole handling (it is recursive for that).

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Guid.h"

namespace km {

class KestrelmondeDoc;

struct DocumentWatchEntry {
    // An upload's outcome may be settled by hearing the revision it was
    // made against, and the server holds that one still.
    bool AwaitsOutcome() const { return awaitedBase && *awaitedBase == revision; }
    // The user has answered the question about the revision known now.
    bool Answered() const { return answered && *answered == revision; }

    Guid guid;
    int64_t revision = 0;    // the server revision known for the document
    std::string lastAuthor;  // who stored it, as the server said; empty at registration
    std::string name;        // the server document name
    // The revision moved while the document's page held edits: the question
    // waits until they are applied or dropped.
    bool heldBack = false;
    // While an upload of the document awaits its outcome, the revision it
    // was made against: until the server is found to hold another, the
    // watcher asks every few seconds, since hearing that one may settle it.
    std::optional<int64_t> awaitedBase;
    // When the pass that last found the revision unchanged asked, while the
    // document awaited an outcome: the server held it then.
    std::optional<std::chrono::steady_clock::time_point> heardAt;
    // The revision whose question the user answered while the document did
    // not take it in (the merge impossible and cancelled, say): a flag
    // raised for another document asks it no more; a revision after it
    // asks again.
    std::optional<int64_t> answered;
};

using WatchTable = std::map<KestrelmondeDoc*, DocumentWatchEntry>;

class WatchedDocuments {
public:
    explicit WatchedDocuments(std::recursive_mutex& mutex) : mutex_(mutex) {}

    void Register(int64_t revision, KestrelmondeDoc* document, const std::string& name, const Guid& guid);
    void Unregister(KestrelmondeDoc* document);
    bool Contains(KestrelmondeDoc* document) const;
    WatchTable Copy() const;
    // Takes the revisions a pass found into the table and answers whether
    // one moved, or was heard unchanged for a document awaiting an outcome.
    // An entry that was replaced or removed since `before` was copied keeps
    // what it has: its newer registration wins over the pass.
    bool WriteBack(const WatchTable& before, const WatchTable& found);
    void AwaitOutcome(KestrelmondeDoc* document, std::optional<int64_t> base);
    bool AnyAwaitingOutcome() const;
    void HoldBack(KestrelmondeDoc* document, bool held);
    // The user answered the question about `revision`; an entry that has
    // moved on since keeps what it has.
    void MarkAnswered(KestrelmondeDoc* document, int64_t revision);
    bool AnyHeldBack() const;

    std::recursive_mutex& Mutex() const { return mutex_; }

private:
    std::recursive_mutex& mutex_;
    WatchTable table_;
};

}  // namespace km
