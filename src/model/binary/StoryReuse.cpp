/*
 * Matches records in a newly read image against the spans noted for present stories, so that the
 * reader can take an existing Story wherever the bytes are identical. Take first tries the span
 * after the one taken last, because records tend to recur in order. Failing that, it looks up the
 * first 16 bytes in a hash index that is built on the first miss, and compares at most
 * kMaxCandidates spans in full. Use marks a span as taken, so each story is handed out once, and
 * records it so that RecordOf can later return the story's bytes. The spans index into the image,
 * so both must stay unchanged while the object is in use.
 */
#include "model/binary/StoryReuse.h"

#include <cstring>

namespace km {

namespace {

// Records are told apart by their first bytes (the story's ID and name);
// where many start alike, only so many are compared in full.
constexpr size_t kStartBytes = 16;
// Caps the full comparisons per lookup, so many records with the same start cannot make each
// lookup scan them all; a match past the cap is not found, and Take returns null.
constexpr int kMaxCandidates = 16;

// Reads the first 16 bytes as two 64-bit words through memcpy, which avoids unaligned loads. Each
// word is multiplied by its own constant, and the high bits are folded down. Equal starts always
// hash alike; a collision between different starts is settled by the full compare in Matches.
uint64_t StartHash(const uint8_t* bytes) {
    uint64_t w[2];
    std::memcpy(w, bytes, sizeof w);
    const uint64_t h = w[0] * 0x9E3779B97F4A7C15ull ^ w[1] * 0xC2B2AE3D27D4EB4Full;
    return h ^ (h >> 31);
}

}  // namespace

StoryReuse::StoryReuse(std::span<const uint8_t> image, std::vector<StorySpan> spans)
    : image_(image), spans_(std::move(spans)), used_(spans_.size(), false) {}

// A span qualifies only if it is unused, lies inside the image, is non-empty, and its bytes equal
// the first bytes of ahead; any bytes in ahead after the record are ignored.
bool StoryReuse::Matches(size_t index, std::span<const uint8_t> ahead) const {
    const StorySpan& span = spans_[index];
    const size_t length = span.end - span.begin;
    return !used_[index] && span.end <= image_.size() && span.begin < span.end && ahead.size() >= length &&
           std::memcmp(image_.data() + span.begin, ahead.data(), length) == 0;
}

// Also moves next_ past this index, so the next Take tries the following span first, even when
// this one was found through the hash index.
std::shared_ptr<Story> StoryReuse::Use(size_t index, size_t& length) {
    used_[index] = true;
    taken_[spans_[index].story.get()] = index;
    next_ = index + 1;
    length = spans_[index].end - spans_[index].begin;
    return spans_[index].story;
}

// A story never handed out has no entry and gets an empty span.
std::span<const uint8_t> StoryReuse::RecordOf(const Story& story) const {
    auto found = taken_.find(&story);
    if (found == taken_.end())
        return {};
    const StorySpan& span = spans_[found->second];
    return image_.subspan(span.begin, span.end - span.begin);
}

// Spans shorter than 16 bytes, or running past the image, stay out of the index; only the
// sequential try can find them.
void StoryReuse::IndexByStart() {
    indexed_ = true;
    byStart_.reserve(spans_.size());
    for (size_t i = 0; i < spans_.size(); ++i) {
        const StorySpan& span = spans_[i];
        if (span.end - span.begin >= kStartBytes && span.end <= image_.size())
            byStart_.emplace(StartHash(image_.data() + span.begin), i);
    }
}

std::shared_ptr<Story> StoryReuse::Take(std::span<const uint8_t> ahead, size_t& length) {
    // When spans 0, 1, 2 come back in order, each call matches next_ at once and the index is
    // never built.
    if (next_ < spans_.size() && Matches(next_, ahead))
        return Use(next_, length);
    if (ahead.size() < kStartBytes)
        return nullptr;
    if (!indexed_)
        IndexByStart();
    auto [at, end] = byStart_.equal_range(StartHash(ahead.data()));
    for (int tried = 0; at != end && tried < kMaxCandidates; ++at, ++tried) {
        if (Matches(at->second, ahead))
            return Use(at->second, length);
    }
    return nullptr;
}

}  // namespace km
