#pragma once
// Leaving a process without threads to start, as under an address-space or
// thread limit: the address space is capped a little above what is mapped,
// and the threads still to be had (on stacks the C library keeps from
// ended threads) are started and held. Only for a child that then ends
// with _Exit (a death test): nothing is given back. Header-only.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

namespace km::test {

// Caps the address space at what the process maps now and `headroomBytes`
// more.
inline void LimitAddressSpaceAbovePresent(size_t headroomBytes) {
    unsigned long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroomBytes;
    setrlimit(RLIMIT_AS, &limit);
}

// True when a further thread can no longer be started.
inline bool LeaveNoThreadToStart(size_t headroomBytes) {
    LimitAddressSpaceAbovePresent(headroomBytes);
    static std::promise<void> never;
    static const std::shared_future<void> held = never.get_future().share();
    static std::vector<std::thread>* threads = new std::vector<std::thread>();
    threads->reserve(256);
    try {
        while (threads->size() < 256)
            threads->emplace_back([] { held.wait(); });
    } catch (const std::system_error&) {
        return true;
    }
    return false;
}

}  // namespace km::test
