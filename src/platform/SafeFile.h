#pragma once
// The one way files are replaced: the content goes to a temporary file
// beside the target, every byte written is checked, the temporary is
// synced and renamed over the target, and the folder is synced so that the
// rename itself survives a crash. Whatever fails, the target keeps its old
// content byte for byte and no temporary stays behind. The new file keeps
// the old one's permission bits (a new file gets the usual ones) and, where
// the process may give them, its owner and group. A symbolic link stays:
// the file it points to is replaced (made, for a dangling link). Only a
// regular file is replaced: a target that is anything else (a named pipe, a
// device, a socket, a folder; after following links) fails Open, and
// Commit, with kNotAFileError (platform/FileKind.h), and stays as it is.
//
// A save killed between its temporary and the rename leaves the temporary;
// the next save of the same file removes it. A writer holds an exclusive
// flock on its temporary while it works, so only temporaries that no live
// process holds are taken for leftovers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileIdentity.h"

namespace km {

struct SafeFileOptions {
    // Mode 0600 whatever the old file had: for files that may hold secrets.
    bool privateToUser = false;
};

class SafeFileWriter {
public:
    explicit SafeFileWriter(std::string path, SafeFileOptions options = {});
    // An uncommitted write is discarded.
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Creates the temporary, after removing this file's leftovers. False
    // when it cannot be created (a missing or read-only folder).
    bool Open();
    // All of the bytes or false; after a failure every call fails.
    bool Write(const void* data, size_t size);
    // Syncs what was written so far, so that a caller can do it before it
    // takes the target's lock; Commit then syncs only what came after.
    bool Sync();
    // Syncs, renames and syncs the folder; false at the first failure, with
    // the target as it was and the temporary removed. Once the rename is
    // done the target holds the new content: a folder sync that fails after
    // it leaves only the rename's durability in doubt, and Commit succeeds.
    bool Commit();
    // Commit for a file that does not exist yet: the rename makes it, so no
    // placeholder is needed that a crash could leave behind. Exists when
    // another writer made the file meanwhile: the temporary stays, and
    // Commit may still replace it.
    enum class Outcome { Done, Exists, Failed };
    Outcome CommitAsNew();
    // Removes the temporary; the target stays as it was.
    void Discard();

    bool IsOpen() const { return fd_ >= 0; }
    // A descriptor of its own on the temporary, for reading back what is
    // written (the caller closes it; -1 when none could be had). It shares
    // no lock with the writer, so that it may outlive the commit.
    int OpenForReading() const;
    // The file as the commit left it, when that could be told: while the
    // target still has it, the target holds what was written.
    const std::optional<FileIdentity>& Committed() const { return committed_; }
    // errno of the first failure, 0 while none.
    int Error() const { return error_; }
    const std::string& Path() const { return path_; }

    // The name every temporary of `path` starts with (the folder included).
    static std::string TemporaryPrefix(const std::string& path);

    // Syncs the folder that holds `path`: 0, or errno. Tests put one in its
    // place that fails, as in a folder the user may write but not read.
    using FolderSync = int (*)(const std::string& path);
    static FolderSync folderSync;

private:
    bool Fail(int error);
    // True, after failing, when the target exists and is no regular file.
    bool RefusesTarget();
    void StartWriteback();
    Outcome Finish(bool asNew);
    bool RenameAsNew();

    std::string path_;
    std::string target_;  // path_ with its symbolic links followed
    std::string tempPath_;
    SafeFileOptions options_;
    int fd_ = -1;
    int error_ = 0;
    bool synced_ = false;  // nothing written since the last Sync
    uint64_t written_ = 0;
    uint64_t writebackFrom_ = 0;
    std::optional<FileIdentity> committed_;
};

// The whole content in one call.
bool WriteFileSafely(const std::string& path, std::string_view bytes, SafeFileOptions options = {});

}  // namespace km
