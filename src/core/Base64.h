#pragma once
// Standard Base64 (RFC 4648 alphabet and padding) on one line, as it is
// carried inside project XML.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace km {

std::string Base64Encode(const void* bytes, size_t length);
// Text that is not Base64 yields what could be decoded before the fault,
// possibly nothing.
std::vector<uint8_t> Base64Decode(std::string_view text);

}  // namespace km
