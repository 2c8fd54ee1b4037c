/*
 * Works out MD5 digests through OpenSSL's EVP interface in three ways: a buffer at once, an open
 * file streamed from its start in 1 MiB blocks, and pieces added over time through Md5Stream. Each
 * way ends in BytesToHex of the raw digest. An OpenSSL failure gives an empty string, or false for
 * a file. Md5Stream keeps its OpenSSL context behind a private struct, and its failed_ flag also
 * marks a stream already finished.
 */
#include "core/Digests.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/TextEncoding.h"

namespace km {
namespace {

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

DigestContext NewMd5Context() {
    DigestContext ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (ctx && EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
        ctx.reset();
    return ctx;
}

std::string FinishHex(EVP_MD_CTX* ctx) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx, md, &size) != 1)
        return {};
    return BytesToHex(md, size);
}

// The file's length as the file system reports it, after pending writes.
bool FileLength(std::FILE* file, unsigned long long& length) {
    struct stat st {};
    // The flush comes before fstat so that writes still held in the stdio buffer count in the
    // reported length.
    if (std::fflush(file) != 0 || fstat(fileno(file), &st) != 0)
        return false;
    // Only a regular file's st_size is taken as its length; a pipe or device makes the digest
    // fail.
    if (!S_ISREG(st.st_mode))
        return false;
    length = static_cast<unsigned long long>(st.st_size);
    return true;
}

}  // namespace

std::string Md5Hex(const void* bytes, size_t length) {
    if (length == 0 && bytes)
        length = std::strlen(static_cast<const char*>(bytes));
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // With length 0, an empty literal is passed instead of bytes, which may be null.
    const void* data = length ? bytes : "";
    if (EVP_Digest(data, length, md, &size, EVP_md5(), nullptr) != 1)
        return {};
    return BytesToHex(md, size);
}

std::string Md5Hex(const std::string& text) {
    return Md5Hex(text.c_str(), 0);
}

bool ComputeFileMd5(std::FILE* file, std::string& digest) {
    if (!file || std::fseek(file, 0, SEEK_SET) != 0)
        return false;
    unsigned long long remaining = 0;
    if (!FileLength(file, remaining))
        return false;
    DigestContext ctx = NewMd5Context();
    if (!ctx)
        return false;
    // Streamed in large blocks rather than read whole: the digest is the
    // same and a big project file does not need its size in memory.
    std::vector<unsigned char> block(1 << 20);
    while (remaining > 0) {
        size_t want = remaining < block.size() ? size_t(remaining) : block.size();
        size_t got = std::fread(block.data(), 1, want, file);
        // A short read, such as from a file that shrank or a read error, fails the digest rather
        // than hashing part of the file.
        if (got != want)
            return false;
        if (EVP_DigestUpdate(ctx.get(), block.data(), got) != 1)
            return false;
        remaining -= got;
    }
    std::string hex = FinishHex(ctx.get());
    if (hex.empty())
        return false;
    digest = std::move(hex);
    return true;
}

struct Md5Stream::Context {
    DigestContext ctx = NewMd5Context();
};

Md5Stream::Md5Stream() : context_(std::make_unique<Context>()) {
    // When the context could not be made or initialised, Add does nothing and Finish returns an
    // empty string.
    failed_ = !context_->ctx;
}

Md5Stream::~Md5Stream() = default;

void Md5Stream::Add(const void* bytes, size_t length) {
    if (!failed_ && length > 0 && EVP_DigestUpdate(context_->ctx.get(), bytes, length) != 1)
        failed_ = true;
}

std::string Md5Stream::Finish() {
    if (failed_)
        return {};
    failed_ = true;  // nothing more can be added to a finished digest
    return FinishHex(context_->ctx.get());
}

}  // namespace km
