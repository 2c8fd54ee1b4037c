// The server form of a project: the XML text's length as 8 little-endian
// bytes, then the text deflated into one zlib stream at level 6.

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>
#include <string>

#include "core/GzipStream.h"
#include "core/ZlibSlices.h"
#include "model/Project.h"
#include "model/xml/XMLSerializer.h"
#include "model/xml/XmlKeptContent.h"
#include "model/xml/XmlStreamReader.h"

namespace km {

namespace {

// This is the size of the little-endian length prefix that comes before the deflated text.
constexpr size_t kLengthBytes = 8;

// Ends a zlib stream however the inflation ends.
struct InflateStream {
    z_stream zs{};
    bool open = false;
    ~InflateStream() {
        if (open)
            inflateEnd(&zs);
    }
};

}  // namespace

// out is cleared first and cleared again on every failure: the text could not be made, the
// deflation failed, or memory ran out. A false result therefore never leaves a partial form
// behind.
bool XMLSerializer::Compress(std::vector<uint8_t>& out) const {
    out.clear();
    try {
        std::string text;
        if (!Text(false, text))
            return false;
        // The length prefix must be in out before the deflated bytes are appended after it.
        StartServerForm(text.size(), out);
        // Deflated side by side: one thread took most of a large project's
        // upload for this alone.
        if (DeflateZlibInSlices(text, out))
            return true;
    } catch (const std::bad_alloc&) {
    }
    out.clear();
    return false;
}

ReadResult XMLSerializer::Decompress(std::span<const uint8_t> bytes) {
    // Input too short to hold the prefix leaves no earlier content behind: the project is reset
    // and the kept document emptied before the error is returned.
    if (bytes.size() < kLengthBytes) {
        project_->Reset();
        *kept_ = XmlKeptDocument();
        ReadResult result;
        result.code = kXmlReadNoProject;
        result.text = "the server form is shorter than its length";
        return result;
    }
    // Only the low 32 bits count; the writer never sets the others.
    const size_t n = static_cast<size_t>(bytes[0]) | static_cast<size_t>(bytes[1]) << 8 |
                     static_cast<size_t>(bytes[2]) << 16 | static_cast<size_t>(bytes[3]) << 24;
    XmlReadSource source;
    source.kind = XmlReadSource::Kind::Zlib;
    source.bytes = std::string_view(reinterpret_cast<const char*>(bytes.data()) + kLengthBytes,
                                    bytes.size() - kLengthBytes);
    // The inflation limit is the declared length, capped at kMaxInflatedBytes.
    source.inflateLimit = std::min(n, kMaxInflatedBytes);
    return ReadProjectXml(source, *project_, *kept_);
}

// The length is written low byte first over all 8 bytes. For example, 300 is written as 2C 01 00
// 00 00 00 00 00.
void XMLSerializer::StartServerForm(uint64_t textLength, std::vector<uint8_t>& out) {
    for (size_t i = 0; i < kLengthBytes; ++i)
        out.push_back(static_cast<uint8_t>(textLength >> (8 * i)));
}

bool XMLSerializer::ServerFormText(std::span<const uint8_t> bytes,
                                   const std::function<void(std::string_view)>& sink) {
    // avail_in is a uInt, so compressed input longer than UINT_MAX cannot be handed over in one go
    // and is refused.
    if (bytes.size() < kLengthBytes || bytes.size() - kLengthBytes > UINT_MAX)
        return false;
    // Once open is set, the guard's destructor calls inflateEnd on every return and on a thrown
    // bad_alloc.
    InflateStream stream;
    const int init = inflateInit(&stream.zs);
    if (init == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (init != Z_OK)
        return false;
    stream.open = true;
    stream.zs.next_in = const_cast<Bytef*>(bytes.data() + kLengthBytes);
    stream.zs.avail_in = static_cast<uInt>(bytes.size() - kLengthBytes);
    // Output is passed to the sink in pieces of at most 256 KiB; the declared length is not
    // checked here.
    std::string piece(size_t{256} << 10, '\0');
    for (;;) {
        stream.zs.next_out = reinterpret_cast<Bytef*>(piece.data());
        stream.zs.avail_out = static_cast<uInt>(piece.size());
        const int rc = inflate(&stream.zs, Z_NO_FLUSH);
        if (rc == Z_MEM_ERROR)
            throw std::bad_alloc();
        if (rc != Z_OK && rc != Z_STREAM_END)
            return false;
        sink(std::string_view(piece.data(), piece.size() - stream.zs.avail_out));
        if (rc == Z_STREAM_END)
            return true;
        // All the input has been taken and output room is left, yet the stream has not ended: it
        // is truncated, and no further call could progress.
        if (stream.zs.avail_in == 0 && stream.zs.avail_out != 0)
            return false;
    }
}

}  // namespace km
