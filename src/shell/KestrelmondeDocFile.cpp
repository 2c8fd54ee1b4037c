// Opening and saving local project files.
#include <QFileInfo>

#include <cstdio>

#include "core/Digests.h"
#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "model/binary/BinaryProjectFormat.h"
#include "model/merge/Merger.h"
#include "model/Project.h"
#include "model/binary/SniffProjectFile.h"
#include "platform/SafeFile.h"
#include "platform/UserPrompt.h"
#include "shell/DocumentManager.h"
#include "shell/KestrelmondeDoc.h"
#include "shell/MainFrame.h"
#include "platform/ProjectFileLock.h"
#include "shell/TreeView.h"

namespace km {

namespace {

void ShowCannotOpen(const std::u16string& path) {
    ShowMessage(FormatTranslatedMessage("MessageBox", "Cannot open file '%1%'", path), PromptButtons::Ok,
                PromptIcon::Error);
}

// Binary saves name the file; other kinds get a general message.
void ShowWriteError(StorageKind kind, const std::u16string& path) {
    if (kind == StorageBinary)
        ShowMessage(FormatTranslatedMessage("MessageBox", "Cannot save data into file '%1%'", path),
                    PromptButtons::Ok, PromptIcon::Error);
    else
        ShowMessage(Translator::Translate("MessageBox", "Error saving document."), PromptButtons::Ok,
                    PromptIcon::Error);
}

// The status bar names the long work while it runs.
class BusyMessage {
public:
    // Clears the message when destroyed, so every early return from a save also clears the status
    // bar.
    BusyMessage(MainFrame* frame, const std::u16string& text) : frame_(frame) {
        if (frame_) frame_->ShowBusyMessage(text);
    }
    ~BusyMessage() {
        if (frame_) frame_->ShowBusyMessage({});
    }
    BusyMessage(const BusyMessage&) = delete;
    BusyMessage& operator=(const BusyMessage&) = delete;

private:
    MainFrame* frame_;
};

}  // namespace

// Rewinds because sniffing has already read from the file. For XML, a new serializer bound to the
// project replaces the caller's, and that serializer is the one BuildContent later writes through.
// A read error code is shown only when showErrors is set.
bool KestrelmondeDoc::ReadInto(Project& project, XMLSerializerPtr& serializer, std::FILE* file,
                               const std::u16string& path, int format, bool showErrors) {
    int code = 0;
    bool ok = false;
    std::rewind(file);
    if (format == StorageBinary) {
        ok = ReadBinaryProjectFile(project, file, code);
    } else {
        serializer = XMLSerializer::NewDocument(&project);
        ok = serializer->LoadFile(WideToUtf8(path), file, code);
    }
    if (!ok && showErrors) ShowProjectReadError(code);
    return ok;
}

bool KestrelmondeDoc::OnOpenDocument(const std::u16string& path) {
    const std::string utf8 = WideToUtf8(path);
    ProjectFileLock lock;
    std::string reason;
    if (!lock.OpenForReading(utf8, reason)) {
        ShowMessage(Translator::Translate("MessageBox", "Failed to open document."), PromptButtons::Ok,
                    PromptIcon::Error);
        return false;
    }
    // Lock(false) is the reading lock, unlike the writing lock that a save takes.
    if (!lock.Lock(false)) {
        ShowCannotOpen(path);
        return false;
    }
    // Made before reading, so the XML path below replaces a fresh serializer.
    NewSerializer();
    const int format = SniffProjectFile(path, lock.File(), true);
    // A negative format gives failure with no message of its own here.
    if (format < 0) return false;
    if (!ReadInto(*project_, serializer_, lock.File(), path, format, true)) return false;

    storageKind_ = static_cast<StorageKind>(format);
    project_->MarkAllSynchronized();
    project_->isNew = false;
    AfterProjectTakenIn();
    // Rewound again so that the merger's base is built from the whole file, the same bytes just
    // read.
    std::rewind(lock.File());
    merger_->SetBaseFromFile(path, lock.File());
    if (tree_) tree_->RebuildTree();
    return true;
}

bool KestrelmondeDoc::OnSaveDocument(const std::u16string& path) {
    return SaveProjectToFile(path, storageKind_);
}

bool KestrelmondeDoc::DoFileSave() {
    WaitCursor wait;
    if (SavePromptStops(PromptSaveChanges())) return false;
    const std::u16string& path = GetPathName();
    const QFileInfo info(QString::fromStdU16String(path));
    // A path that is missing, gone or not writable falls back to asking for a new path.
    if (path.empty() || !info.exists() || !info.isWritable()) return DoSave(std::nullopt);
    return DoSave(path);
}

// The chosen path keeps the current storage kind unless the document came from a server, in which
// case the kind follows the path; a picked path always takes its kind from the path. No callback,
// or an empty answer, returns false with nothing changed.
bool KestrelmondeDoc::DoSave(const std::optional<std::u16string>& chosen) {
    const int64_t timestamp = project_->serverTimestamp;
    const std::string serverName = project_->serverDocumentName;
    StorageKind kind = storageKind_;
    std::u16string path;
    if (chosen) {
        path = *chosen;
        // A server document has no file kind of its own yet.
        if (kind == StorageServer) kind = StorageKindForPath(path);
    } else {
        const std::optional<std::u16string> picked = chooseSavePath ? chooseSavePath() : std::nullopt;
        if (!picked || picked->empty()) return false;
        path = *picked;
        kind = StorageKindForPath(path);
    }
    // The server name and timestamp are cleared so the local file does not carry them, and are
    // restored if the save fails.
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

// Unchanged when the file still matches the merger's base. Otherwise the file's version is loaded
// and merged with the local project into a new one; on success that merge replaces the document.
// On failure the user chooses: Yes keeps local data (the save then overwrites the file's changes),
// No takes the file's version, and anything else cancels.
KestrelmondeDoc::External KestrelmondeDoc::ResolveExternalChange(const std::u16string& path, std::FILE* file) {
    std::rewind(file);
    if (!merger_->IsFileChanged(path, file)) return External::Unchanged;
    merger_->LoadOtherFromFile(file);
    auto merged = std::make_unique<Project>();
    if (merger_->Merge(*project_, *merged)) {
        ReplaceProject(std::move(merged));
        return External::Take;
    }
    merged.reset();

    const std::u16string question = Translator::Translate(
        "MessageBox",
        "Automatic merge of local and server changes is impossible.\n\nClick 'YES' to save local changes with "
        "removal of recent server changes\nor 'NO' to reload server changes with lost of recent local "
        "modification");
    switch (ShowMessage(question, PromptButtons::YesNoCancel, PromptIcon::Question)) {
    case PromptAnswer::Yes: return External::Take;
    case PromptAnswer::No:
        // Taking in a version that could not be read would write an empty
        // or partial project over both: that answer stops the save instead.
        if (!merger_->HasOther()) return External::Cancel;
        ReplaceProject(merger_->DetachOther());
        return External::Take;
    default: return External::Cancel;
    }
}

// Binary projects go through a byte vector; otherwise the serializer first writes the project into
// its document, then dumps it, compressed only for StorageCompressedXml. The path is not used.
bool KestrelmondeDoc::BuildContent(StorageKind kind, const std::u16string&, std::string& bytes) {
    if (kind == StorageBinary) {
        std::vector<uint8_t> out;
        if (!WriteBinaryProject(*project_, out)) return false;
        bytes.assign(out.begin(), out.end());
        return true;
    }
    serializer_->Write();
    return serializer_->Dump(kind == StorageCompressedXml, bytes);
}

bool KestrelmondeDoc::WriteReplacing(const std::string& path, const std::string& bytes) {
    // The old content stays whole until the new file is complete on disk.
    return WriteFileSafely(path, bytes);
}

void KestrelmondeDoc::SetBase(const std::u16string& path, const std::string& bytes) {
    // The base is read from exactly the bytes written, not from the path,
    // which another instance may already have replaced.
    // Opened for reading only, so the bytes are never written through it.
    std::FILE* written = ::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    // When the memory stream cannot be opened, the merger's base stays as it was.
    if (written) {
        merger_->SetBaseFromFile(path, written);
        std::fclose(written);
    }
}

// Runs the save prompt, opens the file for writing under the writing lock, resolves changes made
// by others to an existing file, then builds, writes, and records the written bytes as the new
// merge base. storageKind_ is not changed here; DoSave sets it after success.
bool KestrelmondeDoc::SaveProjectToFile(const std::u16string& path, StorageKind kind) {
    if (SavePromptStops(PromptSaveChanges())) return false;
    const std::string utf8 = WideToUtf8(path);
    ProjectFileLock lock;
    bool created = false;
    // Closes the lock before any removal, so the newly made file is no longer held open when it is
    // deleted.
    const auto fail = [&] {
        lock.Close();
        // Only a file that this save made itself may go; what was there stays.
        if (created) std::remove(utf8.c_str());
        return false;
    };
    if (!lock.OpenForWriting(utf8, created) || !lock.Lock(true)) {
        ShowCannotOpen(path);
        return fail();
    }
    // A file this save has just created has no other version to merge with.
    if (!created && ResolveExternalChange(path, lock.File()) == External::Cancel) return fail();

    std::string bytes;
    WaitCursor wait;
    BusyMessage busy(mainFrame_, FormatTranslatedMessage("MessageBox", "Saving '%1%'...", path));
    if (!BuildContent(kind, path, bytes) || !WriteReplacing(utf8, bytes)) {
        ShowWriteError(kind, path);
        return fail();
    }
    // The next save's change check compares against these bytes, so this save's own write is never
    // taken for an outside change.
    SetBase(path, bytes);
    project_->isNew = false;
    SetModifiedFlag(false);
    return true;
}

}  // namespace km
