// The server form of a project: the XML text's length as 8 little-endian
// bytes, then the text deflated into one zlib stream at level 6.

#include <algorithm>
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

constexpr size_t kLengthBytes = 8;

}  // namespace

bool XMLSerializer::Compress(std::vector<uint8_t>& out) const {
    out.clear();
    try {
        std::string text;
        if (!Text(false, text))
            return false;
        const uint64_t n = text.size();
        for (size_t i = 0; i < kLengthBytes; ++i)
            out.push_back(static_cast<uint8_t>(n >> (8 * i)));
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
    source.inflateLimit = std::min(n, kMaxInflatedBytes);
    return ReadProjectXml(source, *project_, *kept_);
}

}  // namespace km
