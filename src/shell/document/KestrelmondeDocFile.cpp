// Opening and saving local project files: the project-file service does
// the work; the document shows its progress and failures and asks its
// question.
#include <QFileInfo>

#include <cstdint>
#include <optional>
#include <utility>

#include "core/Dates.h"
#include "core/FileMessageDetail.h"
#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "model/Project.h"
#include "model/UndoHistory.h"
#include "model/binary/SniffProjectFile.h"
#include "model/file/ProjectFile.h"
#include "platform/UserPrompt.h"
#include "shell/common/BackgroundWork.h"
#include "shell/document/BinaryFormLoss.h"
#include "shell/document/BusyMessage.h"
#include "shell/document/DateBeyondBinaryForm.h"
#include "shell/document/DocumentHost.h"
#include "shell/document/DocumentManager.h"
#include "shell/document/KestrelmondeDoc.h"

namespace km {

namespace {

// The line under a failure's first line: the system's own words for errno,
// or what the path names when that is no file.
std::u16string SystemErrorText(const std::u16string& path, int error) {
    // An error of zero means no system call failed: the content itself could not be built, which
    // is reported as running out of memory.
    if (error == 0)
        return Translator::Translate("MessageBox",
                                     "The project's content could not be built (out of memory).");
    return FileFailureReason(path, error);
}

// Who keeps the file locked, as far as the system tells.
std::u16string LockHolderText(int holder) {
    // Zero means the system named no process holding the lock, so the text names none.
    if (holder == 0)
        return Translator::Translate("MessageBox", "Another instance of the program keeps the file locked.");
    return FormatTranslatedMessageInt(
        "MessageBox", "Another instance of the program (process %1%) keeps the file locked.", holder);
}

// The first line names the path; the second is built by FileDetailLine from the path and the
// detail given.
void ShowCannotOpen(const std::u16string& path, const std::u16string& detail) {
    ShowMessage(FormatTranslatedMessage("MessageBox", "Cannot open file '%1%'", path) + u"\n" +
                    FileDetailLine(path, detail),
                PromptButtons::Ok, PromptIcon::Error);
}

// Only binary storage names the path in the first line; every other kind gets the generic save
// error. The error goes through SystemErrorText, so an error of zero reads as running out of
// memory.
void ShowWriteError(StorageKind kind, const std::u16string& path, int error) {
    const std::u16string first =
        kind == StorageBinary
            ? FormatTranslatedMessage("MessageBox", "Cannot save data into file '%1%'", path)
            : Translator::Translate("MessageBox", "Error saving document.");
    ShowMessage(first + u"\n" + FileDetailLine(path, SystemErrorText(path, error)), PromptButtons::Ok,
                PromptIcon::Error);
}

// A .qvl file holds 32-bit dates; the XML formats hold every date.
void ShowDateBeyondFormat(const std::u16string& path, Date date) {
    ShowMessage(FormatTranslatedMessage("MessageBox", "Cannot save data into file '%1%'", path) + u"\n" +
                    DateBeyondBinaryFormText(date),
                PromptButtons::Ok, PromptIcon::Error);
}

// The document's side of the project-file service: its long work runs
// with the windows painted, its failures and its question are the
// document's messages, and a project it takes in replaces the document's.
class DocumentFileHost : public ProjectFileHost {
public:
    // Holds a reference only: each open or save makes one on the stack, and it must not outlive
    // the document.
    explicit DocumentFileHost(KestrelmondeDoc& document) : document_(document) {}

    // Every stage runs the same way, with the windows kept painted while the work runs; the stage
    // is not looked at.
    bool Run(ProjectFileStage, const std::function<bool()>& work) override {
        return RunKeepingWindowsPainted(work);
    }

    // Each failure kind maps to one message box. Locked shows the lock holder, NotRecognised what
    // the sniffing found, and ReadFailed the read code and text instead of a system error.
    void Failed(const ProjectFileFailure& failure) override {
        using Kind = ProjectFileFailure::Kind;
        switch (failure.kind) {
            case Kind::NotOpened:
                ShowMessage(Translator::Translate("MessageBox", "Failed to open document.") + u"\n" +
                                FileDetailLine(failure.path, SystemErrorText(failure.path, failure.error)),
                            PromptButtons::Ok, PromptIcon::Error);
                break;
            case Kind::CannotOpen:
                ShowCannotOpen(failure.path, SystemErrorText(failure.path, failure.error));
                break;
            case Kind::Locked: ShowCannotOpen(failure.path, LockHolderText(failure.holder)); break;
            case Kind::TooLarge:
                ShowCannotOpen(failure.path, Translator::Translate("MessageBox", "The file is too large."));
                break;
            case Kind::NotRecognised: ShowMessage(SniffFailureText(failure.sniffed, failure.path)); break;
            case Kind::ReadFailed:
                ShowMessage(ProjectReadErrorText(failure.code, failure.path, failure.text));
                break;
            case Kind::WriteFailed: ShowWriteError(failure.storage, failure.path, failure.error); break;
            case Kind::DateBeyondFormat: ShowDateBeyondFormat(failure.path, failure.date); break;
        }
    }

    // Yes keeps the local changes and No takes the server's; any other answer, such as closing the
    // box, cancels.
    ExternalChangeAnswer AskOnUnmergeableChange() override {
        const std::u16string question = Translator::Translate(
            "MessageBox",
            "Automatic merge of local and server changes is impossible.\n\nClick 'YES' to save local changes "
            "with "
            "removal of recent server changes\nor 'NO' to reload server changes with lost of recent local "
            "modification");
        switch (ShowMessage(question, PromptButtons::YesNoCancel, PromptIcon::Question)) {
            case PromptAnswer::Yes: return ExternalChangeAnswer::KeepMine;
            case PromptAnswer::No: return ExternalChangeAnswer::TakeTheirs;
            default: return ExternalChangeAnswer::Cancel;
        }
    }

    // A project the service has read replaces the document's through ReplaceProject.
    void TakeProject(std::unique_ptr<Project> project) override {
        document_.ReplaceProject(std::move(project));
    }

    bool AcceptFormatLoss(const std::u16string& path, StorageKind, const BinaryFormatLoss& loss) override {
        return AcceptBinaryFormLoss(path, loss);
    }

    // After a binary save, the project read back from what was written replaces the document's;
    // ChangesImages tells TakeStoredForm whether the undo images changed with it.
    void TakeWrittenForm(std::unique_ptr<Project> project, const BinaryFormatLoss& loss) override {
        document_.TakeStoredForm(std::move(project), loss.ChangesImages());
    }

    // The first step of the whole project then writes its images into
    // memory already in place, as later steps do.
    void PrepareForUse(Project& project) override { project.undoHistory->PrepareImageBuffers(project); }

private:
    KestrelmondeDoc& document_;
};

}  // namespace

// Open reads into the document's own project through the host and returns no kind on failure,
// which Failed has already shown. On success, xmlForm_ is set for every kind except binary, and
// any watch entry for the document is dropped before the project is taken in.
bool KestrelmondeDoc::OnOpenDocument(const std::u16string& path) {
    WaitCursor wait;
    DocumentFileHost host(*this);
    const std::optional<StorageKind> format = ProjectFile(*project_, serializer_, *merger_, host).Open(path);
    if (!format)
        return false;
    storageKind_ = *format;
    xmlForm_ = *format != StorageBinary;
    UnregisterWatch();
    AfterProjectTakenIn();
    emit ProjectLoaded();
    return true;
}

// A server document is saved on the server. A local one with no path, or whose file is gone or
// read-only, goes to DoSave with no path, which asks for one.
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

// The server timestamp and document name are cleared before writing and put back only when the
// write fails. For example, saving a server document at timestamp 42 to a file that cannot be
// written leaves the timestamp at 42.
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
        // Without a chooseSavePath callback, or when it returns nothing or an empty path, the save
        // stops with false.
        const std::optional<std::u16string> picked = chooseSavePath ? chooseSavePath() : std::nullopt;
        if (!picked || picked->empty())
            return false;
        path = *picked;
        // A path chosen here sets the storage kind anew; a path passed in keeps the current kind
        // unless the document was a server one.
        kind = StorageKindForPath(path);
    }
    project_->serverTimestamp = 0;
    project_->serverDocumentName.clear();
    if (!SaveProjectToFile(path, kind)) {
        project_->serverTimestamp = timestamp;
        project_->serverDocumentName = serverName;
        return false;
    }
    // Only after a successful write does the document take the new kind, drop isNew and mark every
    // object synchronized.
    storageKind_ = kind;
    project_->isNew = false;
    project_->MarkAllSynchronized();
    // With a document manager, the manager takes the new path; without one, the path is set
    // directly and the title becomes the file name alone.
    if (manager_) {
        manager_->SetPathName(this, path);
    } else {
        SetPathNameOnly(path);
        SetTitle(QFileInfo(QString::fromStdU16String(path)).fileName().toStdU16String());
    }
    SetModifiedFlag(false);
    return true;
}

bool KestrelmondeDoc::SaveProjectToFile(const std::u16string& path, StorageKind kind) {
    // A local save ends the watching, even when it then fails.
    UnregisterWatch();
    if (SavePromptStops(PromptSaveChanges()))
        return false;
    WaitCursor wait;
    BusyMessage busy(FormatTranslatedMessage("MessageBox", "Saving '%1%'...", path));
    DocumentFileHost host(*this);
    if (!ProjectFile(*project_, serializer_, *merger_, host).Save(path, kind))
        return false;
    // xmlForm_ only ever turns on here: a binary save of a project already in XML form leaves it
    // true.
    xmlForm_ = xmlForm_ || kind != StorageBinary;
    SetModifiedFlag(false);
    return true;
}

}  // namespace km
