#pragma once
// The server watcher: a background task that asks the server, once per
// period, for the current revision of every watched document and raises a
// flag for the user-interface thread when one moved. The revision query
// carries no login: the server answers it without one.

#include <chrono>
#include <functional>
#include <stop_token>

namespace km {

class WatchedDocuments;

struct ServerWatcherTiming {
    std::chrono::milliseconds period{60000};
    std::chrono::milliseconds tick{1000};
};

// One pass: asks for the revision of every document in the table, writes
// what it found back and raises the flag when a revision moved.
void RunWatcherPass(std::stop_token stop, WatchedDocuments& table, const std::function<void()>& raiseFlag);

// Returns soon after stop is requested, also during a query.
void WatchServerDocuments(std::stop_token stop, WatchedDocuments& table,
                          const std::function<void()>& raiseFlag, ServerWatcherTiming timing = {});

}  // namespace km
