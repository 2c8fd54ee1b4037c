// The server form of a project: the XML text's length as 8 little-endian
// bytes, then the text deflated into one zlib stream at level 6.

#include <libxml/tree.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

#include "core/GzipStream.h"
#include "model/xml/ProjectXmlParse.h"
#include "model/xml/XmlProjectTree.h"

namespace km {

namespace {

constexpr size_t kLengthBytes = 8;

// Inflates a zlib stream into at most `limit` bytes, growing the output as
// the data arrive, so a length field that promises far more than the
// stream holds allocates nothing beyond what it holds. Bytes after the end
// of the stream are ignored, as a one-shot uncompress would.
bool InflateZlib(std::span<const uint8_t> input, size_t limit, std::string& out)
{
    if (input.size() > UINT_MAX)
        return false;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = const_cast<Bytef*>(input.data());
    zs.avail_in = static_cast<uInt>(input.size());
    std::string text;
    int rc = Z_OK;
    bool ok = true;
    try {
        size_t capacity = std::min(limit, std::max<size_t>(size_t{64} << 10, input.size() * 4));
        for (;;) {
            text.resize(capacity);
            const size_t before = zs.total_out;
            const size_t room = std::min<size_t>(capacity - before, UINT_MAX);
            zs.next_out = reinterpret_cast<Bytef*>(text.data() + before);
            zs.avail_out = static_cast<uInt>(room);
            rc = inflate(&zs, Z_NO_FLUSH);
            if (rc == Z_STREAM_END)
                break;
            if (rc != Z_OK && rc != Z_BUF_ERROR) {
                ok = false;
                break;
            }
            if (zs.avail_out > 0) {
                // Input ran out before the end of the stream.
                ok = false;
                break;
            }
            if (capacity == limit) {
                ok = false;  // more text than the length field or the cap allow
                break;
            }
            capacity = capacity > limit / 2 ? limit : capacity * 2;
        }
        text.resize(zs.total_out);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    inflateEnd(&zs);
    if (!ok)
        return false;
    out.swap(text);
    return true;
}

}  // namespace

bool XmlProjectTree::Compress(std::vector<uint8_t>& out) const
{
    xmlSetBufferAllocationScheme(XML_BUFFER_ALLOC_DOUBLEIT);
    xmlChar* dump = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(document_, &dump, &size, "UTF-8");
    if (!dump) {
        out.clear();
        return false;
    }
    bool ok = false;
    try {
        const uLong length = static_cast<uLong>(size);
        const uLong bound = compressBound(length);
        // Sized without being filled: only what zlib writes is touched.
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[kLengthBytes + bound]);
        const uint64_t n = static_cast<uint64_t>(static_cast<int64_t>(size));
        for (size_t i = 0; i < kLengthBytes; ++i)
            buffer[i] = static_cast<uint8_t>(n >> (8 * i));
        uLongf written = bound;
        ok = compress2(buffer.get() + kLengthBytes, &written, dump, length, 6) == Z_OK;
        out.assign(buffer.get(), buffer.get() + kLengthBytes + (ok ? written : 0));
    } catch (const std::bad_alloc&) {
        out.clear();
        ok = false;
    }
    xmlFree(dump);
    return ok;
}

bool XmlProjectTree::Decompress(std::span<const uint8_t> bytes)
{
    NewEmptyDocument();
    if (bytes.size() < kLengthBytes)
        return false;
    // Only the low 32 bits count; the writer never sets the others.
    const size_t n = static_cast<size_t>(bytes[0]) | static_cast<size_t>(bytes[1]) << 8 |
                     static_cast<size_t>(bytes[2]) << 16 | static_cast<size_t>(bytes[3]) << 24;
    std::string text;
    if (!InflateZlib(bytes.subspan(kLengthBytes), std::min(n, kMaxInflatedBytes), text))
        return false;
    xmlDocPtr doc = ParseProjectXml(text);
    if (!doc)
        return false;
    SetDocument(doc);
    return true;
}

}  // namespace km
