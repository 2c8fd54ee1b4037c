/*
 * Checks that a Guid's bytes follow Windows memory order (Data1 to Data3 little-endian, Data4 as
 * stored), that ordering compares those bytes and not field values, and that new guids are
 * distinct and never nil.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/Guid.h"

using km::Guid;

TEST(Guid, BytesAreInWindowsMemoryOrder) {
    Guid g;
    g.Data1 = 0x11223344;
    g.Data2 = 0x5566;
    g.Data3 = 0x7788;
    g.Data4 = {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00};
    auto b = g.Bytes();
    const uint8_t want[16] = {0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x88, 0x77,
                              0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00};
    EXPECT_EQ(0, std::memcmp(b.data(), want, 16));
    // FromBytes reverses Bytes: the same 16 bytes rebuild an equal Guid.
    EXPECT_EQ(g, Guid::FromBytes(want));
}

TEST(Guid, OrderFollowsMemoryBytesNotFields) {
    Guid a, b;
    a.Data1 = 0x00000001;  // first byte 01
    b.Data1 = 0x00000100;  // first byte 00, numerically larger
    EXPECT_TRUE(b < a);
    EXPECT_FALSE(a < b);
}

TEST(Guid, NewGuidsDiffer) {
    std::set<Guid> seen;
    for (int i = 0; i < 1000; ++i)
        seen.insert(km::NewGuid());
    EXPECT_EQ(1000u, seen.size());
    EXPECT_FALSE(km::NewGuid().IsNil());
}
