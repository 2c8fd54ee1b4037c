#include "model/binary/ProjectFileBytes.h"

#include <unistd.h>

#include <cerrno>

#include "model/binary/SniffProjectFile.h"
#include "platform/FileKind.h"
#include "platform/MemoryPages.h"

namespace km {

namespace {

// Reads up to `want` bytes at `offset` into `data`; the count read, or -1.
ssize_t ReadAt(int fd, uint8_t* data, size_t want, off_t offset) {
    size_t have = 0;
    while (have < want) {
        const ssize_t got = ::pread(fd, data + have, want - have, offset + static_cast<off_t>(have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        have += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(have);
}

}  // namespace

bool ReadProjectFileBytes(std::FILE* file, std::vector<uint8_t>& out, std::optional<FileIdentity>* identity) {
    out.clear();
    if (identity)
        identity->reset();
    if (!file)
        return false;
    // A device would be read up to the bound (or without end), a named pipe
    // until its writer stops: only a regular file is read.
    if (FileKindOf(::fileno(file)) != FileKind::Regular) {
        errno = kNotAFileError;
        return false;
    }
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return false;
    // Read by position through the descriptor, straight into the buffer:
    // the stream's own offset and buffer stay as the seek left them.
    const int fd = ::fileno(file);
    FileIdentity before;
    const bool known = FileIdentityOf(fd, before);
    if (known && before.size > static_cast<off_t>(kMaxProjectFileBytes))
        return false;
    // Room for exactly the file, its pages asked for at once: a large file's
    // buffer fresh from the system would otherwise fault page by page.
    const size_t expected = known ? static_cast<size_t>(before.size) : 0;
    if (expected > 0) {
        out.reserve(expected);
        PreparePagesForWriting(out.data(), out.capacity());
    }
    // Then on by blocks: a file of unknown size, or one that grew.
    constexpr size_t kBlock = size_t{1} << 16;
    size_t have = 0;
    for (;;) {
        const size_t room = have < expected ? expected - have : kBlock;
        if (have == expected && expected > 0) {
            uint8_t probe = 0;
            const ssize_t more = ReadAt(fd, &probe, 1, static_cast<off_t>(have));
            if (more < 0)
                return false;
            if (more == 0)
                break;
        }
        if (have + room > kMaxProjectFileBytes + kBlock)
            return false;
        out.resize(have + room);
        const ssize_t got = ReadAt(fd, out.data() + have, room, static_cast<off_t>(have));
        if (got < 0) {
            out.clear();
            return false;
        }
        have += static_cast<size_t>(got);
        out.resize(have);
        if (have > kMaxProjectFileBytes)
            return false;
        if (static_cast<size_t>(got) < room)
            break;
    }
    FileIdentity after;
    if (identity && known && FileIdentityOf(fd, after) && after == before &&
        out.size() == static_cast<size_t>(before.size))
        *identity = before;
    return true;
}

}  // namespace km
