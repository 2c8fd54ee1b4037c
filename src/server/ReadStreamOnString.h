#pragma once
// A read-only, forward-only byte stream over the body of the last reply,
// from which the SOAP reader takes the reply.

#include <cstdint>
#include <string>
#include <string_view>

#include "server/HResult.h"

namespace km {

class ReadStreamOnString {
public:
    // Replaces the content with a copy and rewinds.
    void SetData(const char* bytes, size_t length);
    // Takes the bytes over without copying them (a reply may be tens of MB).
    void SetData(std::string&& bytes);

    // Copies up to count bytes and advances; S_OK also at the end, where
    // *read is 0.
    HRESULT Read(void* target, uint32_t count, uint32_t* read);

    // What is left to read, for readers that parse from memory.
    std::string_view Remaining() const;
    void Clear();

private:
    std::string bytes_;
    size_t position_ = 0;
};

}  // namespace km
