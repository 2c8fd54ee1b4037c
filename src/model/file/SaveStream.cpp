#include "model/file/SaveStream.h"

#include <string_view>
#include <utility>

#include "platform/IdleCores.h"
#include "platform/SafeFile.h"

namespace km {

namespace {
// Compressed output is written in blocks of about this size rather than in
// zlib's many small ones.
constexpr size_t kCompressedBlock = size_t{1} << 20;
// Text is deflated in slices of at most this size.
constexpr size_t kDeflatedSlice = size_t{4} << 20;
}  // namespace

SaveStream::SaveStream(SafeFileWriter& writer, bool compress)
    // A thread of its own for the digest only where a core is idle beside
    // the writer's.
    : writer_(writer), compress_(compress), digest_(std::make_unique<DigestQueue>(IdleCores() >= 2)) {}

bool SaveStream::Add(std::string& text) {
    if (!ok_)
        return false;
    if (!compress_)
        return Out(text);
    // A long text is deflated slice by slice, each slice's output written
    // before the next: the compressed form of a text of a hundred megabytes
    // is then never gathered whole. The bytes are the same however the
    // input is cut.
    const std::string_view plain(text);
    size_t at = 0;
    do {
        ok_ = deflater_.Add(plain.substr(at, kDeflatedSlice), compressed_);
        if (ok_ && compressed_.size() >= kCompressedBlock)
            ok_ = Out(compressed_);
        at += kDeflatedSlice;
    } while (ok_ && at < plain.size());
    return ok_;
}

bool SaveStream::Finish(std::future<std::string>& md5) {
    if (ok_ && compress_)
        ok_ = deflater_.Finish(compressed_) && Out(compressed_);
    if (!ok_)
        return false;
    md5 = DigestQueue::FinishLater(std::move(digest_));
    return true;
}

bool SaveStream::Out(std::string& bytes) {
    ok_ = ok_ && writer_.Write(bytes.data(), bytes.size());
    if (ok_)
        digest_->Add(bytes);
    bytes.clear();
    return ok_;
}

}  // namespace km
