/*
 * Converts a GUID to and from its 16 memory bytes, with Data1 to Data3 little-endian, and builds
 * ordering, hashing and new random GUIDs on those bytes.
 */
#include "platform/Guid.h"

#include <openssl/rand.h>

#include <random>

namespace km {

std::array<uint8_t, 16> Guid::Bytes() const {
    std::array<uint8_t, 16> b{};
    for (int i = 0; i < 4; ++i)
        b[i] = uint8_t(Data1 >> (8 * i));
    for (int i = 0; i < 2; ++i)
        b[4 + i] = uint8_t(Data2 >> (8 * i));
    for (int i = 0; i < 2; ++i)
        b[6 + i] = uint8_t(Data3 >> (8 * i));
    for (int i = 0; i < 8; ++i)
        b[8 + i] = Data4[i];
    return b;
}

Guid Guid::FromBytes(const uint8_t* b) {
    Guid g;
    g.Data1 = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    g.Data2 = uint16_t(b[4] | b[5] << 8);
    g.Data3 = uint16_t(b[6] | b[7] << 8);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = b[8 + i];
    return g;
}

bool operator<(const Guid& a, const Guid& b) {
    auto x = a.Bytes();
    auto y = b.Bytes();
    return std::memcmp(x.data(), y.data(), 16) < 0;
}

Guid NewGuid() {
    uint8_t b[16];
    if (RAND_bytes(b, sizeof b) != 1) {
        // OpenSSL's generator is not seeded: fall back to the OS source.
        std::random_device rd;
        for (auto& x : b)
            x = uint8_t(rd());
    }
    Guid g = Guid::FromBytes(b);
    // The top four bits of Data3 become 4 (version 4) and the top two bits of Data4[0] become 10
    // (the RFC 4122 variant); e.g. a Data3 of 0xABCD becomes 0x4BCD.
    g.Data3 = uint16_t((g.Data3 & 0x0FFF) | 0x4000);
    g.Data4[0] = uint8_t((g.Data4[0] & 0x3F) | 0x80);
    return g;
}

size_t GuidHash::operator()(const Guid& g) const noexcept {
    auto b = g.Bytes();
    uint64_t lo, hi;
    std::memcpy(&lo, b.data(), 8);
    std::memcpy(&hi, b.data() + 8, 8);
    // Folds the two 8-byte halves into one word: the low half is multiplied by an odd constant and
    // then XORed with the high half.
    return size_t(lo * 0x9E3779B97F4A7C15ull ^ hi);
}

}  // namespace km
