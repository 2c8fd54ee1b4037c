// The server form reader (length, zlib stream, XML) on arbitrary bytes:
// every input ends in success or failure, with a document kept either way.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "model/Project.h"
#include "model/xml/XMLSerializer.h"
#include "model/xml/XmlProjectTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    km::Project project;
    km::XMLSerializer serializer(&project);
    const bool ok = serializer.Decompress(std::span<const uint8_t>(data, size));
    if (!serializer.Tree().Document())
        std::abort();
    if (!ok)
        return 0;
    int code = -1;
    if (serializer.Read(code))
        serializer.Write();
    return 0;
}
