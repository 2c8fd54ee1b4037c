/*
 * Runs a long task on a std::async thread while the window thread pumps non-input events every 20
 * ms, and counts running tasks in an atomic so other code can ask whether one is active.
 */
#include "shell/BackgroundWork.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <future>

namespace km {

namespace {
std::atomic<int> g_busy{0};
// Often enough for a smooth repaint, rarely enough to cost nothing.
constexpr auto kPoll = std::chrono::milliseconds(20);
}  // namespace

bool RunKeepingWindowsPainted(const std::function<bool()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    // Off the window thread, or before any application exists, no loop is pumped: the work runs
    // inline and the counter is untouched.
    if (!app || QThread::currentThread() != app->thread())
        return work();
    ++g_busy;
    std::future<bool> done = std::async(std::launch::async, work);
    while (done.wait_for(kPoll) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, static_cast<int>(kPoll.count()));
    --g_busy;
    // The counter drops before get, so an exception thrown by work reaches the caller without
    // leaving the program marked busy.
    return done.get();
}

bool IsBusyWithBackgroundWork() {
    return g_busy.load() > 0;
}

}  // namespace km
