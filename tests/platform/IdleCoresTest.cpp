#include <gtest/gtest.h>

#include "platform/IdleCores.h"

namespace km {
namespace {

TEST(IdleCores, TheBusierOfRunnableThreadsAndLoadCounts) {
    struct Case {
        const char* loadAverage;
        size_t cores;
        size_t idle;
    };
    const Case cases[] = {
        {"0.00 0.01 0.05 1/300 4242\n", 8, 8},   // only the reader runs
        {"0.40 0.30 0.20 4/300 4242\n", 8, 5},   // three others run now
        {"5.60 3.00 1.00 2/300 4242\n", 8, 2},   // busy over the last minute
        {"28.10 20.0 9.0 31/900 4242\n", 8, 1},  // more runnable than cores
        {"0.00 0.00 0.00 1/300 4242\n", 0, 1},   // no cores known: the caller's
        {"", 8, 8},                              // nothing to judge by
        {"busy 1/2", 8, 8},
        {"1.00 1.00 1.00 x/300 1\n", 8, 8},
        {"nan 0 0 1/1 1\n", 4, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.idle, IdleCoresFrom(c.loadAverage, c.cores)) << c.loadAverage << " " << c.cores;
    EXPECT_GE(IdleCores(), size_t{1});
}

}  // namespace
}  // namespace km
