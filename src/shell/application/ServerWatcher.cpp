#include "shell/application/ServerWatcher.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>

#include "core/Options.h"
#include "platform/ElapsedClock.h"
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

// A revision of the user's own login heard while an upload of the document
// awaits its outcome may be that upload, stored late: read now, the window
// still knows it for hers when a colleague stores on it before the window
// is free to look.
void ReadOwnCopy(std::stop_token stop, const ConnectionSettings& settings, WatchedDocuments& table,
                 KestrelmondeDoc* document, const Guid& guid, int64_t revision) {
    auto copy = std::make_shared<HeardCopy>();
    copy->revision = revision;
    copy->author = settings.userLogin;
    try {
        if (ServerGetProject(settings, stop, copy->currentForm, guid, copy->bytes) != ServerResultOk)
            return;
        table.KeepOwnCopy(document, guid, std::move(copy));
    } catch (const std::bad_alloc&) {
        // The window reads it itself when it gets to the revision.
    }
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
    bool heard = false;
    bool news = false;
    for (const auto& [document, entry] : before) {
        if (stop.stop_requested())
            break;
        if (awaitingOnly && !entry.AwaitsOutcome())
            continue;
        std::string author;
        int64_t revision = 0;
        // The answer tells what the server held at some moment after this.
        auto asked = ElapsedClock::now();
        if (ServerGetProjectRowVersion(settings, stop, author, revision, entry.guid) != ServerResultOk)
            continue;
        heard = true;
        // On the server's clock both are the moment it answered.
        asked.server = LastServerAnswerDate();
        const auto answered = ElapsedClock::Answered(asked.server);
        // Kept at once, whatever the window is doing meanwhile.
        news = table.Heard(document, entry.guid, revision, author, asked, answered) || news;
        if (!settings.userLogin.empty() && author == settings.userLogin &&
            table.WantsOwnCopy(document, entry.guid, revision))
            ReadOwnCopy(stop, settings, table, document, entry.guid, revision);
    }
    // A question held back while a page held edits is due once they are
    // applied or dropped, which nothing else announces: every pass raises
    // the flag again until the idle handling has asked it.
    if (news || table.AnyHeldBack())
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
