#pragma once
// Opening and saving a project file, without a window. An open reads the
// whole file under a shared lock, recognises its format and parses it away
// from the caller's thread; a save builds the content into a temporary
// beside the file while the file on disk is digested and the project
// copied for the merger's base, then, under the file's exclusive lock,
// merges another instance's change (or asks) and renames the temporary
// over the file. Nothing half-written ever replaces a file. Whatever must
// be shown or asked goes through the ProjectFileHost.

#include <cstdint>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/file/ProjectFileHost.h"
#include "model/file/StorageKind.h"
#include "model/xml/XMLSerializer.h"
#include "platform/FileIdentity.h"

namespace km {

class DigestAhead;
class Merger;
class Project;
class SafeFileWriter;

class ProjectFile {
public:
    // The serializer slot is bound anew to `project` by an open.
    ProjectFile(Project& project, XMLSerializerPtr& serializer, Merger& merger, ProjectFileHost& host);
    ~ProjectFile();

    // Reads `path` into the project, which becomes the merger's base with
    // the file's digest; the project is synchronized and not new. The
    // file's format, or nothing after telling the host (the project is
    // then empty).
    std::optional<StorageKind> Open(const std::u16string& path);
    // Writes the project to `path` in the form `kind`; true once the file
    // holds it and it is the merger's base. False after telling the host,
    // or after the user stopped it, with the file as it was. Memory running
    // out is told as a write failure; it never leaves the save.
    bool Save(const std::u16string& path, StorageKind kind);

    // Builds the content into the writer's open temporary and syncs it; md5
    // is (or will be) the digest of exactly the bytes written. Only reads
    // the project; tells nothing.
    bool WriteContent(StorageKind kind, SafeFileWriter& writer, std::future<std::string>& md5);

private:
    enum class External { Unchanged, Take, Cancel };
    bool SaveUnguarded(const std::u16string& path, StorageKind kind);
    // WriteContent for `content`, which is the project or, in the binary
    // form only, a merge not yet taken in.
    bool WriteContentOf(Project& content, StorageKind kind, SafeFileWriter& writer,
                        std::future<std::string>& md5);
    // Merges the other version with the project into `merged`; false on a
    // conflict. Memory running out throws, to be told as such by Save.
    bool MergeOther(Project& merged);
    External ResolveExternalChange(const std::u16string& path, std::FILE* file, DigestAhead* ahead);
    bool CommitUnderLock(const std::u16string& path, StorageKind kind, SafeFileWriter& writer,
                         std::future<std::string>& md5, std::unique_ptr<Project>& baseCopy,
                         DigestAhead* ahead);
    bool ReadLocked(const std::u16string& path, std::vector<uint8_t>& bytes,
                    std::optional<FileIdentity>& identity);
    void Fail(ProjectFileFailure::Kind kind, const std::u16string& path, int error = 0);
    void FailLocked(const std::u16string& path, int holder);
    void FailWrite(StorageKind kind, const std::u16string& path, int error);
    // True after telling the host when the form cannot hold a date of the
    // project: the save then stops before it writes anything.
    bool RefusesDates(StorageKind kind, const std::u16string& path, const Project& content);
    // After a save that lost what the form cannot hold: the project as the
    // file holds it, read back, replaces the open one. False, after telling
    // the host, when it could not be made (the file is written).
    bool TakeWrittenForm(const std::u16string& path, const BinaryFormatLoss& loss);

    Project& project_;
    XMLSerializerPtr& serializer_;
    Merger& merger_;
    ProjectFileHost& host_;
    // Set for a save in the binary form that loses part of the project: a
    // merge with another instance's change then takes the project as that
    // form holds it (model/merge/StoredFormMerge.h).
    bool mergesStoredForm_ = false;
    // Such a merge with another instance's change, written in place of the
    // project and taken in once the file holds it.
    std::unique_ptr<Project> storedFormMerge_;
};

}  // namespace km
