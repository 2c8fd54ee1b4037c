/*
 * Remembers a unit's bytes in a 65536-entry table made on first use, packing the known flag, the
 * kept flag and the length into state.
 */
#include "platform/UnitEncodings.h"

#include <algorithm>

namespace km {

void UnitEncodings::Remember(char16_t unit, std::string_view bytes, bool kept) {
    if (bytes.size() > kMaxBytes)
        return;
    if (!entries_)
        entries_ = std::make_unique<Entry[]>(0x10000);
    Entry& entry = entries_[unit];
    std::copy(bytes.begin(), bytes.end(), entry.bytes);
    // Example: three bytes, kept: 1 | 2 | 3 << 2 = 15, and Bytes() reads 15 >> 2 = 3.
    entry.state = static_cast<uint8_t>(kKnown | (kept ? kKept : 0) | bytes.size() << kLengthShift);
}

}  // namespace km
