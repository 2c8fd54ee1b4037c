/*
 * Reads a whole regular file into a string only when it is no longer than the limit, and otherwise
 * reports why it did not. The size from fstat is checked before any memory is taken. The read
 * buffer is one byte longer than that size and grows no further than limit + 1, so a file that
 * grows while it is read is still caught. Any status other than Read leaves bytes empty.
 */
#include "platform/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "platform/FileKind.h"

namespace km {

namespace {

// Only the S_IFMT bits are kept, so a caller compares type with S_IFDIR, S_IFIFO and the like,
// never with permission bits.
SmallFileRead Result(SmallFileRead::Status status, mode_t type = 0, int error = 0) {
    SmallFileRead result;
    result.status = status;
    result.type = type & S_IFMT;
    result.error = error;
    return result;
}

// ENOTDIR counts as absent too: "a/b", where a is a regular file, names nothing.
SmallFileRead OpenFailure(int error) {
    if (error == ENOENT || error == ENOTDIR)
        return Result(SmallFileRead::Absent, 0, error);
    return Result(SmallFileRead::Unreadable, 0, error);
}

}  // namespace

SmallFileRead ReadSmallFile(const std::string& path, size_t limit, std::string& bytes) {
    bytes.clear();
    // What is not a regular file is not even opened: opening a device can
    // have effects of its own, and a pipe's reader waits for a writer.
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0 && errno == kNotAFileError) {
        struct stat named {};
        // stat follows links, so type tells what the link points at; when stat fails, type stays
        // 0.
        return Result(SmallFileRead::NotAFile, ::stat(path.c_str(), &named) == 0 ? named.st_mode : 0);
    }
    if (fd < 0)
        return OpenFailure(errno);
    struct stat info {};
    SmallFileRead result = Result(SmallFileRead::Read, S_IFREG);
    if (::fstat(fd, &info) != 0) {
        result = Result(SmallFileRead::Unreadable, 0, errno);
    } else if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > limit) {
        result = Result(SmallFileRead::TooLarge, S_IFREG);
    } else {
        // The file may grow while it is read: never more than limit + 1 bytes.
        try {
            // Example: st_size 100 and limit 1000 give 101 bytes; the read ends at 100 with Read.
            // If the file grew to 101 bytes, the full buffer grows to min(1001, 101 * 2 + 4096) =
            // 1001, and filling that gives TooLarge.
            bytes.resize(static_cast<size_t>(info.st_size) + 1);
        } catch (const std::bad_alloc&) {
            ::close(fd);
            bytes.clear();
            // The fd is closed here because this return skips the close below.
            return Result(SmallFileRead::Unreadable, S_IFREG, ENOMEM);
        }
        size_t have = 0;
        for (;;) {
            if (have == bytes.size()) {
                if (bytes.size() > limit)
                    break;
                bytes.resize(std::min(limit + 1, bytes.size() * 2 + 4096));
            }
            const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result = Result(SmallFileRead::Unreadable, S_IFREG, errno);
                break;
            }
            if (n == 0)
                break;
            have += static_cast<size_t>(n);
        }
        bytes.resize(have);
        if (result.status == SmallFileRead::Read && have > limit)
            result = Result(SmallFileRead::TooLarge, S_IFREG);
    }
    ::close(fd);
    if (result.status != SmallFileRead::Read)
        bytes.clear();
    return result;
}

}  // namespace km
