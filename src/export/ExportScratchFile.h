#pragma once
// Where a writer that can only write by file name builds its file: a
// scratch file of its own, handed whole to the safe-file writer at the end,
// so that a failed export leaves whatever was at the target untouched.

#include <string>

namespace km {

class ExportScratchFile {
public:
    // target is UTF-8. The scratch file is created at once in the system's
    // temporary folder; IsOpen tells whether that worked.
    explicit ExportScratchFile(std::string target);
    ~ExportScratchFile();  // removes the scratch file
    ExportScratchFile(const ExportScratchFile&) = delete;
    ExportScratchFile& operator=(const ExportScratchFile&) = delete;

    bool IsOpen() const { return !scratchPath_.empty(); }
    // The file the writer builds.
    const std::string& TempPath() const { return scratchPath_; }
    // Replaces the target with the scratch file's bytes.
    bool Commit();
    // errno of the failure to make the scratch file or to commit it; 0 while none.
    int Error() const { return error_; }

private:
    std::string target_;
    std::string scratchPath_;
    int error_ = 0;
};

}  // namespace km
