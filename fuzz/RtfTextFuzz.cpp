// Story descriptions in RTF from any writer: reading never fails, and what
// we write from a read document reads back to the same text.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/RtfText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const km::RtfDocument first = km::ReadRtf(bytes);
    const km::RtfDocument second = km::ReadRtf(km::WriteRtf(first));
    const km::RtfDocument third = km::ReadRtf(km::WriteRtf(second));
    if (km::RtfPlainText(second) != km::RtfPlainText(third))
        std::abort();
    return 0;
}
