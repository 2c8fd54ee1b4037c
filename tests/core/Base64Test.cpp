/*
 * Base64Encode and Base64Decode are tested against the system base64 command on random inputs of
 * several sizes. The tests also check that Base64Length and AppendBase64 agree with the encoder,
 * and that malformed input decodes to a bounded result without throwing.
 */
#include <gtest/gtest.h>

#include "CoreTestTools.h"
#include "core/Base64.h"

namespace km {
namespace {

using test::RunCommand;

TEST(Base64, AgreesWithBase64Command) {
    test::TempDir dir;
    for (size_t size : {0u, 1u, 2u, 3u, 4u, 100u, 1001u, 50000u}) {
        // Seeding with size + 1 gives each size different bytes; size 0 writes an empty file.
        std::string bytes = test::RandomBytes(size, unsigned(size) + 1);
        test::WriteBytes(dir.File("in"), bytes);
        std::string expected = RunCommand("base64 -w0 '" + dir.File("in") + "'");
        std::string encoded = Base64Encode(bytes.data(), bytes.size());
        EXPECT_EQ(expected, encoded) << size;
        std::vector<uint8_t> decoded = Base64Decode(encoded);
        EXPECT_EQ(bytes, std::string(decoded.begin(), decoded.end())) << size;
    }
    // 100 bytes make ceil(100 / 3) = 34 groups of 4 characters, so 136 characters including
    // padding.
    EXPECT_EQ(136u, Base64Encode(test::RandomBytes(100, 1).data(), 100).size());
}

TEST(Base64, AppendsAfterTheTextWhatEncodeGives) {
    for (size_t size : {0u, 1u, 2u, 3u, 4u, 1001u}) {
        const std::string bytes = test::RandomBytes(size, unsigned(size) + 7);
        const std::string encoded = Base64Encode(bytes.data(), bytes.size());
        EXPECT_EQ(Base64Length(size), encoded.size()) << size;
        std::string text = "data=\"";
        AppendBase64(text, bytes.data(), bytes.size());
        EXPECT_EQ("data=\"" + encoded, text) << size;
        // Reading one past the end checks that the appended text is still null-terminated.
        EXPECT_EQ('\0', text.c_str()[text.size()]) << size;
    }
}

TEST(Base64, DecodesWhatTheCommandWroteAndSurvivesGarbage) {
    EXPECT_TRUE(Base64Decode("").empty());
    auto hello = Base64Decode(RunCommand("printf 'hello, world' | base64 -w0"));
    EXPECT_EQ("hello, world", std::string(hello.begin(), hello.end()));
    // Not Base64: whatever comes out, nothing is read or written out of
    // bounds (the sanitizer build watches) and nothing throws.
    for (const char* bad : {"!!!!", "QQ", "Q", "====", "QUJD$$$$", "QUJDRA=x"}) {
        std::vector<uint8_t> out = Base64Decode(bad);
        // None of these inputs is longer than 8 characters, which is two groups of 4, so at most 6
        // bytes can come out.
        EXPECT_LE(out.size(), 6u) << bad;
    }
}

}  // namespace
}  // namespace km
