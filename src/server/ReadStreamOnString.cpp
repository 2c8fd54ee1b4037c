/*
 * Holds one reply body in a string and hands it out from position_ onward. Both SetData overloads
 * rewind. Read clamps to what is left, so reading at the end returns zero bytes with S_OK, and
 * position_ never passes the size. Clear swaps with an empty string so the buffer's memory is
 * actually released.
 */
#include "server/ReadStreamOnString.h"

#include <algorithm>
#include <cstring>

namespace km {

void ReadStreamOnString::SetData(const char* bytes, size_t length) {
    bytes_.assign(bytes, length);
    position_ = 0;
}

void ReadStreamOnString::SetData(std::string&& bytes) {
    bytes_ = std::move(bytes);
    position_ = 0;
}

HRESULT ReadStreamOnString::Read(void* target, uint32_t count, uint32_t* read) {
    const size_t n = std::min<size_t>(count, bytes_.size() - position_);
    if (n != 0)
        std::memcpy(target, bytes_.data() + position_, n);
    position_ += n;
    if (read)
        *read = static_cast<uint32_t>(n);
    return S_OK;
}

std::string_view ReadStreamOnString::Remaining() const {
    return std::string_view(bytes_).substr(position_);
}

void ReadStreamOnString::Clear() {
    std::string().swap(bytes_);
    position_ = 0;
}

}  // namespace km
