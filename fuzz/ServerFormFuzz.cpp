// The server form reader (length, zlib stream, XML) on arbitrary bytes:
// every input ends in success or failure, and what was read writes again.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "model/Project.h"
#include "model/xml/XMLSerializer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    km::Project project;
    km::XMLSerializer serializer(&project);
    if (serializer.Decompress(std::span<const uint8_t>(data, size))) {
        std::vector<uint8_t> form;
        if (!serializer.Compress(form))
            std::abort();
    }
    return 0;
}
