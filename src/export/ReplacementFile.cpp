#include "export/ReplacementFile.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace km {

namespace {

// The mode a new file gets from the user's umask, as if created directly.
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

ReplacementFile::ReplacementFile(std::string target) : target_(std::move(target)) {
    std::string pattern = target_ + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) return;
    // mkstemp makes the file private; an export is an ordinary user file.
    struct stat old {};
    fchmod(fd, stat(target_.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode());
    close(fd);
    tempPath_ = name.data();
}

ReplacementFile::~ReplacementFile() {
    if (!committed_ && !tempPath_.empty()) unlink(tempPath_.c_str());
}

bool ReplacementFile::Commit() {
    if (tempPath_.empty() || committed_) return false;
    const int fd = open(tempPath_.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    if (!synced || rename(tempPath_.c_str(), target_.c_str()) != 0) return false;
    committed_ = true;
    return true;
}

}  // namespace km
