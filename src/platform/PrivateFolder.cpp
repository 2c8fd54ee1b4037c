/*
 * Names a per-user folder under TMPDIR or /tmp, creates it with mode 0700, and checks that a
 * folder is a real directory owned by this effective user with exactly that mode.
 */
#include "platform/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace km {

std::string PrivateTempFolderName() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/kestrelmonde-" + std::to_string(::geteuid());
}

bool IsPrivateFolder(const std::string& path) {
    struct stat named {};
    // lstat rejects a symbolic link, and the later open with O_NOFOLLOW plus the device and inode
    // comparison make sure the folder opened is the one that was checked.
    if (::lstat(path.c_str(), &named) != 0 || !S_ISDIR(named.st_mode))
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened {};
    const bool ours = ::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev &&
                      opened.st_ino == named.st_ino && opened.st_uid == ::geteuid() &&
                      (opened.st_mode & 07777) == 0700;
    ::close(fd);
    return ours;
}

bool MakePrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0) {
        // The umask may have taken more than the group's and others' bits.
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            (void)::fchmod(fd, 0700);
            ::close(fd);
        }
    }
    // Also succeeds when the folder already existed, but only if it passes the same check.
    return IsPrivateFolder(path);
}

bool AbsentOrOurs(const std::string& path) {
    struct stat info {};
    // Any lstat error other than the name being absent counts as not ours.
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT;
    return info.st_uid == ::geteuid();
}

}  // namespace km
