/*
 * Holds the table of watched documents under the shared recursive mutex, each call locking it only
 * for its own span. The watcher's thread feeds it through Heard and KeepOwnCopy. The window
 * changes it through Register, AwaitOutcome, HoldBack, MarkAnswered and DropTimelineBefore. Either
 * side reads it through Copy or EntryOf, which hand out copies, never references into the map. The
 * timeline lists are bounded, so a long session cannot grow them without limit.
 */
#include "shell/application/WatchedDocuments.h"

#include <algorithm>
#include <utility>

namespace km {

namespace {

// A long session hears many revisions; the window needs those since the
// revision its document stands on, which it drops as it goes on. A copy
// may be a large project: a few are all one upload's outcome can need.
constexpr size_t kMaxRevisionsKept = 64;
constexpr size_t kMaxCopiesKept = 4;

// Adds a heard revision, or updates the one already kept: its first answer time stays, its asking
// time only moves later, and an author fills in only when it was empty.
void Record(ServerTimeline& timeline, int64_t revision, const std::string& author,
            ElapsedClock::time_point asked, ElapsedClock::time_point answered) {
    for (HeardRevision& heard : timeline.revisions) {
        if (heard.revision != revision)
            continue;
        heard.lastAsked = std::max(heard.lastAsked, asked);
        if (heard.author.empty())
            heard.author = author;
        return;
    }
    // At 64 entries the first one recorded goes, so the 65th revision heard drops the oldest kept.
    if (timeline.revisions.size() == kMaxRevisionsKept)
        timeline.revisions.erase(timeline.revisions.begin());
    timeline.revisions.push_back(
        HeardRevision{.revision = revision, .author = author, .firstHeard = answered, .lastAsked = asked});
}

}  // namespace

// Replaces any earlier entry for the document wholesale, including its timeline, awaited base,
// held-back and answered state.
void WatchedDocuments::Register(int64_t revision, KestrelmondeDoc* document, const std::string& name,
                                const Guid& guid) {
    std::lock_guard lock(mutex_);
    DocumentWatchEntry entry;
    entry.guid = guid;
    entry.revision = revision;
    entry.name = name;
    table_[document] = std::move(entry);
}

void WatchedDocuments::Rename(KestrelmondeDoc* document, const std::string& name) {
    std::lock_guard lock(mutex_);
    const auto entry = table_.find(document);
    if (entry != table_.end())
        entry->second.name = name;
}

void WatchedDocuments::Unregister(KestrelmondeDoc* document) {
    std::lock_guard lock(mutex_);
    table_.erase(document);
}

bool WatchedDocuments::Contains(KestrelmondeDoc* document) const {
    std::lock_guard lock(mutex_);
    return table_.count(document) != 0;
}

// The watcher iterates this copy, so the lock is never held across a server question; own copies
// are shared pointers, so the bytes are not duplicated.
WatchTable WatchedDocuments::Copy() const {
    std::lock_guard lock(mutex_);
    return table_;
}

std::optional<DocumentWatchEntry> WatchedDocuments::EntryOf(KestrelmondeDoc* document) const {
    std::lock_guard lock(mutex_);
    const auto entry = table_.find(document);
    if (entry == table_.end())
        return std::nullopt;
    return entry->second;
}

// Takes no lock; its callers, Heard and KeepOwnCopy, already hold it. A GUID that no longer
// matches, after the document was registered anew, gives null, so a stale answer is dropped.
DocumentWatchEntry* WatchedDocuments::Find(KestrelmondeDoc* document, const Guid& guid) {
    const auto entry = table_.find(document);
    return entry != table_.end() && entry->second.guid == guid ? &entry->second : nullptr;
}

bool WatchedDocuments::Heard(KestrelmondeDoc* document, const Guid& guid, int64_t revision,
                             const std::string& author, ElapsedClock::time_point asked,
                             ElapsedClock::time_point answered) {
    std::lock_guard lock(mutex_);
    DocumentWatchEntry* entry = Find(document, guid);
    if (!entry)
        return false;
    // Every answer goes into the timeline, news or not.
    Record(entry->timeline, revision, author, asked, answered);
    // An answer to a query asked before a newer revision was known (the
    // document's own save took it in) tells nothing new of the document.
    if (revision > entry->revision) {
        entry->revision = revision;
        entry->lastAuthor = author;
        return true;
    }
    // After Register the author is empty; the first answer for the known revision fills it in.
    if (revision == entry->revision && entry->lastAuthor.empty())
        entry->lastAuthor = author;
    // Unchanged, and heard by this pass: that may settle an outcome.
    return revision == entry->revision && entry->AwaitsOutcome();
}

bool WatchedDocuments::WantsOwnCopy(KestrelmondeDoc* document, const Guid& guid, int64_t revision) const {
    std::lock_guard lock(mutex_);
    const auto entry = table_.find(document);
    // Only a revision after the awaited base can be the upload's own store: with base 5, revision
    // 6 or later is wanted, and a revision already kept is not read twice.
    if (entry == table_.end() || entry->second.guid != guid || !entry->second.awaitedBase ||
        revision <= *entry->second.awaitedBase)
        return false;
    const auto& copies = entry->second.timeline.ownCopies;
    return std::none_of(copies.begin(), copies.end(),
                        [&](const auto& copy) { return copy->revision == revision; });
}

void WatchedDocuments::KeepOwnCopy(KestrelmondeDoc* document, const Guid& guid,
                                   std::shared_ptr<const HeardCopy> copy) {
    std::lock_guard lock(mutex_);
    DocumentWatchEntry* entry = Find(document, guid);
    if (!entry)
        return;
    auto& copies = entry->timeline.ownCopies;
    // At four copies the earliest kept is dropped before the new one is added.
    if (copies.size() == kMaxCopiesKept)
        copies.erase(copies.begin());
    copies.push_back(std::move(copy));
}

void WatchedDocuments::DropTimelineBefore(KestrelmondeDoc* document, int64_t revision) {
    std::lock_guard lock(mutex_);
    const auto entry = table_.find(document);
    if (entry == table_.end())
        return;
    ServerTimeline& timeline = entry->second.timeline;
    // Standing on 8 keeps heard revisions 8 and later, but own copies only after 8.
    std::erase_if(timeline.revisions, [&](const HeardRevision& heard) { return heard.revision < revision; });
    std::erase_if(timeline.ownCopies, [&](const auto& copy) { return copy->revision <= revision; });
}

void WatchedDocuments::HoldBack(KestrelmondeDoc* document, bool held) {
    std::lock_guard lock(mutex_);
    const auto entry = table_.find(document);
    if (entry != table_.end())
        entry->second.heldBack = held;
}

void WatchedDocuments::MarkAnswered(KestrelmondeDoc* document, int64_t revision) {
    std::lock_guard lock(mutex_);
    const auto entry = table_.find(document);
    // Answering 7 when the entry already knows 8 records nothing, so the question about 8 is still
    // asked.
    if (entry != table_.end() && entry->second.revision == revision)
        entry->second.answered = revision;
}

void WatchedDocuments::AwaitOutcome(KestrelmondeDoc* document, std::optional<int64_t> base, int64_t known,
                                    const std::string& author) {
    std::lock_guard lock(mutex_);
    const auto found = table_.find(document);
    if (found == table_.end())
        return;
    DocumentWatchEntry& entry = found->second;
    // Each call replaces the awaited base; null ends the wait.
    entry.awaitedBase = base;
    if (known > entry.revision) {
        entry.revision = known;
        const HeardRevision* heard = entry.timeline.Find(known);
        // A given author wins; an empty one takes the author heard for that revision, or stays
        // empty if it was never heard.
        entry.lastAuthor = !author.empty() || !heard ? author : heard->author;
    } else if (known == entry.revision && entry.lastAuthor.empty()) {
        entry.lastAuthor = author;
    }
    // Her own copies are read only while an outcome is awaited.
    if (!base)
        entry.timeline.ownCopies.clear();
}

// The watcher asks this only once the recheck wait is up, to decide on a pass limited to awaiting
// documents.
bool WatchedDocuments::AnyAwaitingOutcome() const {
    std::lock_guard lock(mutex_);
    for (const auto& [document, entry] : table_)
        if (entry.AwaitsOutcome())
            return true;
    return false;
}

// While this is true, every watcher pass raises the flag again.
bool WatchedDocuments::AnyHeldBack() const {
    std::lock_guard lock(mutex_);
    for (const auto& [document, entry] : table_)
        if (entry.heldBack)
            return true;
    return false;
}

}  // namespace km
