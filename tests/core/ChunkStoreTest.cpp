// Sequences kept as shared pieces read back exactly, however they were fed
// in; one that differs from a kept one by an insertion shares all but the
// pieces around it; pieces go once no sequence holds them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "core/ChunkStore.h"

namespace km {
namespace {

// Lines like a project's text: compressible, never periodic.
std::string TextLike(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size)
        text += "<task name=\"Task " + std::to_string(random() % 100000) + "\" done=\"" +
                std::to_string(random() % 17) + "\"/>\n";
    text.resize(size);
    return text;
}

std::string Read(const ChunkStore& store, const ChunkStore::Sequence& sequence) {
    std::vector<uint8_t> bytes = {'?'};
    if (!store.Read(sequence, bytes))
        return "(not read)";
    return std::string(bytes.begin(), bytes.end());
}

std::string Inflated(const std::vector<uint8_t>& stream, size_t size) {
    std::string text(size + 1, '\0');
    uLongf produced = static_cast<uLongf>(text.size());
    if (uncompress(reinterpret_cast<Bytef*>(text.data()), &produced, stream.data(),
                   static_cast<uLong>(stream.size())) != Z_OK)
        return "(not a zlib stream)";
    text.resize(produced);
    return text;
}

std::string Random(size_t size) {
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

TEST(ChunkStore, ASequenceReadsBackExactlyHoweverItWasFed) {
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"one byte", "x"},
        {"shorter than any piece", TextLike(20000, 1)},
        {"text of many pieces", TextLike(3 << 20, 2)},
        {"random bytes, kept undeflated", Random(1 << 20)},
        // No cut the content picks: pieces of the largest size.
        {"one byte repeated", std::string(300000, 'a')},
    };
    for (const auto& [label, bytes] : cases) {
        SCOPED_TRACE(label);
        ChunkStore store;
        const ChunkStore::Sequence whole = store.Store(bytes);
        // Fed in parts of odd sizes, the same pieces.
        ChunkStore::Writer writer(store);
        for (size_t at = 0, part = 1; at < bytes.size(); at += part, part = part * 3 % 70001 + 1)
            writer.Add(std::string_view(bytes).substr(at, part));
        const ChunkStore::Sequence parts = writer.Finish();
        EXPECT_EQ(parts.chunks, whole.chunks);

        EXPECT_EQ(Read(store, whole), bytes);
        // Its pieces laid end to end are its deflated stream.
        std::vector<uint8_t> stream = {'L', 'e', 'a', 'd'};
        store.AppendZlib(whole, stream);
        EXPECT_EQ(Inflated({stream.begin() + 4, stream.end()}, bytes.size()), bytes);
        EXPECT_TRUE(store.Equals(whole, bytes));
        if (!bytes.empty()) {
            std::string changed = bytes;
            changed[changed.size() / 2] ^= 1;
            EXPECT_FALSE(store.Equals(whole, changed));
            EXPECT_FALSE(store.Equals(whole, std::string_view(bytes).substr(1)));
        }
    }
}

TEST(ChunkStore, AnInsertionSharesAllButThePiecesAroundIt) {
    ChunkStore store;
    const std::string first = TextLike(4 << 20, 3);
    std::string second = first;
    second.insert(second.size() / 3, "<iteration name=\"A-1\"/>\n");
    const ChunkStore::Sequence a = store.Store(first);
    const size_t alone = store.Chunks();
    const size_t bytesAlone = store.Bytes();
    // Deflated: the text takes a fraction of its size.
    EXPECT_LT(bytesAlone, first.size() / 2);
    auto b = std::make_unique<ChunkStore::Sequence>(store.Store(second));
    EXPECT_LE(store.Chunks(), alone + 3);
    EXPECT_LT(store.Bytes() - bytesAlone, size_t{3} * (64 << 10));

    EXPECT_EQ(Read(store, *b), second);
    // The pieces only the second held go with it; the first still reads.
    b.reset();
    store.Sweep();
    EXPECT_EQ(store.Chunks(), alone);
    EXPECT_EQ(store.Bytes(), bytesAlone);
    EXPECT_EQ(Read(store, a), first);
}

TEST(ChunkStore, APieceFoundTwiceIsKeptOnce) {
    ChunkStore store;
    const std::string piece = TextLike(1 << 20, 4);
    const ChunkStore::Sequence twice = store.Store(piece + piece);
    const size_t once = store.Store(piece).chunks.size();
    // The pieces of the second half, after the first cut in it, are those
    // of the first half.
    EXPECT_LE(store.Chunks(), once + 2);
    EXPECT_EQ(Read(store, twice), piece + piece);
}

}  // namespace
}  // namespace km
