/*
 * Keeps a test world's time apart from the window's. WorldClock runs on real steady time plus
 * every skip, and passes each skip to ElapsedClock unless paused, when it is logged as a lag
 * instead. WorldRecord, under its own mutex, notes per document what was stored, asked and heard,
 * stamped on that clock, and answers the sequence's queries from those notes.
 */
#include "SaveWorld.h"

#include <algorithm>

#include "platform/ElapsedClock.h"

namespace km::test {

WorldClock::WorldClock()
    : start_(std::chrono::steady_clock::now()), calendarStart_(std::chrono::system_clock::now()) {}

WorldClock::time_point WorldClock::Now() const {
    std::lock_guard lock(mutex_);
    // Two seconds after construction with 5 s skipped, Now is 7 s.
    return std::chrono::steady_clock::now() - start_ + skipped_;
}

void WorldClock::Skip(duration passed) {
    if (passed <= duration::zero())
        return;
    // settle_ runs before Advance takes the mutex, so it may call Now without deadlocking on the
    // non-recursive lock.
    if (settle_)
        settle_();
    Advance(passed);
}

void WorldClock::Advance(duration passed) {
    if (passed <= duration::zero())
        return;
    std::lock_guard lock(mutex_);
    if (paused_)
        lags_.emplace_back(std::chrono::steady_clock::now() - start_ + skipped_, passed);
    else
        ElapsedClock::Skip(passed);
    // The world moves on in both branches, counted by the window or not.
    skipped_ += passed;
}

void WorldClock::Pause() {
    std::lock_guard lock(mutex_);
    paused_ = true;
}

void WorldClock::Resume() {
    std::lock_guard lock(mutex_);
    paused_ = false;
}

void WorldClock::SetWallBy(duration by) {
    std::lock_guard lock(mutex_);
    wallOffset_ += by;
    // SetWall gets the running total, not the step: +2 s then -3 s leaves it at -1 s.
    ElapsedClock::SetWall(wallOffset_);
}

WorldClock::duration WorldClock::LagSince(time_point since) const {
    std::lock_guard lock(mutex_);
    duration lag{};
    // A lag counts whole or not at all, by when it began, never in part.
    for (const auto& [at, length] : lags_)
        if (at >= since)
            lag += length;
    return lag;
}

std::chrono::system_clock::time_point WorldClock::ServerNow() const {
    // The cast may drop sub-tick nanoseconds where system_clock is coarser.
    return calendarStart_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(Now());
}

void WorldClock::SkipTo(time_point at) {
    if (at <= Now())
        return;
    // Settled first: the wait is no part of the skip.
    if (settle_)
        settle_();
    // Now is read again after settling, since the wait itself advanced it: target 10 s, Now 4 s
    // before and 6 s after gives a 4 s skip landing on 10 s. If settling passed the target,
    // Advance gets a non-positive span and does nothing.
    Advance(at - Now());
}

void WorldClock::SettleBeforeSkips(std::function<void()> settle) {
    settle_ = std::move(settle);
}

void WorldRecord::Stored(const std::string& document, int64_t revision, WorldClock::time_point at) {
    std::lock_guard lock(mutex_);
    // emplace keeps the first stamp; storing the same document and revision again changes nothing.
    stored_.emplace(std::make_pair(document, revision), at);
}

std::optional<WorldClock::time_point> WorldRecord::StoredAt(const std::string& document,
                                                            int64_t revision) const {
    std::lock_guard lock(mutex_);
    const auto at = stored_.find({document, revision});
    return at == stored_.end() ? std::nullopt : std::optional(at->second);
}

void WorldRecord::Heard(const std::string& document, Hearing hearing) {
    std::lock_guard lock(mutex_);
    // Hearings stay in arrival order per document, and are only ever appended.
    heard_[document].push_back(std::move(hearing));
}

void WorldRecord::Asked(const std::string& document) {
    std::lock_guard lock(mutex_);
    ++questions_[document];
}

size_t WorldRecord::Questions(const std::string& document) const {
    std::lock_guard lock(mutex_);
    const auto found = questions_.find(document);
    return found == questions_.end() ? 0 : found->second;
}

std::optional<WorldClock::time_point> WorldRecord::LastHeldAt(const std::string& document, int64_t revision,
                                                              WorldClock::time_point from) const {
    std::lock_guard lock(mutex_);
    std::optional<WorldClock::time_point> last;
    const auto found = heard_.find(document);
    if (found == heard_.end())
        return last;
    for (const Hearing& h : found->second)
        if (!h.copy && h.revision == revision && h.asked >= from && (!last || *last < h.asked))
            last = h.asked;
    return last;
}

std::optional<WorldClock::time_point> WorldRecord::FirstHeardAt(const std::string& document, int64_t revision,
                                                                WorldClock::time_point from) const {
    std::lock_guard lock(mutex_);
    std::optional<WorldClock::time_point> first;
    const auto found = heard_.find(document);
    if (found == heard_.end())
        return first;
    for (const Hearing& h : found->second)
        if ((h.copy || h.held) && h.revision == revision && h.answered >= from &&
            (!first || h.answered < *first))
            first = h.answered;
    return first;
}

bool WorldRecord::HeardWhileHeld(const std::string& document, int64_t revision,
                                 const std::string& author) const {
    std::lock_guard lock(mutex_);
    const auto found = heard_.find(document);
    return found != heard_.end() &&
           std::any_of(found->second.begin(), found->second.end(), [&](const Hearing& h) {
               // An empty author matches only copies; a named one only answers naming that author.
               return h.held && h.revision == revision && h.copy == author.empty() && h.author == author;
           });
}

std::string WorldRecord::Describe(const std::string& document, int64_t from) const {
    std::lock_guard lock(mutex_);
    std::string text;
    const auto found = heard_.find(document);
    if (found == heard_.end())
        return text;
    for (const Hearing& h : found->second) {
        // Here `from` is a revision number, not a time.
        if (h.revision < from)
            continue;
        text += (text.empty() ? "" : ", ") + std::string(h.copy ? "read r" : "heard r") +
                std::to_string(h.revision) + (h.author.empty() ? "" : " by " + h.author) + " at " +
                WorldTimeText(h.answered);
    }
    return text;
}

std::string WorldTimeText(WorldClock::duration time) {
    // Truncated toward zero: 1.9 ms prints as "1 ms".
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(time).count()) + " ms";
}

}  // namespace km::test
