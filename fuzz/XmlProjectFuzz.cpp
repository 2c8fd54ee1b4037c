// The project XML reader on arbitrary bytes, plain or gzip-compressed, the
// way a project file is loaded. Whatever it reads must write a text that
// reads back and writes the same text again: a reader that accepts what
// its writer cannot reproduce loses data. (The first write may lay out
// what the file held differently, so the text compared is the one written
// after a first trip through the server form.) A file with a node too long
// for the streaming parser is read again through libxml2's pull parser; the
// threshold is lowered for a second read of every input: both read the
// same files and write the same text. (A broken file
// may end with another code, found where each path stops.)

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/Project.h"
#include "model/xml/XMLSerializer.h"
#include "model/xml/XmlStreamReader.h"

namespace {

// The text the project read from bytes writes, or false. A project without
// an id gets a new one at each read: id is the one it is written with
// (taken from the read when empty).
bool LoadAndWrite(const std::string& bytes, uint64_t longNodeBytes, int& code, std::string& text,
                  km::Guid& id) {
    km::SetXmlLongNodeBytes(longNodeBytes);
    km::Project project;
    km::XMLSerializer serializer(&project);
    const bool ok = serializer.LoadBytes(bytes, code);
    km::SetXmlLongNodeBytes(0);
    if (ok) {
        if (id == km::Guid())
            id = project.id;
        project.id = id;
        serializer.Write();
        if (!serializer.Text(false, text))
            std::abort();
    }
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        int streamedCode = -1;
        int pulledCode = -1;
        std::string streamed;
        std::string pulled;
        km::Guid id;
        const bool ok = LoadAndWrite(bytes, 0, streamedCode, streamed, id);
        if (LoadAndWrite(bytes, 16, pulledCode, pulled, id) != ok || (ok && pulled != streamed))
            std::abort();
    }
    km::Project project;
    km::XMLSerializer serializer(&project);
    int code = -1;
    if (!serializer.LoadBytes(bytes, code)) {
        if (code != 996 && code != 998)
            std::abort();
        return 0;
    }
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
    std::string first;
    if (!reader.Compress(settled) || !reader.Text(false, first))
        std::abort();

    km::Project third;
    km::XMLSerializer rereader(&third);
    if (!rereader.Decompress(settled) || !rereader.Read(code))
        std::abort();
    rereader.Write();
    std::string second;
    if (!rereader.Text(false, second) || second != first)
        std::abort();
    return 0;
}
