#pragma once
// Making file writes fail midway, as on a full disk: a lowered file-size
// limit turns every write past it into EFBIG (SIGXFSZ ignored meanwhile).
// Header-only, so that the plain C++ tests use it as well as the Qt ones.

#include <signal.h>
#include <sys/resource.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/SafeFile.h"

namespace km::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(size_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &savedAction_);
        struct rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        sigaction(SIGXFSZ, &savedAction_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit saved_ {};
    struct sigaction savedAction_ {};
};

// The names in a folder, hidden ones included, so that a temporary left
// behind shows.
inline std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Content of n bytes that differs from any other of another seed.
inline std::string PatternBytes(size_t n, char seed) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(seed + i * 7 % 251);
    return bytes;
}

// While it lives, the folder sync after a safe file's rename fails with
// `error`, as in a folder the user may write and search but not read.
class FolderSyncFailure {
public:
    explicit FolderSyncFailure(int error) : saved_(SafeFileWriter::folderSync) {
        error_ = error;
        SafeFileWriter::folderSync = [](const std::string&) { return error_; };
    }
    ~FolderSyncFailure() { SafeFileWriter::folderSync = saved_; }
    FolderSyncFailure(const FolderSyncFailure&) = delete;
    FolderSyncFailure& operator=(const FolderSyncFailure&) = delete;

private:
    static inline int error_ = 0;
    SafeFileWriter::FolderSync saved_;
};

}  // namespace km::test
