#pragma once
// Writing the spreadsheet package: the template's entries, then the
// content and, for a chart, its picture.

#include <string>
#include <string_view>
#include <vector>

namespace km {

class ExportProgress;

// Adds one deflated entry to the zip archive at archivePath (UTF-8).
bool AddZipEntry(const std::string& archivePath, const char* entryName, const void* bytes, size_t length);
// Builds the whole package beside targetPath (UTF-8) and renames it over
// the target only when every step succeeded; on failure error is its errno.
bool WriteOdsFile(ExportProgress* progress, const std::string& targetPath, std::string_view content,
                  const std::vector<unsigned char>* png, int& error);

}  // namespace km
