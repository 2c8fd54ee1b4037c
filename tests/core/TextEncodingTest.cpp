/*
 * Exercises conversions among UTF-8, UTF-16 strings, the ANSI code page and BSTR text, plus
 * helpers for appending, comparing and hex. Bad input becomes U+FFFD on the way to Unicode and '?'
 * on the way to the code page, and each conversion shown stops at a NUL. The ANSI code page is a
 * setting that later conversions read. The round-trip test first asserts it is kDefaultCodePage,
 * and the test that switches it sets the default back before it ends.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/TextEncoding.h"
#include "platform/CodePage.h"

using namespace km;

TEST(TextEncoding, EmptyTextStaysEmptyEverywhere) {
    EXPECT_EQ("", WideToUtf8(u""));
    EXPECT_EQ(u"", Utf8ToWide(""));
    EXPECT_EQ("", AnsiToUtf8(std::string_view()));
    // A null pointer is read as empty text.
    EXPECT_EQ("", AnsiToUtf8(static_cast<const char*>(nullptr)));
    EXPECT_EQ("", Utf8ToAnsi(""));
    EXPECT_EQ(u"", BstrToWString(nullptr));
    EXPECT_EQ(u"", WStringToBstr(u""));
}

TEST(TextEncoding, Utf8AndWideRoundTripIncludingSurrogatePairs) {
    const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é € 😀 z
    const std::u16string wide = u"a\u00E9\u20AC\U0001F600z";
    EXPECT_EQ(wide, Utf8ToWide(utf8));
    EXPECT_EQ(utf8, WideToUtf8(wide));
    // There are five characters but six units, since U+1F600 needs a surrogate pair.
    EXPECT_EQ(6u, wide.size());
}

TEST(TextEncoding, ConversionsStopAtTheFirstNul) {
    using namespace std::string_literals;
    using namespace std::string_view_literals;
    EXPECT_EQ(u"ab", Utf8ToWide("ab\0cd"sv));
    EXPECT_EQ("ab", WideToUtf8(u"ab\0cd"sv));
    EXPECT_EQ("ab", AnsiToUtf8("ab\0cd"sv));
    EXPECT_EQ("ab", Utf8ToAnsi("ab\0cd"sv));
    EXPECT_EQ(u"ab", BstrToWString(u"ab\0cd"));
    EXPECT_EQ(u"ab", WStringToBstr(u"ab\0cd"sv));
}

TEST(TextEncoding, InvalidUtf8BecomesReplacementCharacters) {
    struct Case {
        const char* name;
        std::string in;
        std::u16string out;
    };
    // A truncated sequence gives one replacement, but an overlong form, an encoded surrogate or a
    // value past U+10FFFF gives one per byte.
    const Case cases[] = {
        {"lone continuation", "a\x80z", u"a\uFFFDz"},
        {"truncated at end", "a\xE2\x82", u"a\uFFFD"},
        {"truncated before ASCII", "\xE2\x82z", u"\uFFFDz"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"invalid byte", "\xFF", u"\uFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.out, Utf8ToWide(c.in)) << c.name;
}

TEST(TextEncoding, UnpairedSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(
        "a\xEF\xBF\xBD"
        "b",
        WideToUtf8(std::u16string{u'a', char16_t(0xD800), u'b'}));
    EXPECT_EQ("\xEF\xBF\xBD", WideToUtf8(std::u16string{char16_t(0xDC00)}));
    EXPECT_EQ("\xEF\xBF\xBD", WideToUtf8(std::u16string{char16_t(0xD83D)}));
}

TEST(TextEncoding, EveryCharacterOfTheCodePageRoundTrips) {
    ASSERT_EQ(kDefaultCodePage, AnsiCodePage());
    // Byte 0 is left out because conversions end at a NUL; bytes that decode to U+FFFD have
    // nothing to convert back to.
    for (int b = 1; b < 256; ++b) {
        std::string ansi(1, static_cast<char>(b));
        std::string utf8 = AnsiToUtf8(ansi);
        if (utf8 == "\xEF\xBF\xBD")
            continue;  // a byte the code page leaves undefined
        EXPECT_EQ(ansi, Utf8ToAnsi(utf8)) << "byte " << b;
    }
    EXPECT_EQ("\xE2\x82\xAC", AnsiToUtf8("\x80"));  // the euro sign of windows-1252
    EXPECT_EQ("\xC3\xA9", AnsiToUtf8("\xE9"));
}

TEST(TextEncoding, CharactersOutsideTheCodePageBecomeTheDefaultCharacter) {
    EXPECT_EQ("a?b", Utf8ToAnsi("a\xE4\xB8\x80"
                                "b"));                             // CJK
    // A surrogate pair is one character, so it becomes a single '?'.
    EXPECT_EQ("?", Utf8ToAnsi("\xF0\x9F\x98\x80"));                // one pair, one '?'
    EXPECT_EQ("x?", Utf8ToAnsi("x\xE2\x82"));                      // broken UTF-8
    EXPECT_EQ("?", WideToAnsi(std::u16string{char16_t(0xDC00)}));  // lone surrogate
    EXPECT_EQ("\xEF\xBF\xBD", AnsiToUtf8("\x81"));                 // undefined in windows-1252
}

TEST(TextEncoding, CodePageSettingSwitchesAndRejectsUnknownNames) {
    // A rejected name leaves the current code page as it was.
    EXPECT_FALSE(SetAnsiCodePage("NO-SUCH-CODE-PAGE"));
    EXPECT_EQ(kDefaultCodePage, AnsiCodePage());
    ASSERT_TRUE(SetAnsiCodePage("WINDOWS-1251"));
    EXPECT_EQ("\xD0\x96", AnsiToUtf8("\xC6"));  // Cyrillic Zhe
    EXPECT_EQ("\xC6", Utf8ToAnsi("\xD0\x96"));
    ASSERT_TRUE(SetAnsiCodePage(kDefaultCodePage));
    EXPECT_EQ("\xC3\x86", AnsiToUtf8("\xC6"));  // back to Latin Æ
}

TEST(TextEncoding, Utf8Append) {
    std::string target = "ab";
    Utf8Append(target, "c");
    EXPECT_EQ("abc", target);
    Utf8Append(target, "");
    EXPECT_EQ("abc", target);
    std::string login = "j\xC3\xBCrgen";
    Utf8Append(login, ":pw");
    EXPECT_EQ("j\xC3\xBCrgen:pw", login);
}

TEST(TextEncoding, Utf8ContainsCharNotIn) {
    EXPECT_FALSE(Utf8ContainsCharNotIn(u":; ", ""));
    // The result is true only when some character of the text falls outside the given set, so
    // empty text gives false.
    EXPECT_FALSE(Utf8ContainsCharNotIn(u":; ", ";; ; "));
    EXPECT_TRUE(Utf8ContainsCharNotIn(u":; ", "proxy.example.com:8080"));
    EXPECT_FALSE(Utf8ContainsCharNotIn(u"1234567890%.,-", "-12,5%"));
    EXPECT_TRUE(Utf8ContainsCharNotIn(u"1234567890%.,-", "12h"));
}

TEST(TextEncoding, Utf8LessComparesCodeUnits) {
    EXPECT_FALSE(Utf8Less("abc", "abc"));
    EXPECT_TRUE(Utf8Less("abc", "abd"));
    EXPECT_FALSE(Utf8Less("abd", "abc"));
    EXPECT_TRUE(Utf8Less("ab", "abc"));
    EXPECT_FALSE(Utf8Less("abc", "ab"));
    // Units are compared without case folding, so Z (0x5A) sorts before a (0x61).
    EXPECT_TRUE(Utf8Less("Z", "a"));
    // U+FF21 sorts after a supplementary character's high surrogate (D83D)
    // in UTF-16 order, although it sorts before it by code point.
    EXPECT_TRUE(Utf8Less("\xF0\x9F\x98\x80", "\xEF\xBC\xA1"));
}

TEST(TextEncoding, BytesToHex) {
    const uint8_t bytes[] = {0x00, 0x0F, 0xAB};
    // Each byte becomes two lowercase digits.
    EXPECT_EQ("000fab", BytesToHex(bytes, 3));
    EXPECT_EQ("", BytesToHex(bytes, 0));
}

TEST(TextEncoding, HexToBytes) {
    struct Case {
        const char* text;
        int result;
        std::string bytes;  // the leading bytes of the buffer afterwards
    };
    // HexToBytes converts in place and returns the number of bytes written, or -1 at the first bad
    // pair after writing the pairs before it; an odd last digit is ignored, so 0a1 gives one byte.
    const Case cases[] = {
        {"0a1B", 2, "\x0a\x1b"}, {"0a1", 1, "\x0a"},      {"", 0, ""}, {"zz", -1, ""}, {"0aZZ", -1, "\x0a"},
        {"FFff", 2, "\xff\xff"}, {" a+b", 2, "\x0a\x0b"},  // blanks and signs as the standard scan takes them
    };
    for (const auto& c : cases) {
        std::string buffer = c.text;
        EXPECT_EQ(c.result, HexToBytes(buffer.data())) << c.text;
        EXPECT_EQ(c.bytes, buffer.substr(0, c.bytes.size())) << c.text;
    }
}
