#include "model/file/SaveStream.h"

#include <utility>

#include "platform/IdleCores.h"
#include "platform/SafeFile.h"

namespace km {

namespace {
// Compressed output is written in blocks of about this size rather than in
// zlib's many small ones.
constexpr size_t kCompressedBlock = size_t{1} << 20;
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
    ok_ = deflater_.Add(text, compressed_);
    if (ok_ && compressed_.size() >= kCompressedBlock)
        ok_ = Out(compressed_);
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
