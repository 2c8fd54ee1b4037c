/*
 * Keeps the process-wide time limits behind one mutex; each accessor copies the whole struct under
 * the lock.
 */
#include "server/ServerTimeouts.h"

#include <mutex>

namespace km {
namespace {

std::mutex g_mutex;
ServerTimeouts g_timeouts;

}  // namespace

ServerTimeouts GetServerTimeouts() {
    std::lock_guard lock(g_mutex);
    return g_timeouts;
}

void SetServerTimeouts(const ServerTimeouts& timeouts) {
    std::lock_guard lock(g_mutex);
    g_timeouts = timeouts;
}

}  // namespace km
