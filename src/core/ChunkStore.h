#pragma once
// Byte sequences that differ little from one another (the successive
// uploads of one project), each distinct piece of them kept once. A
// sequence is cut where its content says: a rolling hash over its last 64
// bytes picks the cuts, so an insertion or deletion moves only the cuts
// near it and the pieces after it are the same as before. Every piece is
// deflated on its own and shared by every sequence that holds the same
// bytes; a piece is found by its hash and taken only when its bytes are
// equal. The deflated pieces of a sequence laid end to end are the
// sequence's own deflated stream.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace km {

class ChunkStore {
public:
    struct Chunk;

    // A sequence as kept: its pieces in order. Holding it keeps them.
    struct Sequence {
        std::vector<std::shared_ptr<const Chunk>> chunks;
        uint64_t size = 0;
    };

    // Cuts a sequence that arrives in parts (an inflating stream) into the
    // store, holding only a few megabytes of it at a time. Throws
    // std::bad_alloc; what it stored by then goes at the next Sweep.
    class Writer {
    public:
        explicit Writer(ChunkStore& store);
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;

        void Add(std::string_view bytes);
        Sequence Finish();

    private:
        void EndChunk();
        void StoreBatch();

        ChunkStore& store_;
        Sequence sequence_;
        std::string current_;
        uint64_t hash_ = 0;
        std::vector<std::string> batch_;
        size_t batchBytes_ = 0;
    };

    Sequence Store(std::string_view bytes);
    // The sequence's bytes. False when a piece does not inflate (never one
    // this store made); throws std::bad_alloc.
    bool Read(const Sequence& sequence, std::vector<uint8_t>& out) const;
    // Appends the zlib stream of the sequence's bytes, made of its pieces as
    // they are kept; throws std::bad_alloc.
    void AppendZlib(const Sequence& sequence, std::vector<uint8_t>& out) const;
    // Whether the sequence holds exactly these bytes; throws std::bad_alloc.
    bool Equals(const Sequence& sequence, std::string_view bytes) const;

    // What the distinct pieces take, as kept.
    size_t Bytes() const { return bytes_; }
    size_t Chunks() const { return chunks_.size(); }
    // Lets go of the pieces that no sequence holds any more.
    void Sweep();

private:
    std::unordered_multimap<uint64_t, std::shared_ptr<const Chunk>> chunks_;
    size_t bytes_ = 0;
};

}  // namespace km
