/*
 * Classifies what a path or descriptor names by its stat mode, and opens regular files with three
 * checks: by name before the open, by descriptor after it, and by name again when the open fails.
 * O_NONBLOCK applies only to the open itself and is cleared before the descriptor is returned.
 */
#include "platform/FileKind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace km {

namespace {

FileKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISFIFO(mode))
        return FileKind::NamedPipe;
    if (S_ISCHR(mode))
        return FileKind::CharacterDevice;
    if (S_ISBLK(mode))
        return FileKind::BlockDevice;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    return FileKind::Other;
}

}  // namespace

FileKind FileKindAt(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? KindOfMode(info.st_mode) : FileKind::Missing;
}

FileKind FileKindOf(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? KindOfMode(info.st_mode) : FileKind::Missing;
}

int OpenRegularFile(const std::string& path, int flags) {
    const FileKind named = FileKindAt(path);
    // A missing name passes so that an open with O_CREAT can still make the file; the open then
    // reports anything else that is wrong.
    if (named != FileKind::Regular && named != FileKind::Missing) {
        errno = kNotAFileError;
        return -1;
    }
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A socket cannot be opened at all (ENXIO): told as what it is.
        const int error = errno;
        const FileKind now = FileKindAt(path);
        errno = now != FileKind::Regular && now != FileKind::Missing ? kNotAFileError : error;
        return -1;
    }
    if (FileKindOf(fd) != FileKind::Regular) {
        ::close(fd);
        errno = kNotAFileError;
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    // Clearing O_NONBLOCK makes later reads and writes block as usual; on failure the fcntl error
    // is saved before close and restored after it.
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace km
