// The recognition of a project file's format on arbitrary first bytes, from
// an open file as the document hands it over.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "model/binary/SniffProjectFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    const int format = km::SniffProjectFile(u"fuzz", file).format;
    std::fclose(file);
    if (format < -1 || format > 2)
        std::abort();
    if (size >= km::kProjectFileProbeSize && format != km::SniffProjectBytes(data))
        std::abort();
    if (size < km::kProjectFileProbeSize && format != -1)
        std::abort();
    return 0;
}
