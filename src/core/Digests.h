#pragma once
// MD5 fingerprints: of a whole file (to notice that someone else changed a
// project file) and of a text (to turn a pass phrase into a key). Digests
// are written as 32 lower-case hexadecimal digits.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace km {

// length 0 means that bytes is a zero-terminated text, digested up to its
// NUL (a null pointer digests nothing).
std::string Md5Hex(const void* bytes, size_t length);
// The text up to its first NUL.
std::string Md5Hex(const std::string& text);

// Digests the whole content of an open file from its start. On failure the
// result is false and digest is left as it was; the file's position ends
// after what was read.
bool ComputeFileMd5(std::FILE* file, std::string& digest);

// The digest of bytes that arrive in pieces (a file while it is written),
// the same as Md5Hex of them all at once.
class Md5Stream {
public:
    Md5Stream();
    ~Md5Stream();
    Md5Stream(const Md5Stream&) = delete;
    Md5Stream& operator=(const Md5Stream&) = delete;

    void Add(const void* bytes, size_t length);
    // The digest of everything added; empty when the digest failed. Ends
    // the stream.
    std::string Finish();

private:
    struct Context;
    std::unique_ptr<Context> context_;
    bool failed_ = false;
};

}  // namespace km
