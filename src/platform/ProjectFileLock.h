#pragma once
// An open project file held with an advisory lock: shared while it is read,
// exclusive while it is written. The lock binds only instances of this
// program; other programs may still change the file.

#include <cstdio>
#include <string>

namespace km {

class ProjectFileLock {
public:
    // Tries and pause between them while another instance holds the file.
    static int retries;
    static int retryDelayMs;

    ProjectFileLock() = default;
    ~ProjectFileLock() { Close(); }
    ProjectFileLock(const ProjectFileLock&) = delete;
    ProjectFileLock& operator=(const ProjectFileLock&) = delete;

    // Both opens take only a regular file and never block: anything else
    // fails at once with errno kNotAFileError (platform/FileKind.h).
    //
    // Opens the existing file for reading; false at once when it cannot be
    // opened at all (errorText says why).
    bool OpenForReading(const std::string& path, std::string& errorText);
    // Opens the existing file for writing. A missing file is not made:
    // absent tells so, and the writer's rename makes it (a placeholder made
    // to hold the lock would outlive a crash as an empty file).
    bool OpenForWriting(const std::string& path, bool& absent);
    // Whether a save could write the file, or make it in its folder when
    // missing; nothing is made.
    static bool IsWritable(const std::string& path);
    // Takes the lock, retrying; false when the file stays busy.
    bool Lock(bool exclusive);

    // After Lock failed: the process that holds the file, from the system's
    // table of locks; 0 when it cannot be told.
    int HolderProcess() const;

    std::FILE* File() const { return file_; }
    void Close();

private:
    std::string path_;
    std::FILE* file_ = nullptr;
};

}  // namespace km
