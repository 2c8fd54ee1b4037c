#pragma once
// What each UTF-16 code unit becomes in the code page, remembered once it
// has been converted, so that a text converts with one look-up a unit
// instead of a conversion call. Windows' code pages keep no state between
// characters, so the units' bytes, put together, are the text's bytes.
// The table (256 KiB) is made on the first unit remembered.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace km {

class UnitEncodings {
public:
    // Longer encodings are not remembered: they convert every time.
    static constexpr size_t kMaxBytes = 3;

    struct Entry {
        char bytes[kMaxBytes];
        // kKnown, kKept, and the length in the bits above them.
        uint8_t state;

        // The unit comes back unchanged from its bytes.
        bool Kept() const { return (state & kKept) != 0; }
        std::string_view Bytes() const { return {bytes, static_cast<size_t>(state >> kLengthShift)}; }
    };

    // The unit's entry, or nullptr when it has not been converted.
    const Entry* Find(char16_t unit) const {
        const Entry* entry = entries_ ? &entries_[unit] : nullptr;
        return entry && (entry->state & kKnown) ? entry : nullptr;
    }
    void Remember(char16_t unit, std::string_view bytes, bool kept);
    void Forget() { entries_.reset(); }

private:
    static constexpr uint8_t kKnown = 1;
    static constexpr uint8_t kKept = 2;
    static constexpr int kLengthShift = 2;

    std::unique_ptr<Entry[]> entries_;
};

}  // namespace km
