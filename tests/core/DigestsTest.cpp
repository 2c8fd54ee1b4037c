/*
 * Tests the MD5 helpers against published digests and against the system's md5sum, run through
 * RunCommand on random bytes written into a TempDir. Md5Hex is checked in its zero-terminated form
 * (length 0) and with an explicit length. ComputeFileMd5 must digest a whole FILE from its first
 * byte wherever the caller left the position, end with the stream at the end, and leave the output
 * string as it was when it fails. Md5Stream fed in pieces of any size must give the digest of the
 * whole.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "CoreTestTools.h"
#include "core/Digests.h"

namespace km {
namespace {

using test::RunCommand;

// The digest of zero bytes, expected from "", from a null pointer with length 0, from an empty
// file and from a stream that was never fed.
constexpr const char* kEmptyMd5 = "d41d8cd98f00b204e9800998ecf8427e";

TEST(Md5Hex, PublishedValuesAndZeroTerminatedForm) {
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", Md5Hex("abc"));
    EXPECT_EQ(kEmptyMd5, Md5Hex(""));
    EXPECT_EQ(kEmptyMd5, Md5Hex(nullptr, 0));
    // Length 0 stops at the first NUL; an explicit length digests it all.
    const char withNul[] = {'a', 'b', 'c', '\0', 'd'};
    EXPECT_EQ(Md5Hex("abc"), Md5Hex(withNul, 0));
    // The std::string form is expected to stop at the NUL as well: five bytes in, the digest of
    // "abc" out.
    EXPECT_EQ(Md5Hex("abc"), Md5Hex(std::string(withNul, 5)));
    EXPECT_NE(Md5Hex("abc"), Md5Hex(withNul, 5));
}

TEST(Md5Hex, AgreesWithMd5sum) {
    test::TempDir dir;
    // 55 bytes still fit the 0x80 byte and the 8-byte length into one 64-byte block, 56 force a
    // second block and 64 fill one exactly; 70000 spans many blocks.
    for (size_t size : {1u, 55u, 56u, 64u, 1000u, 70000u}) {
        // Seeding with the size gives each size different bytes that are the same on every run.
        std::string bytes = test::RandomBytes(size, unsigned(size));
        std::string path = dir.File("data");
        test::WriteBytes(path, bytes);
        // The path is single-quoted for the shell, and cut keeps only the hex field of md5sum's
        // output.
        std::string expected = RunCommand("md5sum '" + path + "' | cut -d' ' -f1");
        EXPECT_EQ(expected, Md5Hex(bytes.data(), bytes.size())) << size;
    }
}

TEST(ComputeFileMd5, DigestsTheWholeFileFromItsStart) {
    test::TempDir dir;
    // (3 << 20) + 7 is 3,145,735 bytes, an odd size that no power-of-two read splits evenly.
    for (size_t size : {0u, 1u, 4096u, (3u << 20) + 7u}) {
        std::string path = dir.File("file.bin");
        test::WriteBytes(path, test::RandomBytes(size, 7));
        std::string expected = RunCommand("md5sum '" + path + "' | cut -d' ' -f1");
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(nullptr, f);
        // The position is set halfway on purpose, so the digest only matches if ComputeFileMd5
        // goes back to the start itself.
        std::fseek(f, long(size / 2), SEEK_SET);  // wherever the caller left it
        std::string digest = "unchanged";
        EXPECT_TRUE(ComputeFileMd5(f, digest));
        EXPECT_EQ(expected, digest) << size;
        EXPECT_EQ(long(size), std::ftell(f));
        std::fclose(f);
    }
}

TEST(ComputeFileMd5, EmptyFileGivesTheDigestOfNothing) {
    test::TempDir dir;
    test::WriteBytes(dir.File("empty"), "");
    FILE* f = std::fopen(dir.File("empty").c_str(), "rb");
    std::string digest;
    EXPECT_TRUE(ComputeFileMd5(f, digest));
    EXPECT_EQ(kEmptyMd5, digest);
    std::fclose(f);
}

TEST(ComputeFileMd5, ShortReadFailsAndKeepsTheOldDigest) {
    test::TempDir dir;
    std::string path = dir.File("data");
    test::WriteBytes(path, "some content");
    // Mode "ab" opens the file for writing only, so its length can be found but every read fails.
    FILE* f = std::fopen(path.c_str(), "ab");  // length is known, reading fails
    ASSERT_NE(nullptr, f);
    std::string digest = "before";
    EXPECT_FALSE(ComputeFileMd5(f, digest));
    EXPECT_EQ("before", digest);
    std::fclose(f);

    // A pipe cannot seek, so no length can be taken from it.
    FILE* pipe = popen("printf abc", "r");  // no length to take
    EXPECT_FALSE(ComputeFileMd5(pipe, digest));
    EXPECT_EQ("before", digest);
    pclose(pipe);
    EXPECT_FALSE(ComputeFileMd5(nullptr, digest));
}

TEST(Md5Stream, PiecesGiveTheDigestOfTheWhole) {
    // The five trailing NUL bytes show that Add digests the length it is given rather than
    // stopping at a NUL.
    const std::string bytes = test::RandomBytes(200000, 3) + std::string(5, '\0');
    // Pieces of 1, 63 and 64 bytes land on and around the 64-byte block size; 300000 is larger
    // than the whole input, so one Add takes everything.
    for (size_t piece : {1u, 63u, 64u, 65536u, 300000u}) {
        Md5Stream md5;
        // An Add of zero bytes must leave the digest unchanged.
        md5.Add(bytes.data(), 0);
        for (size_t at = 0; at < bytes.size(); at += piece)
            md5.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
        EXPECT_EQ(md5.Finish(), Md5Hex(bytes.data(), bytes.size())) << piece;
    }
    EXPECT_EQ(Md5Stream().Finish(), kEmptyMd5);
}

}  // namespace
}  // namespace km
