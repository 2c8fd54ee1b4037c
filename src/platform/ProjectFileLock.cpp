#include "platform/ProjectFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/FileKind.h"

namespace km {

namespace {

// Only a regular file is opened: a named pipe would block the open, a
// device would be read without end or written in place.
std::FILE* OpenFile(const std::string& path, bool forWriting) {
    const int fd = OpenRegularFile(path, forWriting ? O_RDWR : O_RDONLY);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, forWriting ? "r+b" : "rb");
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

}  // namespace

int ProjectFileLock::retries = 50;
int ProjectFileLock::retryDelayMs = 100;

bool ProjectFileLock::OpenForReading(const std::string& path, std::string& errorText) {
    Close();
    path_ = path;
    file_ = OpenFile(path, false);
    if (!file_)
        errorText = std::strerror(errno);
    return file_ != nullptr;
}

bool ProjectFileLock::OpenForWriting(const std::string& path, bool& absent) {
    Close();
    path_ = path;
    file_ = OpenFile(path, true);
    absent = !file_ && errno == ENOENT;
    return file_ != nullptr;
}

bool ProjectFileLock::IsWritable(const std::string& path) {
    if (::access(path.c_str(), W_OK) == 0)
        return true;
    if (errno != ENOENT)
        return false;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool ProjectFileLock::Lock(bool exclusive) {
    if (!file_)
        return false;
    for (int attempt = 0; attempt < retries; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(retryDelayMs));
        if (::flock(::fileno(file_), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
            continue;
        // A writer that held the lock may have renamed a new file over the
        // path meanwhile; the lock must be on the file the path names now.
        struct stat held {
        }, named{};
        if (::fstat(::fileno(file_), &held) == 0 && ::stat(path_.c_str(), &named) == 0 &&
            (held.st_ino != named.st_ino || held.st_dev != named.st_dev)) {
            std::FILE* fresh = OpenFile(path_, exclusive);
            if (!fresh)
                return false;
            std::fclose(file_);
            file_ = fresh;
            --attempt;  // the new file has not been tried yet
            continue;
        }
        return true;
    }
    return false;
}

void ProjectFileLock::Close() {
    if (file_)
        std::fclose(file_);  // closing releases the lock
    file_ = nullptr;
}

int ProjectFileLock::HolderProcess() const {
    struct stat info {};
    if (!file_ || ::fstat(::fileno(file_), &info) != 0)
        return 0;
    // Lines such as "1: FLOCK  ADVISORY  WRITE 4711 08:02:1234 0 EOF": the
    // holder's process and the file as device major:minor (hex) and inode.
    std::ifstream table("/proc/locks");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, file;
        long pid = 0;
        if (!(fields >> number >> kind) || kind != "FLOCK" || !(fields >> mode >> access >> pid >> file))
            continue;
        unsigned devMajor = 0, devMinor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(file.c_str(), "%x:%x:%llu", &devMajor, &devMinor, &inode) == 3 &&
            devMajor == major(info.st_dev) && devMinor == minor(info.st_dev) && inode == info.st_ino &&
            pid > 0 && pid != ::getpid())
            return static_cast<int>(pid);
    }
    return 0;
}

}  // namespace km
