#pragma once
// How much time really passed between two moments, for rules that weigh
// how soon one thing came after another. The steady clock does not count a
// suspend: a laptop closed for an hour measures nothing. The boot clock
// counts it, but a paused virtual machine may stop it; the wall clock is
// set right after such a pause, and by hand or by a time service at any
// moment, back or forward. Each moment is read on both, and a gap is
// measured on both: a rule takes the longer or the shorter, whichever
// errs on its own safe side.

#include <chrono>

namespace km {

class ElapsedClock {
public:
    using duration = std::chrono::nanoseconds;
    struct time_point {
        duration boot{};  // counts a suspend; never set back
        duration wall{};  // the calendar's time; may be set back or forward
        // Ordered by the boot clock, which never goes back.
        friend auto operator<=>(const time_point& a, const time_point& b) { return a.boot <=> b.boot; }
        friend bool operator==(const time_point& a, const time_point& b) = default;
        // A moment `d` later on both clocks.
        friend time_point operator+(time_point t, duration d) { return {t.boot + d, t.wall + d}; }
    };

    static time_point now();
    // The gap from `from` to `to` by the clock that measured more of it,
    // and by the one that measured less; never below zero.
    static duration Longest(const time_point& from, const time_point& to);
    static duration Shortest(const time_point& from, const time_point& to);

    // For tests: both clocks jump forward by `skipped` while the steady
    // clock does not, as across a suspend; or the wall clock alone is set
    // back or forward.
    static void Skip(duration skipped);
    static void SetWall(duration offset);
};

}  // namespace km
