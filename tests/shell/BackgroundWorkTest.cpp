// Long file work runs beside the event loop: the window's timers and paints
// go on, and the work's answer comes back whole.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <thread>

#include "shell/application/BackgroundWork.h"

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

}  // namespace
}  // namespace km::test
