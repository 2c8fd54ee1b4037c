#include "core/ChunkStore.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <new>
#include <thread>

#include "core/SideBySide.h"

namespace km {

struct ChunkStore::Chunk {
    uint64_t hash = 0;
    uint32_t size = 0;
    uint32_t adler = 0;
    // Deflated on its own (no earlier bytes referred to), without a wrapper,
    // ending on a byte boundary and with no final block: pieces laid one
    // after another are one deflated stream.
    std::vector<uint8_t> deflated;
};

namespace {

// Pieces of 16 to 64 KB, 32 KB on average: large enough that each deflates
// nearly as well as the whole and that a sequence of a hundred megabytes
// lists a few thousand, small enough that an edit costs little.
constexpr size_t kMinChunk = size_t{16} << 10;
constexpr size_t kMaxChunk = size_t{64} << 10;
// A cut where the hash's top 14 bits are zero: one in 16 KB beyond the least.
constexpr int kCutShift = 64 - 14;
// The hash holds the last 64 bytes only (older ones are shifted out), so it
// need not run over the start of a piece.
constexpr size_t kHashedBytes = 64;
// Pieces are looked up and deflated side by side, this many bytes at a time.
constexpr size_t kBatchBytes = size_t{8} << 20;
// The fastest level: most pieces are deflated for a record that goes as soon
// as the reply comes.
constexpr int kLevel = 1;
constexpr int kRawWindowBits = -15;
// A zlib header of a 32 KB window, and a final block that holds nothing.
constexpr uint8_t kZlibHeader[2] = {0x78, 0x9C};
constexpr uint8_t kEmptyFinalBlock[2] = {0x03, 0x00};

constexpr uint64_t SplitMix(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// A random number for each byte value, the same in every run.
constexpr std::array<uint64_t, 256> kGear = [] {
    std::array<uint64_t, 256> gear{};
    uint64_t state = 0x4B4D4348554E4B53ULL;
    for (uint64_t& value : gear)
        value = SplitMix(state);
    return gear;
}();

uint64_t HashOf(std::string_view bytes) {
    return std::hash<std::string_view>{}(bytes);
}

size_t Workers() {
    // One core is left to the window thread, which paints meanwhile.
    const size_t cores = std::thread::hardware_concurrency();
    return std::clamp<size_t>(cores > 1 ? cores - 1 : 1, 1, 8);
}

// Ends a zlib stream however its use ends.
struct ZStream {
    z_stream zs{};
    int (*end)(z_streamp) = nullptr;
    ~ZStream() {
        if (end)
            end(&zs);
    }
};

// The piece's bytes into out, which has room for exactly them.
bool Unpack(const ChunkStore::Chunk& chunk, uint8_t* out) {
    ZStream stream;
    const int rc = inflateInit2(&stream.zs, kRawWindowBits);
    if (rc == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (rc != Z_OK)
        return false;
    stream.end = inflateEnd;
    stream.zs.next_in = const_cast<Bytef*>(chunk.deflated.data());
    stream.zs.avail_in = static_cast<uInt>(chunk.deflated.size());
    stream.zs.next_out = out;
    stream.zs.avail_out = chunk.size;
    const int result = inflate(&stream.zs, Z_SYNC_FLUSH);
    if (result == Z_MEM_ERROR)
        throw std::bad_alloc();
    return result == Z_OK && stream.zs.avail_out == 0 && stream.zs.total_out == chunk.size;
}

bool SameBytes(const ChunkStore::Chunk& chunk, std::string_view bytes) {
    if (chunk.size != bytes.size())
        return false;
    std::vector<uint8_t> piece(chunk.size);
    return Unpack(chunk, piece.data()) && std::memcmp(piece.data(), bytes.data(), bytes.size()) == 0;
}

// Equal bytes always give the same piece, so two pieces kept alike hold the
// same bytes.
std::shared_ptr<ChunkStore::Chunk> MakeChunk(std::string_view bytes, uint64_t hash) {
    ZStream stream;
    const int rc = deflateInit2(&stream.zs, kLevel, Z_DEFLATED, kRawWindowBits, 8, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK)
        throw std::bad_alloc();
    stream.end = deflateEnd;
    auto chunk = std::make_shared<ChunkStore::Chunk>();
    chunk->hash = hash;
    chunk->size = static_cast<uint32_t>(bytes.size());
    const auto* in = reinterpret_cast<const Bytef*>(bytes.data());
    chunk->adler = static_cast<uint32_t>(adler32(adler32(0, nullptr, 0), in, chunk->size));
    // The bound and the flush marker: deflate never needs more.
    std::vector<uint8_t> out(deflateBound(&stream.zs, chunk->size) + 16);
    stream.zs.next_in = const_cast<Bytef*>(in);
    stream.zs.avail_in = chunk->size;
    stream.zs.next_out = out.data();
    stream.zs.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream.zs, Z_SYNC_FLUSH);
    if (result != Z_OK || stream.zs.avail_in != 0 || stream.zs.avail_out == 0)
        throw std::bad_alloc();
    chunk->deflated.assign(out.begin(), out.end() - stream.zs.avail_out);
    return chunk;
}

bool KeptAlike(const ChunkStore::Chunk& a, const ChunkStore::Chunk& b) {
    return a.size == b.size && a.deflated == b.deflated;
}

}  // namespace

ChunkStore::Writer::Writer(ChunkStore& store) : store_(store) {
    // What an earlier writer stored before memory ran out goes first.
    store_.Sweep();
}

void ChunkStore::Writer::Add(std::string_view bytes) {
    while (!bytes.empty()) {
        size_t length = current_.size();
        size_t taken = 0;
        if (length + kHashedBytes < kMinChunk) {
            taken = std::min(bytes.size(), kMinChunk - kHashedBytes - length);
            length += taken;
        }
        bool cut = false;
        while (taken < bytes.size() && !cut) {
            hash_ = (hash_ << 1) + kGear[static_cast<uint8_t>(bytes[taken])];
            ++taken;
            ++length;
            cut = (length >= kMinChunk && (hash_ >> kCutShift) == 0) || length == kMaxChunk;
        }
        current_.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        if (cut)
            EndChunk();
    }
}

void ChunkStore::Writer::EndChunk() {
    batch_.emplace_back(current_);
    batchBytes_ += current_.size();
    current_.clear();
    hash_ = 0;
    if (batchBytes_ >= kBatchBytes)
        StoreBatch();
}

void ChunkStore::Writer::StoreBatch() {
    struct Found {
        uint64_t hash = 0;
        std::shared_ptr<const Chunk> kept;
        std::shared_ptr<Chunk> made;
    };
    std::vector<Found> found(batch_.size());
    // Only reads the store: each piece is looked up, and deflated when it
    // is new to it.
    RunSideBySide(batch_.size(), Workers(), [&](size_t i) {
        const std::string_view bytes = batch_[i];
        Found& f = found[i];
        f.hash = HashOf(bytes);
        const auto [first, last] = store_.chunks_.equal_range(f.hash);
        for (auto it = first; it != last; ++it) {
            if (SameBytes(*it->second, bytes)) {
                f.kept = it->second;
                return;
            }
        }
        f.made = MakeChunk(bytes, f.hash);
    });
    sequence_.chunks.reserve(sequence_.chunks.size() + found.size());
    for (size_t i = 0; i < found.size(); ++i) {
        Found& f = found[i];
        if (!f.kept) {
            // The same piece twice in one batch is kept once.
            const auto [first, last] = store_.chunks_.equal_range(f.hash);
            for (auto it = first; it != last && !f.kept; ++it) {
                if (KeptAlike(*it->second, *f.made))
                    f.kept = it->second;
            }
            if (!f.kept) {
                store_.chunks_.emplace(f.hash, f.made);
                store_.bytes_ += f.made->deflated.size();
                f.kept = f.made;
            }
        }
        sequence_.chunks.push_back(f.kept);
        sequence_.size += batch_[i].size();
    }
    batch_.clear();
    batchBytes_ = 0;
}

ChunkStore::Sequence ChunkStore::Writer::Finish() {
    if (!current_.empty())
        EndChunk();
    StoreBatch();
    return std::move(sequence_);
}

ChunkStore::Sequence ChunkStore::Store(std::string_view bytes) {
    Writer writer(*this);
    writer.Add(bytes);
    return writer.Finish();
}

bool ChunkStore::Read(const Sequence& sequence, std::vector<uint8_t>& out) const {
    std::vector<uint8_t> bytes(sequence.size);
    std::vector<size_t> offsets(sequence.chunks.size());
    size_t offset = 0;
    for (size_t i = 0; i < sequence.chunks.size(); ++i) {
        offsets[i] = offset;
        offset += sequence.chunks[i]->size;
    }
    if (offset != bytes.size())
        return false;
    std::atomic<bool> ok = true;
    RunSideBySide(sequence.chunks.size(), Workers(), [&](size_t i) {
        if (!Unpack(*sequence.chunks[i], bytes.data() + offsets[i]))
            ok = false;
    });
    if (!ok)
        return false;
    out.swap(bytes);
    return true;
}

void ChunkStore::AppendZlib(const Sequence& sequence, std::vector<uint8_t>& out) const {
    size_t size = out.size() + sizeof kZlibHeader + sizeof kEmptyFinalBlock + 4;
    for (const std::shared_ptr<const Chunk>& chunk : sequence.chunks)
        size += chunk->deflated.size();
    out.reserve(size);
    out.insert(out.end(), std::begin(kZlibHeader), std::end(kZlibHeader));
    uLong adler = adler32(0, nullptr, 0);
    for (const std::shared_ptr<const Chunk>& chunk : sequence.chunks) {
        out.insert(out.end(), chunk->deflated.begin(), chunk->deflated.end());
        adler = adler32_combine(adler, chunk->adler, static_cast<z_off_t>(chunk->size));
    }
    out.insert(out.end(), std::begin(kEmptyFinalBlock), std::end(kEmptyFinalBlock));
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>((adler >> shift) & 0xFF));
}

bool ChunkStore::Equals(const Sequence& sequence, std::string_view bytes) const {
    if (sequence.size != bytes.size())
        return false;
    for (const std::shared_ptr<const Chunk>& chunk : sequence.chunks) {
        if (chunk->size > bytes.size() || !SameBytes(*chunk, bytes.substr(0, chunk->size)))
            return false;
        bytes.remove_prefix(chunk->size);
    }
    return bytes.empty();
}

void ChunkStore::Sweep() {
    for (auto it = chunks_.begin(); it != chunks_.end();) {
        if (it->second.use_count() == 1) {
            bytes_ -= it->second->deflated.size();
            it = chunks_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace km
