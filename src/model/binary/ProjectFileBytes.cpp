#include "model/binary/ProjectFileBytes.h"

#include "model/binary/SniffProjectFile.h"

namespace km {

bool ReadProjectFileBytes(std::FILE* file, std::vector<uint8_t>& out, std::optional<FileIdentity>* identity) {
    out.clear();
    if (identity)
        identity->reset();
    if (!file || std::fseek(file, 0, SEEK_SET) != 0)
        return false;
    FileIdentity before;
    const bool known = FileIdentityOf(::fileno(file), before);
    if (known && before.size > static_cast<off_t>(kMaxProjectFileBytes))
        return false;
    // Room for exactly the file: a buffer grown by doubling would hold up to
    // twice its size, and both buffers at once while it moves.
    if (known)
        out.reserve(static_cast<size_t>(before.size));
    uint8_t block[1 << 16];
    for (;;) {
        const size_t got = std::fread(block, 1, sizeof(block), file);
        if (out.size() + got > kMaxProjectFileBytes)
            return false;
        out.insert(out.end(), block, block + got);
        if (got < sizeof(block))
            break;
    }
    if (std::ferror(file))
        return false;
    FileIdentity after;
    if (identity && known && FileIdentityOf(::fileno(file), after) && after == before &&
        out.size() == static_cast<size_t>(before.size))
        *identity = before;
    return true;
}

}  // namespace km
