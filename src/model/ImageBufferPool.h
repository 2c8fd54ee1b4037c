#pragma once
// A spare buffer for undo images. A large project's image is tens of
// megabytes, and memory fresh from the system costs a page fault per page
// when first written; on some machines that costs more than writing the
// image itself. The history shares each recorded image with its digest,
// which may be the last to let it go, on another thread: the buffer then
// comes back here instead of going back to the system, and the next image
// is written into memory already in place. An owner that has its room
// otherwise wants no spare (see WantSpare).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace km {

class ImageBufferPool {
public:
    ImageBufferPool();

    // `image` as a shared image whose buffer returns to the pool when its
    // last holder lets it go.
    std::shared_ptr<std::vector<uint8_t>> Share(std::vector<uint8_t>&& image);
    // Gives `buffer`, which is about to be written anew, room for `size`
    // bytes: the spare when that is larger, and more room when it is still
    // short. The buffer's content is not kept.
    void Refill(std::vector<uint8_t>& buffer, size_t size);
    // Whether the owner is a buffer short for its next image: only then is
    // an image let go kept as the spare. Not wanted, the spare goes back to
    // the system at once and so does every image let go, so that what the
    // owner holds between its steps is what the next step writes into.
    void WantSpare(bool wanted);
    // The room the spare holds (for tests).
    size_t SpareCapacity() const;

private:
    struct Spare {
        mutable std::mutex mutex;
        std::vector<uint8_t> buffer;
        bool wanted = true;
    };
    // Shared with the images handed out, so that an image let go after
    // its history is gone still finds where to return.
    std::shared_ptr<Spare> spare_;
};

}  // namespace km
