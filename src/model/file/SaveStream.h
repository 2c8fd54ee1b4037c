#pragma once
// What a save writes, taken piece by piece as it is built: compressed when
// the file is, written into the temporary that will replace the file, and
// digested as it is written, so that the merger's base knows exactly the
// bytes on disk without holding them whole or a second pass once the file
// is done.

#include <future>
#include <memory>
#include <string>

#include "core/GzipStream.h"
#include "model/file/DigestQueue.h"

namespace km {

class SafeFileWriter;

class SaveStream {
public:
    // writer: opened; compress: the gzip form.
    SaveStream(SafeFileWriter& writer, bool compress);

    // Takes the text that follows (it may be moved away). False once
    // anything failed (write, compression); the writer then holds its error.
    bool Add(std::string& text);
    // Writes what compression still holds; md5 becomes the digest of every
    // byte written, which may still be in the making.
    bool Finish(std::future<std::string>& md5);

private:
    // Writes the bytes and tells the digest that they are there.
    bool Out(std::string& bytes);

    SafeFileWriter& writer_;
    bool compress_;
    GzipDeflater deflater_;
    std::string compressed_;  // gathered into larger writes
    std::unique_ptr<DigestQueue> digest_;
    bool ok_ = true;
};

}  // namespace km
