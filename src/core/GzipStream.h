#pragma once
// One gzip stream in memory (the wrapper of compressed XML files).

#include <cstddef>
#include <string>

namespace km {

// Inflated XML is never allowed to grow past this: a small hostile file must
// not be able to take all memory.
constexpr size_t kMaxInflatedBytes = size_t{512} << 20;

// Inflates a whole gzip stream. False on corrupt or truncated data, on
// output beyond `limit`, and when memory runs out.
bool InflateGzip(const std::string& compressed, std::string& out, size_t limit = kMaxInflatedBytes);
// Deflates into one gzip stream at level 6.
bool DeflateGzip(const std::string& plain, std::string& out);

}  // namespace km
