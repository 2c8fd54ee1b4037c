/*
 * Checks cutting text to a size: BoundUtf8Text keeps at most max bytes of UTF-8, and
 * BoundWindowText keeps at most a count of UTF-16 units and of lines. Each adds an ellipsis only
 * when something was cut, and neither splits a character.
 */
#include <gtest/gtest.h>

#include "core/TextBounds.h"

namespace km {
namespace {

TEST(TextBounds, Utf8TextIsCutWhereACharacterStarts) {
    struct Case {
        std::string text;
        size_t max;
        std::string expected;
    };
    // With max 4 the euro sign would end at the fifth byte, past the limit, so only ab is kept
    // before the ellipsis.
    const Case cases[] = {
        {"short", 5, "short"},
        {"longer", 5, "longe\xE2\x80\xA6"},
        {"", 0, ""},
        {"x", 0, "\xE2\x80\xA6"},
        // "ab€c": the euro sign's three bytes are kept whole or left out whole.
        {"ab\xE2\x82\xAC"
         "c",
         4, "ab\xE2\x80\xA6"},
        {"ab\xE2\x82\xAC"
         "c",
         5, "ab\xE2\x82\xAC\xE2\x80\xA6"},
        {"ab\xE2\x82\xAC"
         "c",
         6,
         "ab\xE2\x82\xAC"
         "c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoundUtf8Text(c.text, c.max), c.expected) << c.text << " / " << c.max;
}

TEST(TextBounds, WindowTextIsCutByLengthAndByLines) {
    struct Case {
        std::u16string text;
        size_t units;
        size_t lines;
        std::u16string expected;
    };
    // A third line is dropped along with the newline before it, and the ellipsis follows the
    // second line directly.
    const Case cases[] = {
        {u"one\ntwo", 100, 2, u"one\ntwo"},
        {u"one\ntwo\nthree", 100, 2, u"one\ntwo\u2026"},
        {u"abcdef", 3, 10, u"abc\u2026"},
        // A surrogate pair (U+1F600) is never split.
        {u"ab\U0001F600", 3, 10, u"ab\u2026"},
        {u"ab\U0001F600", 4, 10, u"ab\U0001F600"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoundWindowText(c.text, c.units, c.lines), c.expected);
}

}  // namespace
}  // namespace km
