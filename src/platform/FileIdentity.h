#pragma once
// Which file a descriptor or path is and the state it is in: device and
// inode, size, and the modification and change times. Equal identities
// stand for equal content: our own instances replace a project file by a
// rename, which gives it a new inode, and any write in place moves its
// change time, which no one can set back.

#include <sys/types.h>

#include <string>

namespace km {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedSeconds = 0, modifiedNanoseconds = 0;
    long long changedSeconds = 0, changedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

// False unless the descriptor or path is a regular file that could be asked.
bool FileIdentityOf(int fd, FileIdentity& identity);
bool FileIdentityOfPath(const std::string& path, FileIdentity& identity);

}  // namespace km
