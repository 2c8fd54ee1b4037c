/*
 * Tests the text form of Guid: GuidToString and GuidToWide write the braced upper-case form,
 * StringToGuid reads it back in either case, text that is empty or only white space gives a fresh
 * non-nil Guid on each call, and any other text gives the nil Guid.
 */
#include <gtest/gtest.h>

#include "core/GuidText.h"

using namespace km;

namespace {

// Data2 and Data4 begin with zero digits, which checks that every field is zero-padded to its full
// width.
Guid Sample() {
    Guid g;
    g.Data1 = 0x0123ABCD;
    g.Data2 = 0x00EF;
    g.Data3 = 0x4A5B;
    g.Data4 = {0x8C, 0x0D, 0x00, 0x11, 0x22, 0xAA, 0xBB, 0xFF};
    return g;
}

}  // namespace

TEST(GuidText, WritesTheRegistryFormInUpperCase) {
    EXPECT_EQ("{0123ABCD-00EF-4A5B-8C0D-001122AABBFF}", GuidToString(Sample()));
    EXPECT_EQ(u"{0123ABCD-00EF-4A5B-8C0D-001122AABBFF}", GuidToWide(Sample()));
    EXPECT_EQ("{00000000-0000-0000-0000-000000000000}", GuidToString(Guid{}));
}

TEST(GuidText, ReadsItsOwnTextBackInEitherCase) {
    EXPECT_EQ(Sample(), StringToGuid("{0123ABCD-00EF-4A5B-8C0D-001122AABBFF}"));
    EXPECT_EQ(Sample(), StringToGuid("{0123abcd-00ef-4a5b-8c0d-001122aabbff}"));
    // Round-trips 20 Guids from NewGuid through their text.
    for (int i = 0; i < 20; ++i) {
        Guid g = NewGuid();
        EXPECT_EQ(g, StringToGuid(GuidToString(g)));
    }
}

TEST(GuidText, BlankTextGivesANewGuidEachTime) {
    for (const char* blank : {"", " ", "\t\r\n", " \t \n"}) {
        Guid a = StringToGuid(blank);
        Guid b = StringToGuid(blank);
        EXPECT_FALSE(a.IsNil()) << '"' << blank << '"';
        // Two calls on the same blank text must give different Guids.
        EXPECT_NE(a, b);
    }
}

TEST(GuidText, OtherTextGivesTheNilGuid) {
    // The bad texts lack braces, have one digit too few, use a non-hex digit or a wrong separator,
    // or carry a leading space or a trailing character.
    for (const char* bad :
         {"x", "0123ABCD-00EF-4A5B-8C0D-001122AABBFF", "{0123ABCD-00EF-4A5B-8C0D-001122AABBF}",
          "{0123ABCD-00EF-4A5B-8C0D-001122AABBFG}", "{0123ABCD+00EF-4A5B-8C0D-001122AABBFF}",
          " {0123ABCD-00EF-4A5B-8C0D-001122AABBFF}", "{0123ABCD-00EF-4A5B-8C0D-001122AABBFF}x"})
        EXPECT_TRUE(StringToGuid(bad).IsNil()) << bad;
}
