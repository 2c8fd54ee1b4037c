// Long file work runs beside the event loop: the window's timers and paints
// go on, and the work's answer comes back whole.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "shell/common/BackgroundWork.h"
#include "support/ThreadFaults.h"

namespace km::test {
namespace {

TEST(BackgroundWorkTest, TheEventLoopRunsWhileTheWorkDoes) {
    bool timerRan = false;
    bool timerRanBeforeTheEnd = false;
    bool busyMeanwhile = false;
    QTimer::singleShot(10, [&] {
        timerRan = true;
        busyMeanwhile = IsBusyWithBackgroundWork();
    });
    const bool answer = RunKeepingWindowsPainted([&] {
        QThread::msleep(300);
        timerRanBeforeTheEnd = timerRan;
        return false;  // a failed read keeps its answer
    });
    EXPECT_FALSE(answer);
    EXPECT_TRUE(timerRanBeforeTheEnd);
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_FALSE(IsBusyWithBackgroundWork());
}

TEST(BackgroundWorkTest, AwayFromTheWindowThreadTheWorkSimplyRuns) {
    std::thread::id ranOn;
    std::thread other([&] {
        RunKeepingWindowsPainted([&] {
            ranOn = std::this_thread::get_id();
            return true;
        });
    });
    const std::thread::id otherId = other.get_id();
    other.join();
    EXPECT_EQ(ranOn, otherId);
}

// Under an address-space limit with less room than one thread's stack:
// both kinds of work run on the calling thread; 0 when they did.
[[maybe_unused]] int RunWithoutAThread() {
    if (!test::LeaveNoThreadToStart(2 << 20))
        return 3;
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id paintedOn;
    std::thread::id progressOn;
    const bool answer = RunKeepingWindowsPainted([&] {
        paintedOn = std::this_thread::get_id();
        return true;
    });
    RunWithProgress(
        u"Working", [] {}, [&] { progressOn = std::this_thread::get_id(); });
    return answer && paintedOn == caller && progressOn == caller && !IsBusyWithBackgroundWork() ? 0 : 1;
}

TEST(BackgroundWorkTest, WithoutAThreadToBeHadTheWorkRunsOnTheCallingThread) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
    EXPECT_EXIT(std::_Exit(RunWithoutAThread()), ::testing::ExitedWithCode(0), "");
#endif
}

// Memory runs out in the work, and stays out while it unwinds (the work
// holds it until its failure has reached the caller, as a large project's
// half-made copy does until its owner lets go): the failure reaches the
// caller, with no word of the work's end to be posted meanwhile.
[[maybe_unused]] int RunOutOfMemory() {
    LimitAddressSpaceAbovePresent(size_t{64} << 20);
    std::vector<std::unique_ptr<char[]>> held;
    held.reserve(size_t{1} << 20);
    bool caught = false;
    try {
        RunKeepingWindowsPainted([&]() -> bool {
            for (const size_t size : {size_t{4096}, size_t{64}, size_t{16}}) {
                try {
                    for (;;)
                        held.push_back(std::make_unique<char[]>(size));
                } catch (const std::bad_alloc&) {
                }
            }
            throw std::bad_alloc();
        });
    } catch (const std::bad_alloc&) {
        caught = true;
    }
    held.clear();
    return caught && !IsBusyWithBackgroundWork() ? 0 : 1;
}

TEST(BackgroundWorkTest, MemoryRunningOutInTheWorkReachesTheCaller) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
    EXPECT_EXIT(std::_Exit(RunOutOfMemory()), ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
}  // namespace km::test
