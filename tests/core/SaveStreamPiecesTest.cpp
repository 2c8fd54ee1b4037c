// The pieces a save is built from: compressed piece by piece into the very
// bytes of a whole-text compression, and made side by side but taken in
// their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "CoreTestTools.h"
#include "core/GzipStream.h"
#include "core/OrderedWork.h"
#include "core/SideBySide.h"

namespace km {
namespace {

TEST(GzipDeflater, PiecesGiveTheBytesOfTheWholeText) {
    // Text that compresses (repeats) with stretches that do not, longer
    // than the window and than one output block.
    std::string text;
    // Each line is followed by i % 97 random bytes, so compressible stretches alternate with
    // incompressible ones until the text passes 3 MiB.
    for (int i = 0; text.size() < (3u << 20); ++i)
        text += "<day index=\"" + std::to_string(i) + "\" done=\"0.5\"/>\n" + test::RandomBytes(i % 97, i);
    std::string whole;
    ASSERT_TRUE(DeflateGzip(text, whole));
    // Piece sizes run from one byte to 8 MiB, which is more than the whole text, so the last case
    // is a single Add; every split must yield exactly the bytes of the one-shot DeflateGzip.
    for (size_t piece : {1u, 1000u, 65536u, 1u << 20, 8u << 20}) {
        SCOPED_TRACE(piece);
        GzipDeflater deflater;
        std::string out;
        // An empty Add before any data must not change the resulting stream.
        ASSERT_TRUE(deflater.Add({}, out));
        for (size_t at = 0; at < text.size(); at += piece)
            ASSERT_TRUE(deflater.Add(std::string_view(text).substr(at, piece), out));
        ASSERT_TRUE(deflater.Finish(out));
        EXPECT_TRUE(out == whole);
        EXPECT_FALSE(deflater.Add("more", out)) << "a finished stream takes nothing";
    }
    // Finishing without any Add must match compressing empty text, header and trailer included.
    std::string empty, out;
    ASSERT_TRUE(DeflateGzip({}, empty));
    GzipDeflater deflater;
    ASSERT_TRUE(deflater.Finish(out));
    EXPECT_EQ(out, empty);
}

// Pieces that finish out of order (later ones sooner) are still taken in
// order, never more than the window ahead of the one taken.
TEST(OrderedWork, PiecesAreTakenInOrderWithinTheWindow) {
    constexpr size_t kCount = 60;
    std::atomic<size_t> taken = 0, farthest = 0;
    OrderedWorkOptions options;
    options.workers = 4;
    options.window = 5;
    std::vector<std::string> seen;
    const bool ok = RunOrderedWork(
        kCount, options,
        [&](size_t i) {
            // This is how far piece i is ahead of the next one to be taken. std::min keeps the
            // unsigned subtraction from wrapping once i is taken, and the loop raises farthest to
            // the largest distance seen.
            size_t ahead = i - std::min(i, taken.load());
            size_t before = farthest.load();
            while (ahead > before && !farthest.compare_exchange_weak(before, ahead)) {
            }
            // The sleep lasts (60 - i) % 7 * 200 microseconds: piece 59 sleeps 200 and piece 58
            // sleeps 400, so among neighbouring pieces the later ones mostly finish first.
            std::this_thread::sleep_for(std::chrono::microseconds((kCount - i) % 7 * 200));
            return "piece " + std::to_string(i);
        },
        [&](size_t i, std::string& piece) {
            seen.push_back(piece);
            taken = i + 1;
            return true;
        });
    ASSERT_TRUE(ok);
    ASSERT_EQ(seen.size(), kCount);
    for (size_t i = 0; i < kCount; ++i)
        EXPECT_EQ(seen[i], "piece " + std::to_string(i));
    EXPECT_LE(farthest.load(), options.window);
}

TEST(OrderedWork, ARefusedPieceOrMemoryRunningOutEndsTheWork) {
    OrderedWorkOptions options;
    options.workers = 3;
    options.window = 4;
    std::vector<size_t> seen;
    const auto make = [](size_t i) { return std::to_string(i); };
    EXPECT_FALSE(RunOrderedWork(100, options, make, [&](size_t i, std::string&) {
        seen.push_back(i);
        // Refusing piece 9 stops the work after ten calls, the refused one included, and makes
        // RunOrderedWork return false.
        return i < 9;
    }));
    EXPECT_EQ(seen.size(), 10u);

    seen.clear();
    const auto failing = [](size_t i) {
        // The bad_alloc from piece 17 reaches the caller, and because pieces are taken in order,
        // at most pieces 0 to 16 are seen.
        if (i == 17)
            throw std::bad_alloc();
        return std::to_string(i);
    };
    EXPECT_THROW(RunOrderedWork(100, options, failing,
                                [&](size_t i, std::string&) {
                                    seen.push_back(i);
                                    return true;
                                }),
                 std::bad_alloc);
    EXPECT_LE(seen.size(), 17u) << "nothing after the missing piece";
}

// Pieces are built in the memory of pieces already taken: each arrives
// empty, and only about as many buffers as pieces in flight are ever new.
TEST(OrderedWork, PiecesReuseTheMemoryOfPiecesTaken) {
    constexpr size_t kCount = 200;
    OrderedWorkOptions options;
    options.workers = 3;
    options.window = 4;
    std::atomic<size_t> fresh = 0;
    std::atomic<bool> dirty = false;
    std::vector<std::string> seen;
    const bool ok = RunOrderedWork(
        kCount, options,
        [&](size_t i, std::string& room) {
            // A reused buffer must arrive empty. A capacity under 1000 marks a new one, since
            // every piece leaves at least 1000 characters in its buffer.
            dirty = dirty || !room.empty();
            fresh += room.capacity() < 1000;
            std::string piece;
            // Swapping moves the buffer of room into the piece, so its memory serves this piece
            // again.
            piece.swap(room);
            piece.assign(1000 + i % 7, static_cast<char>('a' + i % 26));
            return piece;
        },
        [&](size_t i, std::string& piece) {
            seen.push_back(piece.substr(0, 1) + std::to_string(piece.size()));
            return i < kCount;
        });
    ASSERT_TRUE(ok);
    ASSERT_EQ(seen.size(), kCount);
    for (size_t i = 0; i < kCount; ++i)
        EXPECT_EQ(seen[i], std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(1000 + i % 7));
    EXPECT_FALSE(dirty.load());
    EXPECT_LE(fresh.load(), options.window + options.workers + 1);
}

TEST(SideBySide, EveryPieceIsDoneOnceAndRunningOutOfMemoryIsThrownAgain) {
    // The thread counts cover zero threads, more threads than the 50 pieces, and counts between;
    // each index must still run exactly once.
    for (const size_t threads : {size_t{0}, size_t{1}, size_t{4}, size_t{64}}) {
        std::vector<std::atomic<int>> done(50);
        RunSideBySide(done.size(), threads, [&](size_t i) { ++done[i]; });
        for (size_t i = 0; i < done.size(); ++i)
            EXPECT_EQ(done[i].load(), 1) << "piece " << i << " with " << threads << " threads";
    }
    // With no pieces, the function must never be called.
    RunSideBySide(0, 4, [](size_t) { FAIL() << "no pieces, no work"; });

    std::atomic<int> begun = 0;
    EXPECT_THROW(RunSideBySide(1000, 4,
                               [&](size_t i) {
                                   ++begun;
                                   if (i == 3)
                                       throw std::bad_alloc();
                                   // The sleep slows the other pieces, so the throw from piece 3
                                   // is seen before all 1000 have begun.
                                   std::this_thread::sleep_for(std::chrono::microseconds(200));
                               }),
                 std::bad_alloc);
    EXPECT_LT(begun.load(), 1000) << "pieces not yet begun are left";
}

}  // namespace
}  // namespace km
