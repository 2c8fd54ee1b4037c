#include "model/ImageDigest.h"

#include <atomic>
#include <system_error>

#include "core/Digests.h"

namespace km {

namespace {

// Below this a thread costs more than the hash.
constexpr size_t kHashAwayFrom = size_t{1} << 20;

std::string Hash(const uint8_t* data, size_t size) {
    try {
        return size == 0 ? Md5Hex(std::string()) : Md5Hex(data, size);
    } catch (...) {
        return {};  // matches no digest: the step is refused, not applied blind
    }
}

uint64_t NextSerial() {
    static std::atomic<uint64_t> serial{0};
    return ++serial;
}

}  // namespace

ImageDigest ImageDigest::Start(const uint8_t* data, size_t size) {
    return Start(std::shared_ptr<const std::vector<uint8_t>>(), data, size);
}

ImageDigest ImageDigest::Start(std::shared_ptr<const std::vector<uint8_t>> image) {
    const uint8_t* data = image->data();
    const size_t size = image->size();
    return Start(std::move(image), data, size);
}

ImageDigest ImageDigest::Start(std::shared_ptr<const std::vector<uint8_t>> keep, const uint8_t* data,
                               size_t size) {
    ImageDigest digest;
    digest.serial_ = NextSerial();
    if (size >= kHashAwayFrom) {
        try {
            // The image goes as soon as it is hashed: the task itself lives
            // as long as anyone holds the digest (every step of the stacks).
            digest.hex_ = std::async(std::launch::async, [keep = std::move(keep), data, size]() mutable {
                              std::string hex = Hash(data, size);
                              keep.reset();
                              return hex;
                          }).share();
            return digest;
        } catch (const std::system_error&) {
            // No thread to be had: hashed here below.
        }
    }
    std::promise<std::string> done;
    done.set_value(Hash(data, size));
    digest.hex_ = done.get_future().share();
    return digest;
}

const std::string& ImageDigest::Hex() const {
    static const std::string none;
    return hex_.valid() ? hex_.get() : none;
}

void ImageDigest::Wait() const {
    if (hex_.valid())
        hex_.wait();
}

}  // namespace km
