/*
 * Implements a serializer bound to one project and its kept unknown content. Loading reads the
 * file's bytes, marks them as gzip when they start with the gzip magic bytes, and passes them with
 * the kept document to ReadProjectXml. Writing passes the project and kept content to
 * WriteProjectXml, and Dump can deflate the result to gzip.
 */
#include "model/xml/XMLSerializer.h"

#include <new>

#include "core/FileMessageDetail.h"
#include "core/GzipStream.h"
#include "core/XmlFile.h"
#include "model/Project.h"
#include "model/xml/XmlKeptContent.h"
#include "model/xml/XmlStreamReader.h"
#include "model/xml/XmlStreamWriter.h"

namespace km {

XMLSerializer::XMLSerializer(Project* project)
    : project_(project), kept_(std::make_unique<XmlKeptDocument>()) {}

XMLSerializer::~XMLSerializer() = default;

std::shared_ptr<XMLSerializer> XMLSerializer::NewDocument(Project* project) {
    return std::make_shared<XMLSerializer>(project);
}

ReadResult XMLSerializer::LoadFile(const std::string& path, std::FILE* file) {
    std::string bytes;
    if (!ReadXmlFileBytes(path, file, bytes)) {
        // When the bytes cannot be read, both the project and the kept content are reset, so
        // nothing from an earlier load remains behind the error.
        project_->Reset();
        *kept_ = XmlKeptDocument();
        ReadResult result;
        result.code = kXmlReadNoProject;
        result.text = ReaderWords("the file could not be read");
        return result;
    }
    return LoadBytes(bytes);
}

ReadResult XMLSerializer::LoadBytes(std::string_view bytes) {
    XmlReadSource source;
    source.bytes = bytes;
    // 0x1F 0x8B are the gzip magic bytes; a gzip source is read with its inflated size capped at
    // kMaxInflatedBytes.
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
        static_cast<unsigned char>(bytes[1]) == 0x8B) {
        source.kind = XmlReadSource::Kind::Gzip;
        source.inflateLimit = kMaxInflatedBytes;
    }
    return ReadProjectXml(source, *project_, *kept_);
}

bool XMLSerializer::Text(bool indent, std::string& out) const {
    return WriteProjectXml(*project_, *kept_, indent, out);
}

bool XMLSerializer::DumpTo(const std::function<bool(std::string&)>& sink) const {
    return WriteProjectXml(*project_, *kept_, true, sink);
}

bool XMLSerializer::Dump(bool compress, std::string& out) const {
    std::string text;
    if (!Text(true, text))
        return false;
    if (!compress) {
        out.swap(text);
        return true;
    }
    // Running out of memory while compressing becomes a plain false, matching the other failed
    // writes.
    try {
        return DeflateGzip(text, out);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace km
