#pragma once
// What a name stands for, so that only regular files are read or replaced:
// a named pipe would block its reader (and writer) for good, a device gives
// endless or harmful bytes, and a rename over any of them would replace the
// node itself. Refusals are told by the one error number kNotAFileError;
// the path then says what it names (FileFailureReason in core).

#include <cerrno>
#include <string>

namespace km {

enum class FileKind {
    Missing,  // nothing there, or it could not be asked
    Regular,
    Folder,
    NamedPipe,
    CharacterDevice,
    BlockDevice,
    Socket,
    Other,
};

// errno of an open or save that refused something that is not a regular
// file.
inline constexpr int kNotAFileError = ENOTSUP;

// What the path names, its symbolic links followed.
FileKind FileKindAt(const std::string& path);
// What an open descriptor is.
FileKind FileKindOf(int fd);

// Opens a regular file without ever blocking: with O_NONBLOCK, then checked
// on the descriptor (the name may have changed since it was asked), which
// then blocks as usual. -1 with errno set, kNotAFileError for anything but
// a regular file, which is never read: a path that names something else is
// refused before the open, so that no device is even opened.
int OpenRegularFile(const std::string& path, int flags);

}  // namespace km
