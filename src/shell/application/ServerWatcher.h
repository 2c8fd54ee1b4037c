#pragma once
// The server watcher: a background task that asks the server, once per
// period, for the current revision of every watched document and raises a
// flag for the user-interface thread when one moved. The revision query
// carries no login: the server answers it without one.

#include <chrono>
#include <functional>
#include <stop_token>

namespace km {

class SoughtCopies;
class WatchedDocuments;

struct ServerWatcherTiming {
    std::chrono::milliseconds period{60000};
    std::chrono::milliseconds tick{1000};
    // While a document awaits the outcome of an upload, it alone is asked
    // this often: an outcome the server's answer settles is settled within
    // seconds of the server answering again. Each such pass that hears no
    // answer doubles the wait, up to `period`, so that an outage is not
    // asked about every few seconds for as long as it lasts; the first
    // answer heard brings it back to this.
    std::chrono::milliseconds recheck{5000};
};

// One pass: asks for the revision of every document in the table (only of
// those awaiting an outcome, with `awaitingOnly`), writes what it found
// back and raises the flag when a revision moved, or was heard unchanged
// for a document awaiting an outcome. True when the server answered at
// least one of its questions.
bool RunWatcherPass(std::stop_token stop, WatchedDocuments& table, const std::function<void()>& raiseFlag,
                    bool awaitingOnly = false);

// Returns soon after stop is requested, also during a query. `sought`,
// when given: the new documents of Save On Server As it looks for too.
void WatchServerDocuments(std::stop_token stop, WatchedDocuments& table,
                          const std::function<void()>& raiseFlag, ServerWatcherTiming timing = {},
                          SoughtCopies* sought = nullptr);

}  // namespace km
