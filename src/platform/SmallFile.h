#pragma once
// Reading a small file of the user's own (settings) without ever waiting or
// reading without end: whatever the name holds (a named pipe, a device, a
// folder, a huge file), the read ends at once. Only a regular file of at
// most `limit` bytes is read; anything else is named, never opened for long
// and never changed.

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace km {

struct SmallFileRead {
    enum Status {
        Read,        // bytes hold the whole file
        Absent,      // nothing by that name (a dangling link too)
        NotAFile,    // a pipe, device, socket or folder: `type` tells which
        TooLarge,    // a regular file longer than the limit
        Unreadable,  // there but not readable (`error`: EACCES and the like)
    };
    Status status = Absent;
    mode_t type = 0;  // the S_IFMT bits of what the name holds, after links
    int error = 0;
};

SmallFileRead ReadSmallFile(const std::string& path, size_t limit, std::string& bytes);

}  // namespace km
