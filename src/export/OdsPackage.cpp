/*
 * Packs an export. The template archive bytes go to a scratch file, content.xml and an optional
 * chart picture are added as zip entries, and the finished file replaces the target through the
 * scratch file's commit. On any failure the scratch file is removed and an errno is left in the
 * caller's error.
 */
#include "export/OdsPackage.h"

#include "export/ExportScratchFile.h"
#include "export/ExportSources.h"
#include "export/OdsTemplate.h"

#include <minizip/zip.h>

#include <cerrno>
#include <cstdio>

namespace km {

namespace {

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose flushes buffered bytes, so its result counts as much as the write's.
    return (std::fclose(file) == 0) && written;
}

}  // namespace

bool AddZipEntry(const std::string& archivePath, const char* entryName, const void* bytes, size_t length) {
    // The archive is reopened for each entry; APPEND_STATUS_ADDINZIP needs an existing zip, which
    // the template bytes provide.
    zipFile archive = zipOpen64(archivePath.c_str(), APPEND_STATUS_ADDINZIP);
    if (!archive)
        return false;
    zip_fileinfo info{};
    if (zipOpenNewFileInZip(archive, entryName, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION) != ZIP_OK) {
        zipClose(archive, nullptr);
        return false;
    }
    bool ok = zipWriteInFileInZip(archive, bytes, static_cast<unsigned>(length)) == ZIP_OK;
    // The entry and the archive are still closed after a failed write, because `&& ok` comes last
    // and cannot skip the close.
    ok = zipCloseFileInZip(archive) == ZIP_OK && ok;
    // Closing writes the central directory; a full disk shows here.
    ok = zipClose(archive, nullptr) == ZIP_OK && ok;
    return ok;
}

bool WriteOdsFile(ExportProgress* progress, const std::string& targetPath, std::string_view content,
                  const std::vector<unsigned char>* png, int& error) {
    // Each step that fails leaves its errno; a library that set none stands
    // for an input/output error.
    const auto fail = [&error](int cause) {
        error = cause != 0 ? cause : EIO;
        return false;
    };
    error = 0;
    ExportScratchFile file(targetPath);
    if (!file.IsOpen())
        return fail(file.Error());
    // errno is cleared before each step so that a stale value is not blamed on that step.
    errno = 0;
    if (!WriteWholeFile(file.TempPath(), OdsTemplateBytes()))
        return fail(errno);
    if (progress)
        progress->StepIt();
    errno = 0;
    if (!AddZipEntry(file.TempPath(), "content.xml", content.data(), content.size()))
        return fail(errno);
    errno = 0;
    if (png && !AddZipEntry(file.TempPath(), "Pictures/graphimage.png", png->data(), png->size()))
        return fail(errno);
    if (!file.Commit())
        return fail(file.Error());
    if (progress)
        progress->StepIt();
    return true;
}

}  // namespace km
