#include "export/ExportScratchFile.h"

#include "platform/SafeFile.h"

#include <unistd.h>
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
    std::string pattern = (error ? std::string("/tmp") : folder) + "/kestrelmonde-export-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return;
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
    std::ifstream in(scratchPath_, std::ios::binary);
    if (!in)
        return false;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return false;
    return WriteFileSafely(target_, bytes);
}

}  // namespace km
