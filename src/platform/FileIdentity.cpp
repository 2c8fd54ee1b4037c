/*
 * Fills a FileIdentity from stat or fstat through one converter that refuses a failed call or
 * anything but a regular file, leaving the identity untouched when it refuses.
 */
#include "platform/FileIdentity.h"

#include <sys/stat.h>

namespace km {

namespace {

bool FromStat(int result, const struct stat& info, FileIdentity& identity) {
    if (result != 0 || !S_ISREG(info.st_mode))
        return false;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    // The nanosecond parts are kept so that two writes within the same second still give different
    // identities.
    identity.modifiedSeconds = info.st_mtim.tv_sec;
    identity.modifiedNanoseconds = info.st_mtim.tv_nsec;
    identity.changedSeconds = info.st_ctim.tv_sec;
    identity.changedNanoseconds = info.st_ctim.tv_nsec;
    return true;
}

}  // namespace

bool FileIdentityOf(int fd, FileIdentity& identity) {
    struct stat info {};
    return FromStat(::fstat(fd, &info), info, identity);
}

bool FileIdentityOfPath(const std::string& path, FileIdentity& identity) {
    struct stat info {};
    return FromStat(::stat(path.c_str(), &info), info, identity);
}

}  // namespace km
