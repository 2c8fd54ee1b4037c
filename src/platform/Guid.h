#pragma once
// A 16-byte GUID held in Windows memory order: Data1 to Data3 little-endian,
// Data4 as given. Binary files and merge ordering depend on these bytes.

#include <array>
#include <compare>
#include <cstdint>
#include <cstring>
#include <functional>

namespace km {

struct Guid {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    std::array<uint8_t, 8> Data4{};

    // The 16 bytes as stored in memory on Windows.
    std::array<uint8_t, 16> Bytes() const;
    static Guid FromBytes(const uint8_t* bytes16);

    bool IsNil() const { return *this == Guid{}; }
    bool operator==(const Guid&) const = default;
};

// Orders by the 16 memory bytes as unsigned bytes (the merge's order).
bool operator<(const Guid& a, const Guid& b);

// A new random GUID (version 4) from OpenSSL's generator.
Guid NewGuid();

struct GuidHash {
    size_t operator()(const Guid& g) const noexcept;
};

}  // namespace km
