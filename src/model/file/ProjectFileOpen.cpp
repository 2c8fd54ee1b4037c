// Opening a project file: the bytes read under a shared lock, the format
// recognised, the parse away from the caller's thread, the merger's base.
#include <cerrno>
#include <cstdio>
#include <future>
#include <new>
#include <span>
#include <system_error>
#include <utility>

#include "core/Digests.h"
#include "core/FileMessageDetail.h"
#include "core/TextEncoding.h"
#include "model/Project.h"
#include "model/ShownDayRecords.h"
#include "model/binary/BinaryProjectFormat.h"
#include "model/binary/ProjectFileBytes.h"
#include "model/binary/SniffProjectFile.h"
#include "model/file/ProjectFile.h"
#include "model/merge/Merger.h"
#include "platform/ProjectFileLock.h"

namespace km {

namespace {

// The digest of a file's bytes worked out beside their parse; without a
// thread, when it is asked for.
std::future<std::string> DigestBytesAhead(const std::vector<uint8_t>& bytes) {
    const auto digest = [&bytes] { return Md5Hex(bytes.data(), bytes.size()); };
    try {
        return std::async(std::launch::async, digest);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, digest);
    }
}

// The readers take an open file; this one serves bytes already read (an
// empty file too, which fmemopen refuses).
class MemoryFile {
public:
    explicit MemoryFile(std::vector<uint8_t>& bytes)
        : file_(bytes.empty() ? std::tmpfile() : ::fmemopen(bytes.data(), bytes.size(), "rb")) {}
    ~MemoryFile() {
        if (file_)
            std::fclose(file_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    std::FILE* get() const { return file_; }

private:
    std::FILE* file_;
};

// Tells nothing: it runs on a worker thread. Both readers parse the bytes
// where they are rather than a copy.
ReadResult ReadInto(Project& project, XMLSerializerPtr& serializer, std::span<const uint8_t> bytes,
                    int format) {
    ReadResult result;
    try {
        if (format == StorageBinary) {
            result = ReadBinaryProject(project, bytes);
        } else {
            serializer = XMLSerializer::NewDocument(&project);
            result = serializer->LoadBytes(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        }
    } catch (const std::bad_alloc&) {
        // Too large for this machine: an error like any other, and no half
        // project left behind.
        result = {false, -1, ReaderWords("out of memory")};
    }
    if (!result.ok) {
        project.Reset();
        if (format != StorageBinary)
            serializer = XMLSerializer::NewDocument(&project);
    }
    return result;
}

}  // namespace

ProjectFile::ProjectFile(Project& project, XMLSerializerPtr& serializer, Merger& merger,
                         ProjectFileHost& host)
    : project_(project), serializer_(serializer), merger_(merger), host_(host) {}

void ProjectFile::Fail(ProjectFileFailure::Kind kind, const std::u16string& path, int error) {
    ProjectFileFailure failure;
    failure.kind = kind;
    failure.path = path;
    failure.error = error;
    host_.Failed(failure);
}

void ProjectFile::FailLocked(const std::u16string& path, int holder) {
    ProjectFileFailure failure;
    failure.kind = ProjectFileFailure::Kind::Locked;
    failure.path = path;
    failure.holder = holder;
    host_.Failed(failure);
}

// The file's bytes read under a shared lock, held only while they are
// read: another instance's save need not wait for the parse.
bool ProjectFile::ReadLocked(const std::u16string& path, std::vector<uint8_t>& bytes,
                             std::optional<FileIdentity>& identity) {
    ProjectFileLock lock;
    std::string reason;
    if (!lock.OpenForReading(WideToUtf8(path), reason)) {
        Fail(ProjectFileFailure::Kind::NotOpened, path, errno);
        return false;
    }
    if (!lock.Lock(false)) {
        FailLocked(path, lock.HolderProcess());
        return false;
    }
    bool read = false;
    errno = 0;
    try {
        read = ReadProjectFileBytes(lock.File(), bytes, &identity);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
    }
    if (!read) {
        if (errno != 0)
            Fail(ProjectFileFailure::Kind::CannotOpen, path, errno);
        else
            Fail(ProjectFileFailure::Kind::TooLarge, path);
    }
    return read;
}

std::optional<StorageKind> ProjectFile::Open(const std::u16string& path) {
    std::vector<uint8_t> bytes;
    std::optional<FileIdentity> identity;
    if (!ReadLocked(path, bytes, identity))
        return std::nullopt;
    std::future<std::string> md5 = DigestBytesAhead(bytes);
    int format = kProjectFileUnknown;
    {
        MemoryFile file(bytes);
        if (!file.get()) {
            Fail(ProjectFileFailure::Kind::CannotOpen, path, errno);
            return std::nullopt;
        }
        serializer_ = XMLSerializer::NewDocument(&project_);
        SniffResult sniffed = SniffProjectFile(path, file.get());
        if (sniffed.failure != SniffFailure::None) {
            ProjectFileFailure failure;
            failure.kind = ProjectFileFailure::Kind::NotRecognised;
            failure.path = path;
            failure.sniffed = std::move(sniffed);
            host_.Failed(failure);
            return std::nullopt;
        }
        format = sniffed.format;
    }
    // A large project takes seconds to parse: the host keeps its windows
    // painted meanwhile, and the project is finished on the same worker, so
    // the caller gets it whole. The base is what was just read, not a
    // second parse of the same bytes; those are let go before anything
    // more is made (the host's preparations, the base), so that the file's
    // bytes, the project and its copy are never held at once. The base is
    // copied here, not on the worker: the caller's heap usually holds the
    // memory of a base it let go (the document's last), which a copy on a
    // worker would not find, and fresh memory costs it more than the copy.
    ReadResult read;
    if (!host_.Run(ProjectFileStage::Reading, [&] {
            read = ReadInto(project_, serializer_, bytes, format);
            md5.wait();
            std::vector<uint8_t>().swap(bytes);
            if (!read.ok)
                return false;
            // As the grids show them, before the base and any undo image
            // are made.
            NormaliseDayRecords(project_, false);
            project_.MarkAllSynchronized();
            project_.isNew = false;
            host_.PrepareForUse(project_);
            return true;
        })) {
        ProjectFileFailure failure;
        failure.kind = ProjectFileFailure::Kind::ReadFailed;
        failure.path = path;
        failure.code = read.code;
        failure.text = read.text;
        host_.Failed(failure);
        return std::nullopt;
    }
    merger_.SetBaseFromCopy(path, Merger::CopyForBase(project_), std::move(md5), identity);
    return static_cast<StorageKind>(format);
}

}  // namespace km
