#include "model/xml/XMLSerializer.h"

#include <new>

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

bool XMLSerializer::Finish(bool ok, int code) {
    lastCode_ = code;
    lacksProject_ = !ok && code == kXmlReadNoProject;
    return ok;
}

bool XMLSerializer::LoadFile(const std::string& path, std::FILE* file, int& code) {
    std::string bytes;
    if (!ReadXmlFileBytes(path, file, bytes)) {
        project_->Reset();
        *kept_ = XmlKeptDocument();
        code = kXmlReadNoProject;
        return Finish(false, code);
    }
    return LoadBytes(bytes, code);
}

bool XMLSerializer::LoadBytes(std::string_view bytes, int& code) {
    XmlReadSource source;
    source.bytes = bytes;
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
        static_cast<unsigned char>(bytes[1]) == 0x8B) {
        source.kind = XmlReadSource::Kind::Gzip;
        source.inflateLimit = kMaxInflatedBytes;
    }
    const bool ok = ReadProjectXml(source, *project_, *kept_, code);
    return Finish(ok, code);
}

bool XMLSerializer::Read(int& code) {
    code = lastCode_;
    return code == kXmlReadOk;
}

void XMLSerializer::Write() {
    lacksProject_ = false;
}

bool XMLSerializer::Text(bool indent, std::string& out) const {
    if (lacksProject_) {
        out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        return true;
    }
    return WriteProjectXml(*project_, *kept_, indent, out);
}

bool XMLSerializer::DumpTo(const std::function<bool(std::string&)>& sink) const {
    if (lacksProject_) {
        std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        return sink(declaration);
    }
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
    try {
        return DeflateGzip(text, out);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace km
