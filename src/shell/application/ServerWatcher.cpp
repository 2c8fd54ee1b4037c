#include "shell/application/ServerWatcher.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "core/Options.h"
#include "server/ServerCalls.h"
#include "shell/application/SoughtCopies.h"
#include "shell/application/WatchedDocuments.h"

namespace km {

namespace {

// False when stop was requested while waiting.
bool Sleep(std::stop_token& stop, std::chrono::milliseconds time) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    return !wake.wait_for(lock, stop, time, [] { return false; }) && !stop.stop_requested();
}

// However long the server failed, a store of the user's that comes once it
// answers again is heard within twelve rechecks' time (a minute: the
// watcher's own period), not a test's day.
std::chrono::milliseconds LongestRecheck(const ServerWatcherTiming& timing) {
    return std::min(timing.period, timing.recheck * 12);
}

}  // namespace

bool RunWatcherPass(std::stop_token stop, WatchedDocuments& table, const std::function<void()>& raiseFlag,
                    bool awaitingOnly) {
    const WatchTable before = table.Copy();
    if (before.empty())
        return false;
    // One snapshot of the settings for the whole pass, so the settings
    // dialog can write them meanwhile.
    const Options* options = Options::Instance();
    if (!options)
        return false;
    const ConnectionSettings settings = options->GetConnectionSettings();
    WatchTable found = before;
    bool heard = false;
    for (auto& [document, entry] : found) {
        if (stop.stop_requested())
            return heard;
        if (awaitingOnly && !entry.AwaitsOutcome())
            continue;
        std::string author;
        int64_t revision = 0;
        // The answer tells what the server held at some moment after this.
        const auto asked = std::chrono::steady_clock::now();
        if (ServerGetProjectRowVersion(settings, stop, author, revision, entry.guid) == ServerResultOk) {
            entry.revision = revision;
            entry.lastAuthor = author;
            entry.heardAt = asked;
            heard = true;
        }
    }
    // A question held back while a page held edits is due once they are
    // applied or dropped, which nothing else announces: every pass raises
    // the flag again until the idle handling has asked it.
    const bool moved = table.WriteBack(before, found);
    if (moved || table.AnyHeldBack())
        raiseFlag();
    return heard;
}

void WatchServerDocuments(std::stop_token stop, WatchedDocuments& table,
                          const std::function<void()>& raiseFlag, ServerWatcherTiming timing,
                          SoughtCopies* sought) {
    // A steady clock: setting the system clock back neither stops nor
    // hurries the passes.
    auto previous = std::chrono::steady_clock::now();
    auto previousRecheck = previous;
    auto recheck = timing.recheck;
    while (!stop.stop_requested()) {
        if (!Sleep(stop, timing.tick))
            break;
        if (sought)
            sought->AskWhenDue(stop, raiseFlag, timing);
        const auto now = std::chrono::steady_clock::now();
        if (now - previous >= timing.period) {
            previous = previousRecheck = now;
            if (RunWatcherPass(stop, table, raiseFlag))
                recheck = timing.recheck;
        } else if (now - previousRecheck >= recheck && table.AnyAwaitingOutcome()) {
            previousRecheck = now;
            // While the server answers only failures, nothing can be
            // settled: ask less and less often, as far as the minute's pass.
            recheck = RunWatcherPass(stop, table, raiseFlag, true)
                          ? timing.recheck
                          : std::max(timing.recheck, std::min(recheck * 2, LongestRecheck(timing)));
        }
    }
}

}  // namespace km
