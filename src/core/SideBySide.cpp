/*
 * Spreads the indices over the caller's thread and any helper threads through one shared atomic
 * counter, so each index is taken by exactly one thread, whichever thread is free first.
 */
#include "core/SideBySide.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace km {

void RunSideBySide(size_t count, size_t threads, const std::function<void(size_t)>& work) {
    std::atomic<size_t> next = 0;
    std::atomic<bool> outOfMemory = false;
    const auto run = [&] {
        for (size_t i = next++; i < count && !outOfMemory; i = next++) {
            try {
                work(i);
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
            }
        }
    };
    std::vector<std::thread> helpers;
    try {
        // Starts at 1 because the caller's own run() below is one of the threads; with count 0 no
        // helper starts.
        for (size_t k = 1; k < std::min(threads, count); ++k)
            helpers.emplace_back(run);
    } catch (const std::system_error&) {
        // as many as could be had
    } catch (const std::bad_alloc&) {
    }
    run();
    // The helpers reach these locals by reference, so all of them are joined before returning or
    // throwing.
    for (std::thread& helper : helpers)
        helper.join();
    if (outOfMemory)
        throw std::bad_alloc();
}

}  // namespace km
