#pragma once
// A new file built beside its target and renamed over it only when it is
// complete: a failed export leaves whatever was at the target untouched.

#include <string>

namespace km {

class ReplacementFile {
public:
    // target is UTF-8. The temporary file is created at once in the
    // target's folder; IsOpen tells whether that worked.
    explicit ReplacementFile(std::string target);
    ~ReplacementFile();  // removes the temporary file unless committed
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool IsOpen() const { return !tempPath_.empty(); }
    const std::string& TempPath() const { return tempPath_; }
    // Flushes the temporary file to disk and renames it over the target.
    bool Commit();

private:
    std::string target_;
    std::string tempPath_;
    bool committed_ = false;
};

}  // namespace km
