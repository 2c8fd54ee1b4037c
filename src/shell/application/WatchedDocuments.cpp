#include "shell/application/WatchedDocuments.h"

#include <utility>

namespace km {

void WatchedDocuments::Register(int64_t revision, KestrelmondeDoc* document, const std::string& name,
                                const Guid& guid) {
    std::lock_guard lock(mutex_);
    DocumentWatchEntry entry;
    entry.guid = guid;
    entry.revision = revision;
    entry.name = name;
    table_[document] = std::move(entry);
}

void WatchedDocuments::Unregister(KestrelmondeDoc* document) {
    std::lock_guard lock(mutex_);
    table_.erase(document);
}

bool WatchedDocuments::Contains(KestrelmondeDoc* document) const {
    std::lock_guard lock(mutex_);
    return table_.count(document) != 0;
}

WatchTable WatchedDocuments::Copy() const {
    std::lock_guard lock(mutex_);
    return table_;
}

bool WatchedDocuments::WriteBack(const WatchTable& before, const WatchTable& found) {
    std::lock_guard lock(mutex_);
    bool news = false;
    for (auto& [document, entry] : table_) {
        const auto was = before.find(document);
        const auto now = found.find(document);
        if (was == before.end() || now == found.end())
            continue;
        if (was->second.guid != entry.guid || was->second.revision != entry.revision)
            continue;
        if (now->second.guid != entry.guid)
            continue;
        if (now->second.revision == entry.revision) {
            // Unchanged, and heard by this pass: that may settle an outcome.
            if (entry.AwaitsOutcome() && now->second.heardAt != was->second.heardAt) {
                entry.heardAt = now->second.heardAt;
                news = true;
            }
            continue;
        }
        entry.revision = now->second.revision;
        entry.lastAuthor = now->second.lastAuthor;
        news = true;
    }
    return news;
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
    if (entry != table_.end() && entry->second.revision == revision)
        entry->second.answered = revision;
}

void WatchedDocuments::AwaitOutcome(KestrelmondeDoc* document, std::optional<int64_t> base) {
    std::lock_guard lock(mutex_);
    const auto entry = table_.find(document);
    if (entry != table_.end())
        entry->second.awaitedBase = base;
}

bool WatchedDocuments::AnyAwaitingOutcome() const {
    std::lock_guard lock(mutex_);
    for (const auto& [document, entry] : table_)
        if (entry.AwaitsOutcome())
            return true;
    return false;
}

bool WatchedDocuments::AnyHeldBack() const {
    std::lock_guard lock(mutex_);
    for (const auto& [document, entry] : table_)
        if (entry.heldBack)
            return true;
    return false;
}

}  // namespace km
