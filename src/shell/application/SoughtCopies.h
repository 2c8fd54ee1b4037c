#pragma once
// The new server documents of Save On Server As whose upload got no reply
// of the service's own and which the server did not hold when asked right
// after: the service may still store one until its time limit for a save
// has passed since the call ended. The server watcher's thread asks after
// each by its GUID (only that upload can have made it) while any is
// sought, and hands the user-interface thread each one found, or known
// never to come, through the flag of server changes.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/ElapsedClock.h"
#include "platform/Guid.h"
#include "shell/application/ServerWatcher.h"

namespace km {

struct SettledCopy {
    Guid guid;
    std::string name;
    // The revision the server holds it at; none: no store of it can come
    // any more.
    std::optional<int64_t> revision;
};

class SoughtCopies {
public:
    // Sought until the server holds it, or no longer holds it later than
    // `within` after `ended`, when its upload's call ended.
    void Seek(const Guid& guid, const std::string& name, ElapsedClock::time_point ended,
              ElapsedClock::duration within);
    bool Any() const;
    bool Seeks(const Guid& guid) const;
    // What the passes settled since the last call, for the window.
    std::vector<SettledCopy> TakeSettled();

    // One pass: asks the server after every copy sought and raises the flag
    // when one was found or can no longer come. True when the server
    // answered any of its questions.
    bool AskServer(std::stop_token stop, const std::function<void()>& raiseFlag);
    // The watcher's every tick: a pass while any is sought, at the pace of
    // the recheck, and less often while the server does not answer.
    void AskWhenDue(std::stop_token stop, const std::function<void()>& raiseFlag,
                    const ServerWatcherTiming& timing);

private:
    struct Sought {
        Guid guid;
        std::string name;
        ElapsedClock::time_point ended;
        ElapsedClock::duration within;
    };

    mutable std::mutex mutex_;
    std::vector<Sought> sought_;
    std::vector<SettledCopy> settled_;
    // The watcher's thread alone reads and writes these.
    std::optional<std::chrono::steady_clock::time_point> lastAsked_;
    std::chrono::milliseconds wait_{0};
};

}  // namespace km
