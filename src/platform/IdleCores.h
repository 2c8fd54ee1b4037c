#pragma once
// How many cores the machine has idle right now, so that work split over
// threads takes no more than it can have: on a machine busy with other
// processes, more threads only queue for the same cores and slow each
// other down.

#include <cstddef>
#include <string_view>

namespace km {

// Cores this process may run on that no other runnable thread is using,
// judged from the system's count of runnable threads now and its load
// over the last minute (whichever is busier); at least 1 (the caller's).
size_t IdleCores();

// The same from the text of /proc/loadavg and the cores this process may
// use; all of them when the text cannot be read.
size_t IdleCoresFrom(std::string_view loadAverage, size_t cores);

}  // namespace km
