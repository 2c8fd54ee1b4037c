#pragma once
// The digest of an undo image. A large project's image takes longer to
// hash than to make, and a step needs its digest only when it is applied,
// so a large image is hashed on another thread while the user goes on.

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace km {

class ImageDigest {
public:
    ImageDigest() = default;
    // Starts hashing `size` bytes at `data`, which stay unchanged and alive
    // until Wait() or Hex() returned (the undo history keeps them).
    static ImageDigest Start(const uint8_t* data, size_t size);
    // The same for an image the hash shares, so that its holder may let it
    // go at once.
    static ImageDigest Start(std::shared_ptr<const std::vector<uint8_t>> image);

    bool IsValid() const { return hex_.valid(); }
    // The 32 hexadecimal digits, waiting for the hash if it still runs;
    // empty for a digest never started or one that could not be worked out.
    const std::string& Hex() const;
    void Wait() const;
    // True when both are the digest of one Start: of the same bytes, so
    // they match without waiting for the hash.
    bool SameAs(const ImageDigest& other) const { return serial_ != 0 && serial_ == other.serial_; }
    // Which Start this is: one number per image hashed in the process.
    uint64_t Serial() const { return serial_; }

private:
    static ImageDigest Start(std::shared_ptr<const std::vector<uint8_t>> keep, const uint8_t* data,
                             size_t size);

    std::shared_future<std::string> hex_;
    uint64_t serial_ = 0;
};

}  // namespace km
