/*
 * Keeps the sought uploads and their settled results behind one mutex, shared by the window's
 * thread (Seek, Seeks, TakeSettled) and the watcher's thread (AskWhenDue, AskServer). A pass
 * copies the sought list, asks the server without the lock, then moves each settled copy from
 * sought_ to settled_ under the lock and raises the flag once for all of them.
 */
#include "shell/application/SoughtCopies.h"

#include <algorithm>
#include <utility>

#include "core/Options.h"
#include "server/ServerCalls.h"
#include "shell/document/SavedAsCopy.h"

namespace km {

void SoughtCopies::Seek(const Guid& guid, const std::string& name, ElapsedClock::time_point ended,
                        ElapsedClock::duration within) {
    std::lock_guard lock(mutex_);
    // The same GUID can be pushed twice; settling it erases every entry with that GUID.
    sought_.push_back({guid, name, ended, within});
}

bool SoughtCopies::Any() const {
    std::lock_guard lock(mutex_);
    return !sought_.empty();
}

bool SoughtCopies::Seeks(const Guid& guid) const {
    std::lock_guard lock(mutex_);
    return std::any_of(sought_.begin(), sought_.end(), [&](const Sought& s) { return s.guid == guid; });
}

std::vector<SettledCopy> SoughtCopies::TakeSettled() {
    std::lock_guard lock(mutex_);
    // Leaves settled_ empty, so each settled copy reaches the window once.
    return std::exchange(settled_, {});
}

bool SoughtCopies::AskServer(std::stop_token stop, const std::function<void()>& raiseFlag) {
    std::vector<Sought> asking;
    {
        std::lock_guard lock(mutex_);
        // Copied so that Seek and Seeks on the window's thread never wait on the server's answers.
        asking = sought_;
    }
    const Options* options = Options::Instance();
    if (asking.empty() || !options)
        return false;
    const ConnectionSettings settings = options->GetConnectionSettings();
    bool heard = false;
    std::vector<SettledCopy> settled;
    for (const Sought& copy : asking) {
        if (stop.stop_requested())
            break;
        std::string author;
        int64_t revision = 0;
        // The answer tells what the server held at some moment after this.
        const ElapsedClock::time_point asked = ElapsedClock::now();
        if (ServerGetProjectRowVersion(settings, stop, author, revision, copy.guid) != ServerResultOk)
            continue;
        heard = true;
        // A revision of zero counts as not stored yet: the copy stays sought until
        // StoreMayComeAfter denies a store after the moment asked, then settles with no revision.
        if (revision != 0)
            settled.push_back({copy.guid, copy.name, revision});
        else if (!StoreMayComeAfter(copy.ended, asked, copy.within))
            settled.push_back({copy.guid, copy.name, std::nullopt});
    }
    // Nothing settled: no flag is raised for the window.
    if (settled.empty())
        return heard;
    {
        std::lock_guard lock(mutex_);
        for (SettledCopy& copy : settled) {
            std::erase_if(sought_, [&](const Sought& s) { return s.guid == copy.guid; });
            settled_.push_back(std::move(copy));
        }
    }
    raiseFlag();
    return heard;
}

void SoughtCopies::AskWhenDue(std::stop_token stop, const std::function<void()>& raiseFlag,
                              const ServerWatcherTiming& timing) {
    if (!Any()) {
        // Nothing sought: the next copy sought is asked about on the very next tick.
        lastAsked_.reset();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (lastAsked_ && now - *lastAsked_ < wait_)
        return;
    lastAsked_ = now;
    // An outage is not asked about every few seconds for as long as it
    // lasts; the first answer brings the pace back.
    const std::chrono::milliseconds longest = std::min(timing.period, timing.recheck * 12);
    // With recheck 5 s and period 60 s, wait_ starts at 0, so the first failure gives max(5, 0) =
    // 5 s, then 10, 20, 40 and 60 s (the lesser of 60 and 5 × 12); any answer brings it back to 5
    // s.
    wait_ =
        AskServer(stop, raiseFlag) ? timing.recheck : std::max(timing.recheck, std::min(wait_ * 2, longest));
}

}  // namespace km
