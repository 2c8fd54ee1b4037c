// Conversion to the code page and the count of what it lacks, character by
// character: a lacking character is one default character however many
// code units it takes, and a switch of the code page reaches every thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <map>
#include <string>
#include <thread>

#include "platform/CodePage.h"

namespace km {
namespace {

using namespace std::string_literals;

const std::u16string kHigh(1, char16_t(0xD83D));
const std::u16string kLow(1, char16_t(0xDE00));

struct Case {
    const char* name;
    std::u16string text;
    std::string western;  // in windows-1252
    size_t westernLacking;
    std::string cyrillic;  // in windows-1251
    size_t cyrillicLacking;
};

const Case kCases[] = {
    {"ASCII", u"plain text, 42!", "plain text, 42!", 0, "plain text, 42!", 0},
    {"Latin-1", u"Zürich Æé", "Z\xFCrich \xC6\xE9", 0, "Z?rich ??", 3},
    {"Polish and signs", u"Łódź – Kraków, 5 € pro Stunde",
     "?\xF3"
     "d? \x96 Krak\xF3w, 5 \x80 pro Stunde",
     2, "??d? \x96 Krak?w, 5 \x88 pro Stunde", 4},
    {"Cyrillic", u"Жизнь", "?????", 5, "\xC6\xE8\xE7\xED\xFC", 0},
    {"CJK", u"中文字", "???", 3, "???", 3},
    {"surrogate pair", u"a\U0001F600b", "a?b", 1, "a?b", 1},
    {"unpaired high surrogate", u"a" + kHigh + u"b", "a?b", 1, "a?b", 1},
    {"high surrogate at the end", u"a" + kHigh, "a?", 1, "a?", 1},
    {"high surrogate before CJK", kHigh + u"中", "??", 2, "??", 2},
    {"unpaired low surrogate", kLow + u"z", "?z", 1, "?z", 1},
    {"low surrogate before high", kLow + kHigh, "??", 2, "??", 2},
    {"NUL in the middle", u"a\0Жb"s, "a\0?b"s, 1,
     "a\0\xC6"
     "b"s,
     0},
    {"question mark", u"what?", "what?", 0, "what?", 0},
    {"replacement character", u"\uFFFD", "?", 1, "?", 1},
};

class CodePageTest : public ::testing::Test {
protected:
    void TearDown() override { SetAnsiCodePage(kDefaultCodePage); }
};

TEST_F(CodePageTest, EachLackingCharacterIsOneDefaultCharacter) {
    // Western first, so that what a thread remembered of it must give way.
    for (const bool cyrillic : {false, true}) {
        ASSERT_TRUE(SetAnsiCodePage(cyrillic ? "WINDOWS-1251" : "WINDOWS-1252"));
        // The second round finds every unit converted before.
        for (int round = 0; round < 2; ++round) {
            for (const Case& c : kCases) {
                EXPECT_EQ(cyrillic ? c.cyrillic : c.western, WideToAnsi(c.text)) << c.name;
                EXPECT_EQ(cyrillic ? c.cyrillicLacking : c.westernLacking,
                          CharactersLackingInCodePage(c.text))
                    << c.name;
            }
        }
    }
}

// Every unit of the basic plane but the surrogates, in one text, against
// what the code page's own decoding of its 256 bytes predicts: the byte
// that decodes to the unit, else the default character.
TEST_F(CodePageTest, WholeBasicPlaneAgreesWithTheBytesOfTheCodePage) {
    for (const char* page : {"WINDOWS-1252", "WINDOWS-1251"}) {
        ASSERT_TRUE(SetAnsiCodePage(page));
        std::map<char16_t, char> byteOf;
        for (int b = 0; b < 256; ++b) {
            const std::u16string unit = AnsiToWide(std::string(1, static_cast<char>(b)));
            if (unit.size() == 1 && unit[0] != u'\uFFFD')
                byteOf[unit[0]] = static_cast<char>(b);
        }
        std::u16string text;
        std::string expected;
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (c >= 0xD800 && c < 0xE000)
                continue;
            text += static_cast<char16_t>(c);
            const auto found = byteOf.find(static_cast<char16_t>(c));
            expected += found == byteOf.end() ? '?' : found->second;
        }
        const std::string actual = WideToAnsi(text);
        ASSERT_EQ(expected.size(), actual.size()) << page;
        const size_t at =
            std::mismatch(expected.begin(), expected.end(), actual.begin()).first - expected.begin();
        EXPECT_EQ(expected.size(), at) << page << ": first wrong at U+" << std::hex << int(text[at]);
        EXPECT_EQ(text.size() - byteOf.size(), CharactersLackingInCodePage(text)) << page;
    }
}

// UTF-8 stands in for a code page whose characters take up to three bytes,
// or four beyond the basic plane, and which holds U+FFFD.
TEST_F(CodePageTest, EncodingsOfSeveralBytes) {
    ASSERT_TRUE(SetAnsiCodePage("UTF-8"));
    const std::u16string piece = u"é€中\U0001F600\uFFFD";
    const std::string bytes = "\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD\xF0\x9F\x98\x80\xEF\xBF\xBD";
    EXPECT_EQ(bytes + "?" + bytes, WideToAnsi(piece + kHigh + piece));
    EXPECT_EQ(1u, CharactersLackingInCodePage(piece + kHigh + piece));
}

TEST_F(CodePageTest, SwitchReachesWhatEveryThreadRemembered) {
    std::promise<void> converted, switched;
    std::string before, after;
    std::thread other([&] {
        before = WideToAnsi(u"Жa");
        converted.set_value();
        switched.get_future().wait();
        after = WideToAnsi(u"Жa");
    });
    converted.get_future().wait();
    EXPECT_EQ("?a", WideToAnsi(u"Жa"));
    const bool set = SetAnsiCodePage("WINDOWS-1251");
    switched.set_value();
    other.join();
    ASSERT_TRUE(set);
    EXPECT_EQ("?a", before);
    EXPECT_EQ(
        "\xC6"
        "a",
        after);
    EXPECT_EQ(
        "\xC6"
        "a",
        WideToAnsi(u"Жa"));
    ASSERT_TRUE(SetAnsiCodePage(kDefaultCodePage));
    EXPECT_EQ("?a", WideToAnsi(u"Жa"));
    EXPECT_EQ(1u, CharactersLackingInCodePage(u"Жa"));
}

}  // namespace
}  // namespace km
