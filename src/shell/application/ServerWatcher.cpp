#include "shell/application/ServerWatcher.h"

#include <condition_variable>
#include <mutex>

#include "core/Options.h"
#include "server/ServerCalls.h"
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

}  // namespace

void RunWatcherPass(std::stop_token stop, WatchedDocuments& table, const std::function<void()>& raiseFlag,
                    bool awaitingOnly) {
    const WatchTable before = table.Copy();
    if (before.empty())
        return;
    // One snapshot of the settings for the whole pass, so the settings
    // dialog can write them meanwhile.
    const Options* options = Options::Instance();
    if (!options)
        return;
    const ConnectionSettings settings = options->GetConnectionSettings();
    WatchTable found = before;
    for (auto& [document, entry] : found) {
        if (stop.stop_requested())
            return;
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
        }
    }
    // A question held back while a page held edits is due once they are
    // applied or dropped, which nothing else announces: every pass raises
    // the flag again until the idle handling has asked it.
    const bool moved = table.WriteBack(before, found);
    if (moved || table.AnyHeldBack())
        raiseFlag();
}

void WatchServerDocuments(std::stop_token stop, WatchedDocuments& table,
                          const std::function<void()>& raiseFlag, ServerWatcherTiming timing) {
    // A steady clock: setting the system clock back neither stops nor
    // hurries the passes.
    auto previous = std::chrono::steady_clock::now();
    auto previousRecheck = previous;
    while (!stop.stop_requested()) {
        if (!Sleep(stop, timing.tick))
            break;
        const auto now = std::chrono::steady_clock::now();
        if (now - previous >= timing.period) {
            previous = previousRecheck = now;
            RunWatcherPass(stop, table, raiseFlag);
        } else if (now - previousRecheck >= timing.recheck && table.AnyAwaitingOutcome()) {
            previousRecheck = now;
            RunWatcherPass(stop, table, raiseFlag, true);
        }
    }
}

}  // namespace km
