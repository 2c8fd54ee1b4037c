/*
 * Builds an export in a private temporary file and, on Commit, copies its bytes through the
 * safe-file writer onto the target. The destructor removes the temporary file on every path,
 * including after a successful commit.
 */
#include "export/ExportScratchFile.h"

#include "platform/SafeFile.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace km {

ExportScratchFile::ExportScratchFile(std::string target) : target_(std::move(target)) {
    // The scratch file stays out of the target's folder, where the safe-file
    // writer takes unknown temporaries of the target for leftovers.
    std::error_code error;
    const std::string folder = std::filesystem::temp_directory_path(error).string();
    // When the system's temporary folder cannot be found, /tmp is used instead; the six X's are
    // what mkstemp replaces with a unique suffix.
    std::string pattern = (error ? std::string("/tmp") : folder) + "/kestrelmonde-export-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp rewrites the name in place, so it needs this writable, NUL-terminated copy rather
    // than the string itself.
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        error_ = errno;
        return;
    }
    // Only the name is kept; the caller writes the file by path.
    close(fd);
    scratchPath_ = name.data();
}

ExportScratchFile::~ExportScratchFile() {
    if (!scratchPath_.empty())
        unlink(scratchPath_.c_str());
}

bool ExportScratchFile::Commit() {
    if (scratchPath_.empty())
        return false;
    // errno is cleared so that a stream failure that sets none is reported as EIO rather than as a
    // stale value.
    errno = 0;
    std::ifstream in(scratchPath_, std::ios::binary);
    if (!in) {
        error_ = errno != 0 ? errno : EIO;
        return false;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        error_ = errno != 0 ? errno : EIO;
        return false;
    }
    SafeFileWriter writer(target_);
    if (writer.Open() && writer.Write(bytes.data(), bytes.size()) && writer.Commit())
        return true;
    error_ = writer.Error() != 0 ? writer.Error() : EIO;
    return false;
}

}  // namespace km
