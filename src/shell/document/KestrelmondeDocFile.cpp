// Opening and saving local project files.
#include <QFileInfo>

#include <cstdint>
#include <new>
#include <optional>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <future>
#include <system_error>
#include <utility>
#include <vector>

#include "core/Digests.h"
#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "model/Project.h"
#include "model/binary/BinaryProjectFormat.h"
#include "model/binary/ProjectFileBytes.h"
#include "model/binary/SniffProjectFile.h"
#include "model/merge/DigestAhead.h"
#include "model/merge/Merger.h"
#include "platform/ProjectFileLock.h"
#include "platform/SafeFile.h"
#include "platform/UserPrompt.h"
#include "shell/SaveStream.h"
#include "shell/application/BackgroundWork.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/KestrelmondeDoc.h"
#include "shell/frame/MainFrame.h"
#include "shell/tree/TreeView.h"

namespace km {

namespace {

// The line under a failure's first line: the system's own words for errno.
std::u16string SystemErrorText(int error) {
    if (error == 0)
        return Translator::Translate("MessageBox",
                                     "The project's content could not be built (out of memory).");
    return Utf8ToWide(std::strerror(error));
}

// Who keeps the file locked, as far as the system tells.
std::u16string LockHolderText(const ProjectFileLock& lock) {
    const int holder = lock.HolderProcess();
    if (holder == 0)
        return Translator::Translate("MessageBox", "Another instance of the program keeps the file locked.");
    return FormatTranslatedMessageInt(
        "MessageBox", "Another instance of the program (process %1%) keeps the file locked.", holder);
}

void ShowCannotOpen(const std::u16string& path, const std::u16string& detail) {
    ShowMessage(FormatTranslatedMessage("MessageBox", "Cannot open file '%1%'", path) + u"\n" + detail,
                PromptButtons::Ok, PromptIcon::Error);
}

void ShowWriteError(StorageKind kind, const std::u16string& path, int error) {
    const std::u16string first =
        kind == StorageBinary
            ? FormatTranslatedMessage("MessageBox", "Cannot save data into file '%1%'", path)
            : Translator::Translate("MessageBox", "Error saving document.");
    ShowMessage(first + u"\n" + SystemErrorText(error), PromptButtons::Ok, PromptIcon::Error);
}

// No temporary could be made beside the file: a file that cannot be opened
// for writing either (a missing folder) is told as such, as when the file
// itself is opened first; otherwise the write failed.
void ShowOpenFailure(StorageKind kind, const std::u16string& path, int error) {
    if (ProjectFileLock::IsWritable(WideToUtf8(path)))
        ShowWriteError(kind, path, error);
    else
        ShowCannotOpen(path, SystemErrorText(errno));
}

// The status bar names the long work while it runs.
class BusyMessage {
public:
    BusyMessage(MainFrame* frame, const std::u16string& text) : frame_(frame) {
        if (frame_)
            frame_->ShowBusyMessage(text);
    }
    ~BusyMessage() {
        if (frame_)
            frame_->ShowBusyMessage({});
    }
    BusyMessage(const BusyMessage&) = delete;
    BusyMessage& operator=(const BusyMessage&) = delete;

private:
    MainFrame* frame_;
};

// The merger's base copied on a thread; without one, when it is asked for.
std::future<std::unique_ptr<Project>> CopyBaseAhead(const Project& project) {
    const auto copy = [&project] { return Merger::CopyForBase(project); };
    try {
        return std::async(std::launch::async, copy);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, copy);
    }
}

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

// The file's bytes read under a shared lock, held only while they are
// read: another instance's save need not wait for the parse. Failures are
// shown here.
bool ReadLocked(const std::u16string& path, std::vector<uint8_t>& bytes,
                std::optional<FileIdentity>& identity) {
    ProjectFileLock lock;
    std::string reason;
    if (!lock.OpenForReading(WideToUtf8(path), reason)) {
        ShowMessage(Translator::Translate("MessageBox", "Failed to open document."), PromptButtons::Ok,
                    PromptIcon::Error);
        return false;
    }
    if (!lock.Lock(false)) {
        ShowCannotOpen(path, LockHolderText(lock));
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
        ShowCannotOpen(path, errno != 0 ? SystemErrorText(errno)
                                        : Translator::Translate("MessageBox", "The file is too large."));
    }
    return read;
}

}  // namespace

bool KestrelmondeDoc::ReadInto(Project& project, XMLSerializerPtr& serializer, std::FILE* file,
                               std::span<const uint8_t> bytes, int format, int& code) {
    code = 0;
    bool ok = false;
    std::rewind(file);
    try {
        if (format == StorageBinary) {
            ok = ReadBinaryProjectFile(project, file, code);
        } else {
            serializer = XMLSerializer::NewDocument(&project);
            ok = serializer->LoadBytes(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), code);
        }
    } catch (const std::bad_alloc&) {
        // Too large for this machine: an error like any other, and no half
        // project left behind.
        ok = false;
        code = -1;
    }
    if (!ok) {
        project.Reset();
        if (format != StorageBinary)
            serializer = XMLSerializer::NewDocument(&project);
    }
    return ok;
}

bool KestrelmondeDoc::OnOpenDocument(const std::u16string& path) {
    std::vector<uint8_t> bytes;
    std::optional<FileIdentity> identity;
    if (!ReadLocked(path, bytes, identity))
        return false;
    std::future<std::string> md5 = DigestBytesAhead(bytes);
    int format = kProjectFileUnknown;
    {
        MemoryFile file(bytes);
        if (!file.get()) {
            ShowCannotOpen(path, SystemErrorText(errno));
            return false;
        }
        NewSerializer();
        format = SniffProjectFile(path, file.get(), true);
        if (format < 0)
            return false;
        // Read away from the window thread: a large project takes seconds,
        // and the window stays painted meanwhile. Errors are shown from here.
        int code = 0;
        if (!RunKeepingWindowsPainted(
                [&] { return ReadInto(*project_, serializer_, file.get(), bytes, format, code); })) {
            ShowProjectReadError(code);
            return false;
        }
    }

    storageKind_ = static_cast<StorageKind>(format);
    project_->MarkAllSynchronized();
    project_->isNew = false;
    UnregisterWatch();
    AfterProjectTakenIn();
    // The base is what was just read, not a second parse of the same bytes;
    // those are let go before it is copied, so that the file's bytes, the
    // project and its copy are never held at once.
    md5.wait();
    std::vector<uint8_t>().swap(bytes);
    merger_->SetBaseFromCopy(path, Merger::CopyForBase(*project_), std::move(md5), identity);
    if (tree_)
        tree_->RebuildTree();
    return true;
}

bool KestrelmondeDoc::OnSaveDocument(const std::u16string& path) {
    return SaveProjectToFile(path, storageKind_);
}

bool KestrelmondeDoc::DoFileSave() {
    WaitCursor wait;
    if (SavePromptStops(PromptSaveChanges()))
        return false;
    if (storageKind_ == StorageServer)
        return SaveOnServer();
    const std::u16string& path = GetPathName();
    const QFileInfo info(QString::fromStdU16String(path));
    if (path.empty() || !info.exists() || !info.isWritable())
        return DoSave(std::nullopt);
    return DoSave(path);
}

bool KestrelmondeDoc::DoSave(const std::optional<std::u16string>& chosen) {
    const int64_t timestamp = project_->serverTimestamp;
    const std::string serverName = project_->serverDocumentName;
    StorageKind kind = storageKind_;
    std::u16string path;
    if (chosen) {
        path = *chosen;
        // A server document has no file kind of its own yet.
        if (kind == StorageServer)
            kind = StorageKindForPath(path);
    } else {
        const std::optional<std::u16string> picked = chooseSavePath ? chooseSavePath() : std::nullopt;
        if (!picked || picked->empty())
            return false;
        path = *picked;
        kind = StorageKindForPath(path);
    }
    project_->serverTimestamp = 0;
    project_->serverDocumentName.clear();
    if (!SaveProjectToFile(path, kind)) {
        project_->serverTimestamp = timestamp;
        project_->serverDocumentName = serverName;
        return false;
    }
    storageKind_ = kind;
    project_->isNew = false;
    project_->MarkAllSynchronized();
    if (manager_) {
        manager_->SetPathName(this, path);
    } else {
        SetPathNameOnly(path);
        SetTitle(QFileInfo(QString::fromStdU16String(path)).fileName().toStdU16String());
    }
    SetModifiedFlag(false);
    return true;
}

KestrelmondeDoc::External KestrelmondeDoc::ResolveExternalChange(const std::u16string& path, std::FILE* file,
                                                                 DigestAhead* ahead) {
    std::rewind(file);
    if (!merger_->IsFileChanged(path, file, ahead))
        return External::Unchanged;
    merger_->LoadOtherFromFile(file);
    auto merged = std::make_unique<Project>();
    if (merger_->Merge(*project_, *merged)) {
        ReplaceProject(std::move(merged));
        return External::Take;
    }
    merged.reset();

    const std::u16string question = Translator::Translate(
        "MessageBox",
        "Automatic merge of local and server changes is impossible.\n\nClick 'YES' to save local changes "
        "with "
        "removal of recent server changes\nor 'NO' to reload server changes with lost of recent local "
        "modification");
    switch (ShowMessage(question, PromptButtons::YesNoCancel, PromptIcon::Question)) {
        case PromptAnswer::Yes: return External::Take;
        case PromptAnswer::No:
            // Taking in a version that could not be read would write an empty
            // or partial project over both: that answer stops the save instead.
            if (!merger_->HasOther())
                return External::Cancel;
            ReplaceProject(merger_->DetachOther());
            return External::Take;
        default: return External::Cancel;
    }
}

bool KestrelmondeDoc::WriteContent(StorageKind kind, SafeFileWriter& writer, std::future<std::string>& md5) {
    SaveStream stream(writer, kind == StorageCompressedXml);
    bool built = false;
    try {
        if (kind == StorageBinary) {
            std::vector<uint8_t> bytes;
            if (WriteBinaryProject(*project_, bytes)) {
                std::string content(bytes.begin(), bytes.end());
                std::vector<uint8_t>().swap(bytes);
                built = stream.Add(content);
            }
        } else {
            serializer_->Write();
            built = serializer_->DumpTo([&stream](std::string& text) { return stream.Add(text); });
        }
    } catch (const std::bad_alloc&) {
        built = false;
    }
    return built && stream.Finish(md5) && writer.Sync();
}

bool KestrelmondeDoc::CommitUnderLock(const std::u16string& path, StorageKind kind, SafeFileWriter& writer,
                                      std::future<std::string>& md5, std::unique_ptr<Project>& baseCopy,
                                      DigestAhead* ahead) {
    const std::string utf8 = WideToUtf8(path);
    ProjectFileLock lock;
    bool absent = false;
    if (!lock.OpenForWriting(utf8, absent)) {
        if (!absent) {
            ShowCannotOpen(path, SystemErrorText(errno));
            return false;
        }
        // A new file: nothing to lock, and the rename alone makes it, so a
        // crash leaves no empty file under the name. Another save that made
        // it meanwhile is met below like any other change of the file.
        SafeFileWriter::Outcome outcome = SafeFileWriter::Outcome::Failed;
        RunKeepingWindowsPainted([&] {
            outcome = writer.CommitAsNew();
            return true;
        });
        switch (outcome) {
            case SafeFileWriter::Outcome::Done: return true;
            case SafeFileWriter::Outcome::Failed: ShowWriteError(kind, path, writer.Error()); return false;
            case SafeFileWriter::Outcome::Exists: break;
        }
        if (!lock.OpenForWriting(utf8, absent)) {
            ShowCannotOpen(path, SystemErrorText(errno));
            return false;
        }
    }
    if (!lock.Lock(true)) {
        ShowCannotOpen(path, LockHolderText(lock));
        return false;
    }
    switch (ResolveExternalChange(path, lock.File(), ahead)) {
        case External::Cancel: return false;
        case External::Take: {
            // The project is now the merged or the other version: its
            // content is built again, here under the lock (rare).
            const bool rebuilt = RunKeepingWindowsPainted([&] {
                baseCopy = Merger::CopyForBase(*project_);
                return writer.Open() && WriteContent(kind, writer, md5);
            });
            if (!rebuilt) {
                ShowWriteError(kind, path, writer.Error());
                return false;
            }
            break;
        }
        case External::Unchanged: break;
    }
    if (!RunKeepingWindowsPainted([&] { return writer.Commit(); })) {
        ShowWriteError(kind, path, writer.Error());
        return false;
    }
    return true;
}

bool KestrelmondeDoc::SaveProjectToFile(const std::u16string& path, StorageKind kind) {
    // A local save ends the watching, even when it then fails.
    UnregisterWatch();
    if (SavePromptStops(PromptSaveChanges()))
        return false;
    const std::string utf8 = WideToUtf8(path);
    WaitCursor wait;
    BusyMessage busy(mainFrame_, FormatTranslatedMessage("MessageBox", "Saving '%1%'...", path));
    // While the content is built and written, the file now on disk is
    // digested for the check under the lock, and the project is copied for
    // the merger's base: all of them only read, and the window takes no
    // input meanwhile. Declared first, so that every return waits for them.
    const std::unique_ptr<DigestAhead> ahead = merger_->DigestFileAhead(path);
    std::future<std::unique_ptr<Project>> base = CopyBaseAhead(*project_);
    // Written and synced into a temporary before the file is locked, so
    // that another instance's save waits only while this one compares and
    // renames; the file keeps its old content until the rename.
    SafeFileWriter writer(utf8);
    if (!writer.Open()) {
        ShowOpenFailure(kind, path, writer.Error());
        return false;
    }
    std::future<std::string> md5;
    const bool written = RunKeepingWindowsPainted([&] {
        const bool ok = WriteContent(kind, writer, md5);
        base.wait();  // before the project may be replaced by a merge
        return ok;
    });
    if (!written) {
        ShowWriteError(kind, path, writer.Error());
        return false;
    }
    std::unique_ptr<Project> baseCopy = base.get();
    if (!CommitUnderLock(path, kind, writer, md5, baseCopy, ahead.get()))
        return false;
    // The base is the project just written, with the digest of exactly the
    // written bytes: another instance may already have replaced the file.
    merger_->SetBaseFromCopy(path, std::move(baseCopy), std::move(md5), writer.Committed());
    project_->isNew = false;
    SetModifiedFlag(false);
    return true;
}

}  // namespace km
