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
// The same text appended to `out`: a large value goes straight into the
// text that carries it, without a copy of its own beside it.
void AppendBase64(std::string& out, const void* bytes, size_t length);
// The length of the Base64 text of `length` bytes.
constexpr size_t Base64Length(size_t length) {
    return 4 * ((length + 2) / 3);
}
// Text that is not Base64 yields what could be decoded before the fault,
// possibly nothing.
std::vector<uint8_t> Base64Decode(std::string_view text);

}  // namespace km
