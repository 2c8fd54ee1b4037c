#pragma once
// Undo images of a large project differ from the present one in a few
// records only. Writing an image can note where each story's record lies
// (`StorySpan`); reading another image with a `StoryReuse` over those
// notes hands back the present story wherever the image holds the very
// same bytes, instead of building it anew: those bytes read back as the
// story already is.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace km {

class Story;

struct StorySpan {
    std::shared_ptr<Story> story;
    size_t begin = 0;
    size_t end = 0;
};

class StoryReuse {
public:
    // `image` is the image the spans were noted in; both stay unchanged
    // while the reuse is in use.
    StoryReuse(std::span<const uint8_t> image, std::vector<StorySpan> spans);

    // The present story whose record equals the bytes at the start of
    // `ahead`, with the record's length; null when there is none. Each
    // story is handed out once.
    std::shared_ptr<Story> Take(std::span<const uint8_t> ahead, size_t& length);
    // The record of a story handed out, for reading it anew where the
    // present story cannot stand for it.
    std::span<const uint8_t> RecordOf(const Story& story) const;

private:
    bool Matches(size_t index, std::span<const uint8_t> ahead) const;
    std::shared_ptr<Story> Use(size_t index, size_t& length);
    void IndexByStart();

    std::span<const uint8_t> image_;
    std::vector<StorySpan> spans_;
    std::vector<bool> used_;
    // Records usually come back in the order they were written: the one
    // after the last taken is tried first, the index by first bytes after.
    size_t next_ = 0;
    bool indexed_ = false;
    std::unordered_multimap<uint64_t, size_t> byStart_;
    std::unordered_map<const Story*, size_t> taken_;
};

}  // namespace km
