// The project XML reader on arbitrary bytes, plain or gzip-compressed, the
// way a project file is loaded. Whatever it reads must write a document
// that reads back and writes the same text again: a reader that accepts
// what its writer cannot reproduce loses data. (The first save in place
// may still move rewritten groups behind new keyed elements, and the
// document as first read keeps the file's white space between elements,
// which a parse of the written text drops; so the text compared is the one
// written after a first trip through the server form.)

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/GzipStream.h"
#include "model/Project.h"
#include "model/xml/ProjectXmlParse.h"
#include "model/xml/XMLSerializer.h"
#include "model/xml/XmlProjectTree.h"

namespace {

std::string Dump(xmlDocPtr doc)
{
    xmlChar* memory = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &memory, &size, "UTF-8");
    std::string text(reinterpret_cast<const char*>(memory), static_cast<size_t>(size));
    xmlFree(memory);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    if (size >= 3 && data[0] == 0x1F && data[1] == 0x8B) {
        std::string inflated;
        if (!km::InflateGzip(text, inflated, size_t{64} << 20))
            return 0;
        text.swap(inflated);
    }
    km::Project project;
    km::XMLSerializer serializer(&project);
    serializer.Tree().SetDocument(km::ParseProjectXml(text));
    int code = -1;
    if (!serializer.Read(code)) {
        if (code != 996 && code != 998)
            std::abort();
        return 0;
    }
    serializer.Write();
    serializer.Write();
    std::vector<uint8_t> form;
    if (!serializer.Compress(form))
        std::abort();

    km::Project again;
    km::XMLSerializer reader(&again);
    if (!reader.Decompress(form) || !reader.Read(code))
        std::abort();
    reader.Write();
    std::vector<uint8_t> settled;
    if (!reader.Compress(settled))
        std::abort();
    const std::string first = Dump(reader.Tree().Document());

    km::Project third;
    km::XMLSerializer rereader(&third);
    if (!rereader.Decompress(settled) || !rereader.Read(code))
        std::abort();
    rereader.Write();
    if (Dump(rereader.Tree().Document()) != first)
        std::abort();
    return 0;
}
