// Saving a project file: the content written and synced into a temporary
// beside the file before the file is locked, so that another instance's save
// waits only while this one compares and renames; the file keeps its old
// content until the rename.
#include <cerrno>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "core/TextEncoding.h"
#include "model/Project.h"
#include "model/binary/BinaryFormatLoss.h"
#include "model/binary/BinaryProjectFormat.h"
#include "model/file/ProjectFile.h"
#include "model/file/SaveStream.h"
#include "model/merge/DigestAhead.h"
#include "model/merge/Merger.h"
#include "model/merge/StoredFormMerge.h"
#include "platform/FileKind.h"
#include "platform/ProjectFileLock.h"
#include "platform/SafeFile.h"

namespace km {

namespace {

// The merger's base copied on a thread; without one, when it is asked for.
// What the last base holds unchanged is taken over from it.
std::future<std::unique_ptr<Project>> CopyBaseAhead(const Project& project, const Project* previous) {
    const auto copy = [&project, previous] { return Merger::CopyForBase(project, previous); };
    try {
        return std::async(std::launch::async, copy);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, copy);
    }
}

}  // namespace

ProjectFile::~ProjectFile() = default;

void ProjectFile::FailWrite(StorageKind kind, const std::u16string& path, int error) {
    ProjectFileFailure failure;
    failure.kind = ProjectFileFailure::Kind::WriteFailed;
    failure.path = path;
    failure.storage = kind;
    failure.error = error;
    host_.Failed(failure);
}

bool ProjectFile::RefusesDates(StorageKind kind, const std::u16string& path, const Project& content) {
    if (kind != StorageBinary)
        return false;
    const std::optional<Date> date = FirstDateBeyondBinaryFormat(content);
    if (!date)
        return false;
    ProjectFileFailure failure;
    failure.kind = ProjectFileFailure::Kind::DateBeyondFormat;
    failure.path = path;
    failure.storage = kind;
    failure.date = *date;
    host_.Failed(failure);
    return true;
}

ProjectFile::External ProjectFile::ResolveExternalChange(const std::u16string& path, std::FILE* file,
                                                         DigestAhead* ahead) {
    std::rewind(file);
    if (!merger_.IsFileChanged(path, file, ahead))
        return External::Unchanged;
    merger_.LoadOtherFromFile(file);
    auto merged = std::make_unique<Project>();
    if (MergeOther(*merged)) {
        if (mergesStoredForm_) {
            // Made of the project as the form holds it: taken in only once
            // the file holds it, so that a write that fails leaves the
            // project with every edit the form drops.
            storedFormMerge_ = std::move(merged);
            return External::Take;
        }
        host_.TakeProject(std::move(merged));
        // Should the write fail, the next save compares against the version
        // just taken in, not the one the document was opened with.
        merger_.TakeOtherAsBase();
        return External::Take;
    }
    merged.reset();
    switch (host_.AskOnUnmergeableChange()) {
        case ExternalChangeAnswer::KeepMine: return External::Take;
        case ExternalChangeAnswer::TakeTheirs:
            // Taking in a version that could not be read would write an empty
            // or partial project over both: that answer stops the save instead.
            if (!merger_.HasOther())
                return External::Cancel;
            host_.TakeProject(merger_.DetachOther());
            return External::Take;
        case ExternalChangeAnswer::Cancel: break;
    }
    return External::Cancel;
}

bool ProjectFile::MergeOther(Project& merged) {
    if (!mergesStoredForm_)
        return merger_.Merge(project_, merged);
    // Writing and reading back a large project takes a while.
    return host_.Run(ProjectFileStage::Reading, [&] { return MergeStoredForm(merger_, project_, merged); });
}

bool ProjectFile::WriteContent(StorageKind kind, SafeFileWriter& writer, std::future<std::string>& md5) {
    return WriteContentOf(project_, kind, writer, md5);
}

bool ProjectFile::WriteContentOf(Project& content, StorageKind kind, SafeFileWriter& writer,
                                 std::future<std::string>& md5) {
    try {
        SaveStream stream(writer, kind == StorageCompressedXml);
        bool built = false;
        if (kind == StorageBinary) {
            std::vector<uint8_t> bytes;
            if (WriteBinaryProject(content, bytes)) {
                std::string text(bytes.begin(), bytes.end());
                std::vector<uint8_t>().swap(bytes);
                built = stream.Add(text);
            }
        } else {
            // The XML form is the serializer's project's: no other is ever
            // written in it.
            built = &content == &project_ &&
                    serializer_->DumpTo([&stream](std::string& text) { return stream.Add(text); });
        }
        return built && stream.Finish(md5) && writer.Sync();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool ProjectFile::CommitUnderLock(const std::u16string& path, StorageKind kind, SafeFileWriter& writer,
                                  std::future<std::string>& md5, std::unique_ptr<Project>& baseCopy,
                                  DigestAhead* ahead) {
    const std::string utf8 = WideToUtf8(path);
    ProjectFileLock lock;
    bool absent = false;
    if (!lock.OpenForWriting(utf8, absent)) {
        if (!absent) {
            Fail(ProjectFileFailure::Kind::CannotOpen, path, errno);
            return false;
        }
        // A new file: nothing to lock, and the rename alone makes it, so a
        // crash leaves no empty file under the name. Another save that made
        // it meanwhile is met below like any other change of the file.
        SafeFileWriter::Outcome outcome = SafeFileWriter::Outcome::Failed;
        host_.Run(ProjectFileStage::Committing, [&] {
            outcome = writer.CommitAsNew();
            return true;
        });
        switch (outcome) {
            case SafeFileWriter::Outcome::Done: return true;
            case SafeFileWriter::Outcome::Failed: FailWrite(kind, path, writer.Error()); return false;
            case SafeFileWriter::Outcome::Exists: break;
        }
        if (!lock.OpenForWriting(utf8, absent)) {
            Fail(ProjectFileFailure::Kind::CannotOpen, path, errno);
            return false;
        }
    }
    if (!lock.Lock(true)) {
        FailLocked(path, lock.HolderProcess());
        return false;
    }
    switch (ResolveExternalChange(path, lock.File(), ahead)) {
        case External::Cancel: return false;
        case External::Take: {
            // The project is now the merged or the other version (or the
            // merge waits beside it): its content is built again, here under
            // the lock (rare).
            Project& content = storedFormMerge_ ? *storedFormMerge_ : project_;
            if (RefusesDates(kind, path, content))
                return false;
            const bool rebuilt = host_.Run(ProjectFileStage::Writing, [&] {
                try {
                    baseCopy = Merger::CopyForBase(content);
                    return writer.Open() && WriteContentOf(content, kind, writer, md5);
                } catch (const std::bad_alloc&) {
                    return false;
                }
            });
            if (!rebuilt) {
                FailWrite(kind, path, writer.Error());
                return false;
            }
            break;
        }
        case External::Unchanged: break;
    }
    if (!host_.Run(ProjectFileStage::Committing, [&] { return writer.Commit(); })) {
        FailWrite(kind, path, writer.Error());
        return false;
    }
    return true;
}

bool ProjectFile::TakeWrittenForm(const std::u16string& path, const BinaryFormatLoss& loss) {
    auto written = std::make_unique<Project>();
    const bool read = host_.Run(ProjectFileStage::Reading, [&] {
        try {
            // The bytes the file holds: the writer is deterministic.
            return ReadBackBinaryForm(project_, *written);
        } catch (const std::bad_alloc&) {
            return false;
        }
    });
    if (!read) {
        FailWrite(StorageBinary, path, 0);
        return false;
    }
    host_.TakeWrittenForm(std::move(written), loss);
    // What the XML form kept of an earlier file is not in this one either.
    serializer_ = XMLSerializer::NewDocument(&project_);
    return true;
}

bool ProjectFile::Save(const std::u16string& path, StorageKind kind) {
    try {
        return SaveUnguarded(path, kind);
    } catch (const std::bad_alloc&) {
        // Memory ran out where no step of the save looked for it: the
        // temporary is gone with the writer and the lock with its holder,
        // and the file is as it was or holds the new content whole.
        FailWrite(kind, path, 0);
        return false;
    }
}

bool ProjectFile::SaveUnguarded(const std::u16string& path, StorageKind kind) {
    if (RefusesDates(kind, path, project_))
        return false;
    // Asked before anything is made: a No leaves no trace.
    const BinaryFormatLoss loss = kind == StorageBinary ? FindBinaryFormatLoss(project_) : BinaryFormatLoss{};
    if (!loss.Empty() && !host_.AcceptFormatLoss(path, kind, loss))
        return false;
    mergesStoredForm_ = !loss.Empty();
    const std::string utf8 = WideToUtf8(path);
    // While the content is built and written, the file now on disk is
    // digested for the check under the lock, and the project is copied for
    // the merger's base: all of them only read, and the caller takes no
    // input meanwhile. Declared first, so that every return waits for them.
    const std::unique_ptr<DigestAhead> ahead = merger_.DigestFileAhead(path);
    std::future<std::unique_ptr<Project>> base = CopyBaseAhead(project_, merger_.NextBaseSource());
    SafeFileWriter writer(utf8);
    if (!writer.Open()) {
        // No temporary could be made beside the file: a file that cannot be
        // opened for writing either (a missing folder) is told as such, as
        // when the file itself is opened first; otherwise the write failed.
        const int error = writer.Error();
        if (error == kNotAFileError || ProjectFileLock::IsWritable(utf8))
            FailWrite(kind, path, error);
        else
            Fail(ProjectFileFailure::Kind::CannotOpen, path, errno);
        return false;
    }
    std::future<std::string> md5;
    const bool written = host_.Run(ProjectFileStage::Writing, [&] {
        const bool ok = WriteContent(kind, writer, md5);
        base.wait();  // before the project may be replaced by a merge
        return ok;
    });
    if (!written) {
        FailWrite(kind, path, writer.Error());
        return false;
    }
    std::unique_ptr<Project> baseCopy = base.get();
    if (!CommitUnderLock(path, kind, writer, md5, baseCopy, ahead.get()))
        return false;
    if (storedFormMerge_) {
        // The file holds the merge now: the project takes it in.
        host_.TakeProject(std::move(storedFormMerge_));
        merger_.TakeOtherAsBase();
    }
    if (!loss.Empty()) {
        if (!TakeWrittenForm(path, loss))
            return false;
        baseCopy = Merger::CopyForBase(project_);
    }
    // The base is the project just written, with the digest of exactly the
    // written bytes: another instance may already have replaced the file.
    merger_.SetBaseFromCopy(path, std::move(baseCopy), std::move(md5), writer.Committed());
    project_.isNew = false;
    return true;
}

}  // namespace km
