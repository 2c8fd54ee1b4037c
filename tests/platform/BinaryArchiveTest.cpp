/*
 * Tests BinaryArchive's little-endian encoding of values written to a vector, a size-only
 * measuring archive, a temporary file, an open FILE* or a pipe, and read back from a span, a
 * vector or a file. A read that runs short fails, and the archive stays failed after it. File
 * writes must leave the old file in place until Close succeeds. TempDir gives every test the same
 * per-process folder, and the tests remove it when they end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/BinaryArchive.h"

using km::BinaryArchive;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path TempDir() {
    // The process id keeps test processes that run at once apart; tests within one process share
    // the folder.
    fs::path dir = fs::temp_directory_path() / ("km_archive_" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
}

void WriteSample(BinaryArchive& ar) {
    // The sample is 4 + 8 + 4 + 1 = 17 bytes.
    ar.WriteInt32(-2);
    ar.WriteInt64(0x0102030405060708LL);
    ar.WriteFloat(1.5f);
    ar.WriteByte(0xAB);
}

// Each value is stored lowest byte first: -2 is 0xFFFFFFFE and 1.5f is 0x3FC00000.
const std::vector<uint8_t> kSampleBytes = {0xFE, 0xFF, 0xFF, 0xFF,                          // int32 -2
                                           0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // int64
                                           0x00, 0x00, 0xC0, 0x3F,                          // float 1.5
                                           0xAB};

}  // namespace

TEST(BinaryArchive, ValuesAreLittleEndianWithoutPadding) {
    std::vector<uint8_t> out;
    BinaryArchive ar(out);
    WriteSample(ar);
    // The comparison comes after Close, so out is expected to hold every byte by then.
    ASSERT_TRUE(ar.Close());
    EXPECT_EQ(kSampleBytes, out);

    BinaryArchive in(std::span<const uint8_t>(out.data(), out.size()));
    int32_t i = 0;
    int64_t l = 0;
    float f = 0;
    uint8_t b = 0;
    ASSERT_TRUE(in.ReadInt32(i) && in.ReadInt64(l) && in.ReadFloat(f) && in.ReadByte(b));
    EXPECT_EQ(-2, i);
    EXPECT_EQ(0x0102030405060708LL, l);
    EXPECT_EQ(1.5f, f);
    EXPECT_EQ(0xAB, b);
    EXPECT_EQ(0u, in.Remaining());
}

TEST(BinaryArchive, MeasuringCountsWhatAStoreWouldHold) {
    auto measure = BinaryArchive::ForMeasuring();
    WriteSample(*measure);
    std::vector<uint8_t> block(100000, 7);
    measure->Write(block.data(), block.size());
    // 17 + 100000 = 100017 bytes, counted the same before and after Close.
    EXPECT_EQ(kSampleBytes.size() + block.size(), measure->BytesWritten());
    EXPECT_TRUE(measure->Close());
    EXPECT_EQ(kSampleBytes.size() + block.size(), measure->BytesWritten());
}

TEST(BinaryArchive, ShortReadFailsAndStaysFailed) {
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
    BinaryArchive in(std::span<const uint8_t>(bytes, sizeof bytes));
    int64_t l = 0;
    int32_t i = 0;
    EXPECT_FALSE(in.ReadInt64(l));
    EXPECT_TRUE(in.Failed());
    EXPECT_FALSE(in.ReadInt32(i));  // enough bytes, but the stream already broke
    // Six bytes were there, but a failed read leaves nothing to read.
    EXPECT_EQ(0u, in.Remaining());
    EXPECT_FALSE(in.Close());
}

TEST(BinaryArchive, MemoryStoreAppendsAndGrowsAcrossManyWrites) {
    // The two bytes already in the vector stay in front, because the archive appends after them.
    std::vector<uint8_t> out = {9, 9};
    {
        BinaryArchive ar(out);
        for (int32_t k = 0; k < 100000; ++k)
            ASSERT_TRUE(ar.WriteInt32(k));
    }  // the destructor settles the size too
    // 100000 values of 4 bytes each follow the two old bytes.
    ASSERT_EQ(2u + 400000u, out.size());
    EXPECT_EQ(9, out[1]);
    BinaryArchive in(std::span<const uint8_t>(out.data() + 2, out.size() - 2));
    for (int32_t k = 0; k < 100000; ++k) {
        int32_t v = -1;
        ASSERT_TRUE(in.ReadInt32(v));
        ASSERT_EQ(k, v);
    }
}

// Long runs go to the vector past the buffer: they must still land after
// the short values written before them, into storage grown to megabytes.
TEST(BinaryArchive, MemoryStoreKeepsLongAndShortWritesInOrder) {
    std::vector<uint8_t> out, expected;
    {
        BinaryArchive ar(out);
        for (uint32_t k = 0; expected.size() < (size_t{6} << 20); ++k) {
            // Every third run is 700 to 1199 bytes and the rest are 0 to 6 bytes, some of them
            // empty, until 6 MiB are written.
            const std::vector<uint8_t> run(k % 3 == 0 ? 700 + k % 500 : k % 7, static_cast<uint8_t>(k));
            ASSERT_TRUE(ar.Write(run.data(), run.size()));
            expected.insert(expected.end(), run.begin(), run.end());
        }
    }
    // EXPECT_TRUE rather than EXPECT_EQ, so a failure does not print megabytes.
    EXPECT_TRUE(out == expected);
}

// A memory load shows what it has not read and passes over it as a read
// would; a skip past the end fails like a short read.
TEST(BinaryArchive, AMemoryLoadSkipsWhatItShows) {
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6};
    BinaryArchive ar(bytes);
    uint8_t first = 0;
    ASSERT_TRUE(ar.ReadByte(first));
    // After one byte is read, the view starts at the second byte; Skip(3) passes over 2, 3 and 4,
    // so the next byte read is 5.
    ASSERT_EQ(ar.Unread().size(), 5u);
    EXPECT_EQ(ar.Unread()[0], 2);
    ASSERT_TRUE(ar.Skip(3));
    uint8_t fifth = 0;
    ASSERT_TRUE(ar.ReadByte(fifth));
    EXPECT_EQ(fifth, 5);
    // Only the 6 is left, so a skip of 2 fails.
    EXPECT_FALSE(ar.Skip(2));
    EXPECT_TRUE(ar.Failed());
    EXPECT_TRUE(ar.Unread().empty());
}

TEST(BinaryArchive, FileRoundTripCrossesBufferBoundaries) {
    fs::path path = TempDir() / "roundtrip.bin";
    // The block runs over three whole buffers and 17 bytes into a fourth.
    std::vector<uint8_t> block(3 * BinaryArchive::kFileBufferSize + 17);
    for (size_t k = 0; k < block.size(); ++k)
        block[k] = static_cast<uint8_t>(k * 7);
    {
        auto ar = BinaryArchive::CreateForWriting(path.string());
        ASSERT_TRUE(ar);
        WriteSample(*ar);
        ASSERT_TRUE(ar->Write(block.data(), block.size()));
        ASSERT_TRUE(ar->Close());
    }
    std::vector<uint8_t> want = kSampleBytes;
    want.insert(want.end(), block.begin(), block.end());
    EXPECT_EQ(want, ReadAll(path));

    auto in = BinaryArchive::OpenForReading(path.string());
    ASSERT_TRUE(in);
    EXPECT_EQ(want.size(), in->Remaining());
    std::vector<uint8_t> got(want.size());
    // The first read of 5 bytes stops inside the sample's int64.
    ASSERT_TRUE(in->Read(got.data(), 5));
    EXPECT_EQ(want.size() - 5, in->Remaining());
    ASSERT_TRUE(in->Read(got.data() + 5, got.size() - 5));
    EXPECT_EQ(want, got);
    uint8_t extra = 0;
    EXPECT_FALSE(in->ReadByte(extra));
    fs::remove_all(path.parent_path());
}

TEST(BinaryArchive, ReadingAnOpenFileStartsAtItsPositionAndLeavesItOpen) {
    fs::path path = TempDir() / "open.bin";
    // header is 6 bytes, so the seek leaves the 7 bytes of PAYLOAD for the archive to count and
    // read.
    std::ofstream(path, std::ios::binary) << "headerPAYLOAD";
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    ASSERT_TRUE(file);
    std::fseek(file, 6, SEEK_SET);
    {
        auto in = BinaryArchive::ForReadingFile(file);
        EXPECT_EQ(7u, in->Remaining());
        char text[7];
        ASSERT_TRUE(in->Read(text, 7));
        EXPECT_EQ("PAYLOAD", std::string(text, 7));
        EXPECT_TRUE(in->Close());
    }
    // The archive's Close left the FILE open.
    EXPECT_EQ(0, std::fseek(file, 0, SEEK_SET));  // still usable
    std::fclose(file);
    fs::remove_all(path.parent_path());
}

TEST(BinaryArchive, APipeStillKnowsWhatRemains) {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    std::vector<uint8_t> sent(3 * BinaryArchive::kFileBufferSize + 5, 0x5A);
    // Writes block once the pipe is full until the other end reads, so the writer needs its own
    // thread.
    std::thread writer([&] {
        size_t done = 0;
        while (done < sent.size()) {
            ssize_t n = write(fds[1], sent.data() + done, sent.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        // Closing the write end gives the reader end of file.
        close(fds[1]);
    });
    std::FILE* in = fdopen(fds[0], "rb");
    ASSERT_TRUE(in);
    auto ar = BinaryArchive::ForReadingFile(in);
    writer.join();
    // A pipe cannot be sought to learn its size, yet Remaining must report all the bytes sent.
    EXPECT_EQ(sent.size(), ar->Remaining());
    std::vector<uint8_t> got(sent.size());
    ASSERT_TRUE(ar->Read(got.data(), got.size()));
    EXPECT_EQ(sent, got);
    EXPECT_FALSE(ar->ReadByte(got[0]));
    std::fclose(in);
}

TEST(BinaryArchive, AbandonedOrFailedFileWriteLeavesTheOldFile) {
    fs::path dir = TempDir();
    fs::path path = dir / "keep.qvl";
    std::ofstream(path, std::ios::binary) << "old content";
    {
        auto ar = BinaryArchive::CreateForWriting(path.string());
        ASSERT_TRUE(ar);
        ar->WriteInt32(42);
        // destroyed without Close: the write is abandoned
    }
    std::vector<uint8_t> kept = ReadAll(path);
    EXPECT_EQ("old content", std::string(kept.begin(), kept.end()));
    // The folder holds only keep.qvl, so the abandoned write left no temporary file behind.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir), fs::directory_iterator()));

    // A target that is no file (a folder) is refused before anything is
    // written, and no temporary file stays behind.
    fs::create_directory(dir / "folder.qvl");
    EXPECT_FALSE(BinaryArchive::CreateForWriting((dir / "folder.qvl").string()));
    EXPECT_FALSE(BinaryArchive::OpenForReading((dir / "folder.qvl").string()));
    EXPECT_TRUE(fs::is_directory(dir / "folder.qvl"));
    // keep.qvl and the folder itself are all that is there; these counts rely on the shared folder
    // holding nothing else.
    EXPECT_EQ(2, std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    fs::remove_all(dir);
}

TEST(BinaryArchive, CannotCreateInAMissingFolder) {
    // Both creating and opening fail when the folder does not exist.
    EXPECT_FALSE(BinaryArchive::CreateForWriting("/nonexistent-km-folder/x.qvl"));
    EXPECT_FALSE(BinaryArchive::OpenForReading("/nonexistent-km-folder/x.qvl"));
}
