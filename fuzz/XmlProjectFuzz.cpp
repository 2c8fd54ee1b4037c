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

#include "core/GuidText.h"
#include "model/Project.h"
#include "model/xml/XMLSerializer.h"
#include "model/xml/XmlStreamReader.h"

namespace {

// Every id of a project in one order: the project's, then per iteration its
// own, its stories', their tasks' and the deleted lists'.
std::vector<km::Guid*> Ids(km::Project& project) {
    std::vector<km::Guid*> ids = {&project.id};
    for (km::Guid& id : project.deletedIteration)
        ids.push_back(&id);
    for (const auto& iteration : project.iterations) {
        ids.push_back(&iteration->id);
        for (km::Guid& id : iteration->deletedStory)
            ids.push_back(&id);
        for (const auto& story : iteration->stories) {
            ids.push_back(&story->id);
            for (km::Guid& id : story->deletedTask)
                ids.push_back(&id);
            for (const auto& task : story->tasks)
                ids.push_back(&task->id);
        }
    }
    return ids;
}

// The text the project read from bytes writes, or false, and the ids it
// holds.
bool LoadAndWrite(const std::string& bytes, uint64_t longNodeBytes, int& code, std::string& text,
                  std::vector<km::Guid>& ids) {
    km::SetXmlLongNodeBytes(longNodeBytes);
    km::Project project;
    km::XMLSerializer serializer(&project);
    const km::ReadResult read = serializer.LoadBytes(bytes);
    code = read.code;
    const bool ok = read.ok;
    km::SetXmlLongNodeBytes(0);
    if (ok) {
        for (const km::Guid* id : Ids(project))
            ids.push_back(*id);
        if (!serializer.Text(false, text))
            std::abort();
    }
    return ok;
}

// An object without an id gets a new one at each read: the text of a
// second read with its ids spelled as the first read drew them.
std::string WithIdsOf(std::string text, const std::vector<km::Guid>& drawn,
                      const std::vector<km::Guid>& first) {
    if (drawn.size() != first.size())
        return text;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const std::string from = km::GuidToString(drawn[i]);
        const std::string to = km::GuidToString(first[i]);
        if (from == to)
            continue;
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        int streamedCode = -1;
        int pulledCode = -1;
        std::string streamed;
        std::string pulled;
        std::vector<km::Guid> streamedIds;
        std::vector<km::Guid> pulledIds;
        const bool ok = LoadAndWrite(bytes, 0, streamedCode, streamed, streamedIds);
        if (LoadAndWrite(bytes, 16, pulledCode, pulled, pulledIds) != ok ||
            (ok && WithIdsOf(pulled, pulledIds, streamedIds) != streamed))
            std::abort();
    }
    km::Project project;
    km::XMLSerializer serializer(&project);
    const km::ReadResult read = serializer.LoadBytes(bytes);
    if (!read) {
        if (read.code != 996 && read.code != 998)
            std::abort();
        return 0;
    }
    std::vector<uint8_t> form;
    if (!serializer.Compress(form))
        std::abort();

    km::Project again;
    km::XMLSerializer reader(&again);
    if (!reader.Decompress(form))
        std::abort();
    std::vector<uint8_t> settled;
    std::string first;
    if (!reader.Compress(settled) || !reader.Text(false, first))
        std::abort();

    km::Project third;
    km::XMLSerializer rereader(&third);
    if (!rereader.Decompress(settled))
        std::abort();
    std::string second;
    if (!rereader.Text(false, second) || second != first)
        std::abort();
    return 0;
}
