/*
 * Reads the boot and wall clocks into one moment, each shifted by offsets that tests set, and
 * measures gaps between moments either generously (the largest of the boot, wall and server
 * differences) or narrowly (the boot clock alone). Skip adds to one offset shared by both clocks,
 * while SetWall replaces the wall clock's own extra offset, so each SetWall discards the previous
 * one.
 */
#include "platform/ElapsedClock.h"

#include <time.h>

#include <algorithm>
#include <atomic>

namespace km {

namespace {

// What tests added to each clock, in nanoseconds.
std::atomic<int64_t> skippedBoth{0};
std::atomic<int64_t> wallOffset{0};

ElapsedClock::duration Read(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

ElapsedClock::time_point ElapsedClock::now() {
    const duration skipped(skippedBoth.load());
    return {.boot = Read(CLOCK_BOOTTIME) + skipped,
            .wall = Read(CLOCK_REALTIME) + skipped + duration(wallOffset.load())};
}

ElapsedClock::time_point ElapsedClock::Answered(std::optional<std::chrono::seconds> server) {
    time_point at = now();
    at.server = server;
    return at;
}

ElapsedClock::duration ElapsedClock::Longest(const time_point& from, const time_point& to) {
    // E.g. server Dates of 100 s and 102 s give at least 3 s: the first answer may have come at
    // the start of its second and the second answer at the end of its own.
    duration longest = std::max({to.boot - from.boot, to.wall - from.wall, duration::zero()});
    // Within its second each answer may have come at its start or its end.
    if (from.server && to.server)
        longest = std::max<duration>(longest, *to.server - *from.server + std::chrono::seconds(1));
    return longest;
}

ElapsedClock::duration ElapsedClock::Shortest(const time_point& from, const time_point& to) {
    return std::max(to.boot - from.boot, duration::zero());
}

void ElapsedClock::Skip(duration skipped) {
    skippedBoth += skipped.count();
}

void ElapsedClock::SetWall(duration offset) {
    wallOffset = offset.count();
}

}  // namespace km
