/*
 * Counts idle cores by reading /proc/loadavg and subtracting the busier of two figures, the
 * rounded one-minute load and the runnable threads other than the reader, from the cores this
 * process's affinity allows. The result is never below one.
 */
#include "platform/IdleCores.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace km {

namespace {

size_t UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<size_t>(CPU_COUNT(&set));
    return std::max<size_t>(std::thread::hardware_concurrency(), 1);
}

}  // namespace

size_t IdleCoresFrom(std::string_view text, size_t cores) {
    cores = std::max<size_t>(cores, 1);
    // "1.20 0.80 0.50 3/1234 5678": the load over one, five and fifteen
    // minutes, then the threads runnable now (the reader among them) over
    // all threads.
    const char* const begin = text.data();
    const char* const end = text.data() + text.size();
    double load = 0.0;
    const std::errc loadError = std::from_chars(begin, end, load).ec;
    const size_t slash = text.find('/');
    // The runnable count lies between the last space before the slash and the slash itself.
    const size_t space = slash == std::string_view::npos ? slash : text.rfind(' ', slash);
    if (loadError != std::errc() || space == std::string_view::npos || !std::isfinite(load) || load < 0.0)
        return cores;
    size_t running = 0;
    const auto [afterRunning, runningError] = std::from_chars(begin + space + 1, begin + slash, running);
    if (runningError != std::errc() || afterRunning != begin + slash)
        return cores;
    // E.g. with 8 cores, a load of 1.20 and 3 runnable threads, busy is max(2, 1) = 2, leaving 6;
    // a load of 9.6 rounds to 10, which is at least 8, so the result is 1.
    const double busy = std::max(static_cast<double>(running > 0 ? running - 1 : 0), std::round(load));
    if (busy >= static_cast<double>(cores))
        return 1;
    return std::max<size_t>(cores - static_cast<size_t>(busy), 1);
}

size_t IdleCores() {
    std::ifstream file("/proc/loadavg");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return IdleCoresFrom(text, UsableCores());
}

}  // namespace km
