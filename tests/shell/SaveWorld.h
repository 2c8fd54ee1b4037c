#pragma once
// The world of the save sequence: its own clock, and its own record, on
// that clock, of what the service stored when and of what the window heard
// (its questions, as the service met and answered them). The window's clock
// may fall behind the world's: a machine that sleeps stops the window's
// steady clock while the world goes on, and a paused one its boot and wall
// clocks too; the server's clock, which dates its answers, is the world's.
// What the sequence judges, it judges from this record, never from the
// window's own stamps.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace km::test {

class WorldClock {
public:
    using duration = std::chrono::nanoseconds;
    // Since the world began.
    using time_point = duration;

    WorldClock();
    time_point Now() const;
    // Time passes for the world at once, and for the window's elapsed-time
    // clock as across a suspend: the boot and wall clocks count it, the
    // steady clock does not. A person's wait that nothing in the window
    // needs to meet passes so too.
    void Skip(duration passed);
    void SkipTo(time_point at);
    // Each skip first runs `settle`, which waits until the window's threads
    // have taken the answers the world handed them: a thread stamps an
    // answer on the window's clocks only as it takes it, and a skip in
    // between would date it that much later than the world noted it.
    void SettleBeforeSkips(std::function<void()> settle);
    // From now on until Resume, the window's machine is paused (a virtual
    // machine whose host sleeps): what the world skips, none of the
    // window's clocks counts, neither the boot clock nor the wall clock.
    void Pause();
    void Resume();
    // Her wall clock is set back or forward (by a time service, by hand);
    // the world's time and her boot clock go on as they were.
    void SetWallBy(duration by);
    // How much of the world's time since `since` her boot clock did not
    // count: the window measures no store's end on the wall clock, and the
    // boot clock stops while the machine is paused.
    duration LagSince(time_point since) const;
    // The server's clock, which stops for none of this: the world's time
    // from a calendar moment taken at its start.
    std::chrono::system_clock::time_point ServerNow() const;

private:
    void Advance(duration passed);

    std::chrono::steady_clock::time_point start_;
    std::chrono::system_clock::time_point calendarStart_;
    std::function<void()> settle_;
    mutable std::mutex mutex_;
    duration skipped_{};
    bool paused_ = false;
    // What the window's clocks did not count, and when, in world time.
    std::vector<std::pair<time_point, duration>> lags_;
    duration wallOffset_{};
};

// What the window heard of a document: a question who holds it (the
// revision and who stored it), or a copy it read.
struct Hearing {
    int64_t revision = 0;
    std::string author;  // empty for a copy
    bool copy = false;
    // The window's own thread was held meanwhile (a box stood, or it was
    // busy): the watcher's thread asked.
    bool held = false;
    WorldClock::time_point asked;     // when the service met the question
    WorldClock::time_point answered;  // when it answered
};

class WorldRecord {
public:
    void Stored(const std::string& document, int64_t revision, WorldClock::time_point at);
    std::optional<WorldClock::time_point> StoredAt(const std::string& document, int64_t revision) const;
    void Heard(const std::string& document, Hearing hearing);
    // The window's questions who holds the document, answered or not.
    void Asked(const std::string& document);
    size_t Questions(const std::string& document) const;

    // When the window last asked and heard the server hold `revision`,
    // among its questions asked from `from` on.
    std::optional<WorldClock::time_point> LastHeldAt(const std::string& document, int64_t revision,
                                                     WorldClock::time_point from) const;
    // When, from `from` on, the window first read a copy of `revision`, or
    // the watcher first heard it while the window was held: the window
    // counts the revision from then, or a little later. Who holds the
    // document is asked beside the watcher too (right after an upload),
    // and such an answer the window need not count.
    std::optional<WorldClock::time_point> FirstHeardAt(const std::string& document, int64_t revision,
                                                       WorldClock::time_point from) const;
    // Whether, while the window was held, the watcher heard that `author`
    // stored `revision` (`author` empty: read its copy).
    bool HeardWhileHeld(const std::string& document, int64_t revision, const std::string& author) const;
    // Those the window heard of and when, for a failure's message.
    std::string Describe(const std::string& document, int64_t from) const;

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int64_t>, WorldClock::time_point> stored_;
    std::map<std::string, std::vector<Hearing>> heard_;
    std::map<std::string, size_t> questions_;
};

// Milliseconds of world time, for a step's words.
std::string WorldTimeText(WorldClock::duration time);

}  // namespace km::test
