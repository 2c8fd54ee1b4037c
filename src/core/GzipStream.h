#pragma once
// One gzip stream in memory (the wrapper of compressed XML files).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace km {

// Inflated XML is never allowed to grow past this: a small hostile file must
// not be able to take all memory.
constexpr size_t kMaxInflatedBytes = size_t{512} << 20;

// Inflates a whole gzip stream. False on corrupt or truncated data, on
// output beyond `limit`, and when memory runs out.
bool InflateGzip(const std::string& compressed, std::string& out, size_t limit = kMaxInflatedBytes);
// Deflates into one gzip stream at level 6.
bool DeflateGzip(const std::string& plain, std::string& out);

// Deflates text that arrives in pieces into exactly the bytes DeflateGzip
// gives for all of it at once (zlib's output does not depend on how its
// input is cut), so that a large file need not be held whole to be saved.
class GzipDeflater {
public:
    GzipDeflater();
    ~GzipDeflater();
    GzipDeflater(const GzipDeflater&) = delete;
    GzipDeflater& operator=(const GzipDeflater&) = delete;

    // Appends what the stream gives for `plain` so far to out (often
    // nothing). False on a zlib failure, or beyond what DeflateGzip takes.
    bool Add(std::string_view plain, std::string& out);
    // Appends the rest of the stream and its trailer.
    bool Finish(std::string& out);

private:
    bool Run(int flush, std::string& out);

    struct Stream;
    std::unique_ptr<Stream> stream_;
    size_t total_ = 0;
    bool failed_ = false;
};

}  // namespace km
