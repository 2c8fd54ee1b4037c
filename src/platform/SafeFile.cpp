#include "platform/SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/FileKind.h"

namespace km {

namespace {

constexpr const char* kTemporaryTag = ".saving-";
constexpr size_t kRandomPart = 6;  // mkstemp's XXXXXX
// Leaves room for the dot, the tag and the random part within NAME_MAX.
constexpr size_t kMaxNameInTemporary = 200;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The umask without changing it: umask(2) can only be read by setting it,
// which races with other threads creating files.
mode_t CurrentUmask() {
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

mode_t ModeFor(const std::string& path, const SafeFileOptions& options) {
    if (options.privateToUser)
        return S_IRUSR | S_IWUSR;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return info.st_mode & 07777;
    return 0666 & ~CurrentUmask();
}

// The replaced file's owner and group pass to the new one where the process
// may give them (root may; anyone may give a group of their own): a save as
// root must not take another user's file from them. Before the mode, which
// a change of owner would clear of its set-id bits.
void KeepOwner(int fd, const std::string& path) {
    struct stat old {
    }, fresh{};
    if (::stat(path.c_str(), &old) != 0 || ::fstat(fd, &fresh) != 0)
        return;
    if (old.st_uid == fresh.st_uid && old.st_gid == fresh.st_gid)
        return;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && old.st_gid != fresh.st_gid)
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
}

// Saving through a symbolic link writes the file it points to and keeps the
// link, as editors do; a dangling link gets its target made. A relative
// link is read from the link's own folder.
std::string FollowLinks(std::string path) {
    constexpr int kMaxLinks = 40;  // the kernel's own limit on a path
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<size_t>(length) >= target.size())
            return path;
        target.resize(static_cast<size_t>(length));
        path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
    }
    return path;  // a loop: the rename replaces the link, as the open would fail
}

bool IsLeftoverName(const char* name, const std::string& prefix) {
    const size_t length = std::strlen(name);
    return length == prefix.size() + kRandomPart && std::strncmp(name, prefix.data(), prefix.size()) == 0;
}

// A temporary that a live writer holds stays; a killed writer's lock died
// with it.
void RemoveIfAbandoned(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(path.c_str());
    ::close(fd);
}

void RemoveLeftovers(const std::string& target) {
    const std::string folder = FolderOf(target);
    const std::string prefix = NameOf(SafeFileWriter::TemporaryPrefix(target));
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        if (IsLeftoverName(entry->d_name, prefix))
            RemoveIfAbandoned(folder + "/" + entry->d_name);
    }
    ::closedir(dir);
}

int SyncFolder(const std::string& path) {
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = ::fsync(fd) == 0 ? 0 : errno;
    // Some filesystems cannot sync a folder at all; the rename stands.
    if (error == EINVAL || error == EROFS)
        error = 0;
    ::close(fd);
    return error;
}

}  // namespace

SafeFileWriter::FolderSync SafeFileWriter::folderSync = SyncFolder;

SafeFileWriter::SafeFileWriter(std::string path, SafeFileOptions options)
    : path_(std::move(path)), options_(options) {}

SafeFileWriter::~SafeFileWriter() {
    Discard();
}

std::string SafeFileWriter::TemporaryPrefix(const std::string& path) {
    const std::string folder = FolderOf(path);
    std::string name = NameOf(path).substr(0, kMaxNameInTemporary);
    return (folder == "/" ? "" : folder) + "/." + name + kTemporaryTag;
}

bool SafeFileWriter::Open() {
    Discard();
    error_ = 0;
    committed_.reset();
    target_ = FollowLinks(path_);
    // A named pipe, device, socket or folder is never replaced by a file:
    // refused before anything is written.
    if (RefusesTarget())
        return false;
    RemoveLeftovers(target_);
    // A leftover sweep of another save may take our file between its
    // creation and our lock; a file already unlinked is made again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string temp = TemporaryPrefix(target_) + std::string(kRandomPart, 'X');
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0)
            return Fail(errno);
        struct stat info {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &info) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return Fail(error);
        }
        if (info.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        synced_ = false;
        written_ = writebackFrom_ = 0;
        tempPath_ = std::move(temp);
        KeepOwner(fd_, target_);
        if (::fchmod(fd_, ModeFor(target_, options_)) != 0)
            return Fail(errno);
        return true;
    }
    return Fail(EAGAIN);
}

int SafeFileWriter::OpenForReading() const {
    if (fd_ < 0 || tempPath_.empty())
        return -1;
    // Opened by name, not duplicated: a duplicate would share the lock, and
    // keep the renamed file locked while the reader lives.
    const int fd = ::open(tempPath_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat ours {
    }, opened{};
    if (fd >= 0 && (::fstat(fd_, &ours) != 0 || ::fstat(fd, &opened) != 0 || ours.st_dev != opened.st_dev ||
                    ours.st_ino != opened.st_ino)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SafeFileWriter::Write(const void* data, size_t size) {
    if (fd_ < 0 || error_ != 0)
        return false;
    const char* at = static_cast<const char*>(data);
    if (size > 0)
        synced_ = false;
    while (size > 0) {
        const ssize_t n = ::write(fd_, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(errno);
        if (n == 0)
            return Fail(ENOSPC);
        at += n;
        size -= static_cast<size_t>(n);
        written_ += static_cast<uint64_t>(n);
    }
    StartWriteback();
    return true;
}

// A large file goes to disk while the rest is still being made, so that the
// sync at the end waits only for its last part; the sync alone makes the
// content durable.
void SafeFileWriter::StartWriteback() {
    constexpr uint64_t kWritebackStep = uint64_t{8} << 20;
    if (written_ - writebackFrom_ < kWritebackStep)
        return;
    ::sync_file_range(fd_, static_cast<off64_t>(writebackFrom_),
                      static_cast<off64_t>(written_ - writebackFrom_), SYNC_FILE_RANGE_WRITE);
    writebackFrom_ = written_;
}

bool SafeFileWriter::Sync() {
    if (fd_ < 0 || error_ != 0)
        return Fail(error_ != 0 ? error_ : EBADF);
    if (::fsync(fd_) != 0)
        return Fail(errno);
    synced_ = true;
    return true;
}

bool SafeFileWriter::Commit() {
    return Finish(false) == Outcome::Done;
}

SafeFileWriter::Outcome SafeFileWriter::CommitAsNew() {
    return Finish(true);
}

// Renames without replacing: renameat2 where the filesystem has it, else a
// hard link, which fails on an existing name too.
bool SafeFileWriter::RenameAsNew() {
    if (::renameat2(AT_FDCWD, tempPath_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(tempPath_.c_str(), target_.c_str()) != 0)
        return false;
    ::unlink(tempPath_.c_str());
    return true;
}

SafeFileWriter::Outcome SafeFileWriter::Finish(bool asNew) {
    if (fd_ < 0 || error_ != 0) {
        Fail(error_ != 0 ? error_ : EBADF);
        return Outcome::Failed;
    }
    if (!synced_ && ::fsync(fd_) != 0) {
        Fail(errno);
        return Outcome::Failed;
    }
    synced_ = true;
    // Asked again just before the rename: the node may have come meanwhile.
    if (RefusesTarget())
        return Outcome::Failed;
    // Renamed while still locked, so no leftover sweep can take it.
    const bool renamed = asNew ? RenameAsNew() : ::rename(tempPath_.c_str(), target_.c_str()) == 0;
    if (!renamed && asNew && errno == EEXIST)
        return Outcome::Exists;  // the temporary stays for Commit
    if (!renamed) {
        Fail(errno);
        return Outcome::Failed;
    }
    tempPath_.clear();
    // From here on the target holds the new content, synced before the
    // rename: the save is done whatever follows. A close or folder sync
    // that fails now (a folder without read permission cannot be opened
    // for its sync) leaves only the rename's durability in doubt, and
    // reporting the save as failed would make the caller take its own
    // file for another's change.
    FileIdentity identity;
    // Taken from our own descriptor: the name may already be another's.
    if (FileIdentityOf(fd_, identity))
        committed_ = identity;
    ::close(std::exchange(fd_, -1));
    folderSync(target_);
    return Outcome::Done;
}

bool SafeFileWriter::RefusesTarget() {
    const FileKind kind = FileKindAt(target_);
    if (kind == FileKind::Regular || kind == FileKind::Missing)
        return false;
    Fail(kNotAFileError);
    return true;
}

void SafeFileWriter::Discard() {
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    if (!tempPath_.empty())
        ::unlink(tempPath_.c_str());
    tempPath_.clear();
}

bool SafeFileWriter::Fail(int error) {
    if (error_ == 0)
        error_ = error != 0 ? error : EIO;
    Discard();
    return false;
}

bool WriteFileSafely(const std::string& path, std::string_view bytes, SafeFileOptions options) {
    SafeFileWriter writer(path, options);
    return writer.Open() && writer.Write(bytes.data(), bytes.size()) && writer.Commit();
}

}  // namespace km
