// Each thread's own object: made at the thread's first use, kept for its
// later ones, and deleted when the thread ends.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/ThreadOwned.h"

namespace km {
namespace {

std::atomic<int> alive{0};

struct Counted {
    Counted() { ++alive; }
    ~Counted() { --alive; }
    int uses = 0;
};

TEST(ThreadOwned, EachThreadHasItsOwnObjectWhichGoesWithTheThread) {
    ThreadOwned<Counted> owned;
    Counted& mine = owned.Get();
    ++mine.uses;
    EXPECT_EQ(&owned.Get(), &mine);

    Counted* theirs = nullptr;
    std::thread other([&] {
        theirs = &owned.Get();
        ++owned.Get().uses;
        EXPECT_EQ(alive.load(), 2);
    });
    other.join();
    EXPECT_NE(theirs, &mine);
    // The other thread's object went with it; this thread's is untouched.
    EXPECT_EQ(alive.load(), 1);
    EXPECT_EQ(mine.uses, 1);
}

TEST(ThreadOwned, TheProcesssOwnThreadsObjectGoesWithTheOwner) {
    {
        ThreadOwned<Counted> owned;
        owned.Get();
        EXPECT_EQ(alive.load(), 1);
    }
    EXPECT_EQ(alive.load(), 0);
}

}  // namespace
}  // namespace km
