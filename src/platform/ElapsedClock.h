#pragma once
// How much time really passed between two moments, for rules that weigh
// how soon one thing came after another. The steady clock does not count a
// suspend: a laptop closed for an hour measures nothing. The boot clock
// counts it, but a paused virtual machine may stop it; the wall clock is
// set right after such a pause, slowly by a time service or minutes later,
// and by hand at any moment, back or forward. A moment that is a server's
// answer also carries the server's own clock (its reply's Date), which
// stops with none of this machine's. A rule takes the longest gap any of
// them may have measured, or the boot clock's, which never counts more
// than the time that really passed, whichever errs on its own safe side.

#include <chrono>
#include <optional>

namespace km {

class ElapsedClock {
public:
    using duration = std::chrono::nanoseconds;
    struct time_point {
        duration boot{};  // counts a suspend; never set back
        duration wall{};  // the calendar's time; may be set back or forward
        // The server's clock in whole seconds since the epoch, where the
        // moment is one of its answers: it answered within that second.
        std::optional<std::chrono::seconds> server{};
        // Ordered by the boot clock, which never goes back.
        friend auto operator<=>(const time_point& a, const time_point& b) { return a.boot <=> b.boot; }
        friend bool operator==(const time_point& a, const time_point& b) = default;
        // A moment `d` later on this machine's clocks; a server's reading
        // is of the answer itself and stays.
        friend time_point operator+(time_point t, duration d) { return {t.boot + d, t.wall + d, t.server}; }
    };

    static time_point now();
    // This moment, as the moment of a server's answer whose Date said
    // `server` (none: the answer carried no Date).
    static time_point Answered(std::optional<std::chrono::seconds> server);
    // The longest gap from `from` to `to` any clock may have measured: the
    // boot clock's, the wall clock's, and where both moments are a server's
    // answers, the server's, whose whole seconds may hide up to a second
    // more. Never below zero.
    static duration Longest(const time_point& from, const time_point& to);
    // A gap never longer than the one that really passed: the boot
    // clock's, which a wall clock set back or forward does not move. A
    // paused machine may make it shorter. Never below zero.
    static duration Shortest(const time_point& from, const time_point& to);

    // For tests: both clocks jump forward by `skipped` while the steady
    // clock does not, as across a suspend; or the wall clock alone is set
    // back or forward.
    static void Skip(duration skipped);
    static void SetWall(duration offset);
};

}  // namespace km
