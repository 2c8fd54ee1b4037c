// Storing the project on the project server: open, save (merging another
// user's newer revision) and Save On Server As.
#include <QMetaObject>

#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/UndoHistory.h"
#include "model/binary/BinaryProjectFormat.h"
#include "model/merge/Merger.h"
#include "platform/UserPrompt.h"
#include "server/ServerCalls.h"
#include "server/dialogs/ServerSaveNewDlg.h"
#include "shell/DocumentManager.h"
#include "shell/KestrelmondeApp.h"
#include "shell/KestrelmondeDoc.h"
#include "shell/RecentFileList.h"
#include "shell/ServerProjectLoad.h"
#include "shell/TreeView.h"

namespace km {

// How many merge rounds SaveOnServer runs before it stops. With 5, a save makes at most six upload
// attempts and five merges.
int KestrelmondeDoc::maxServerMerges = 5;

namespace {

// Builds the title a server-stored document carries, from its server document name (UTF-8) turned
// into the wide form.
std::u16string ServerTitle(const std::string& name) {
    return u"SERVER\\\\" + Utf8ToWide(name);
}

// Returns no value when the user cancels the name dialog, so callers can tell cancelling apart
// from an entered name.
std::optional<std::u16string> AskServerName() {
    ServerSaveNewDlg dialog;
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.GetEnteredText().toStdU16String();
}

}  // namespace

// Hands the application the document's server revision, name and id so it can watch the server
// copy. Without an application instance nothing is registered.
void KestrelmondeDoc::RegisterWatch() {
    if (KestrelmondeApp* app = KestrelmondeApp::Instance())
        app->RegisterWatchedDocument(project_->serverTimestamp, this, project_->serverDocumentName,
                                     project_->id);
}

void KestrelmondeDoc::UnregisterWatch() {
    if (KestrelmondeApp* app = KestrelmondeApp::Instance())
        app->UnregisterWatchedDocument(this);
}

// Order matters: the watch and storage kind are set only after a successful load, and the loaded
// state becomes the merger's base only after AfterProjectTakenIn. Later server changes are merged
// against that base.
bool KestrelmondeDoc::OpenFromServer(const Guid& guid) {
    if (!LoadProjectFromServer(*project_, serializer_, guid))
        return false;
    RegisterWatch();
    storageKind_ = StorageServer;
    AfterProjectTakenIn();
    merger_->SetBase(*project_);
    if (tree_)
        tree_->RebuildTree();
    return true;
}

// Makes one save attempt. Failed covers both write errors and server errors; Conflict means the
// server reported another user's login in conflictLogin and nothing was taken as saved.
KestrelmondeDoc::Upload KestrelmondeDoc::UploadOnce(std::u16string& conflictLogin) {
    bool currentForm = true;
    if (serializer_->LacksProject() && project_->serverTimestamp != 0) {
        // Stored on the server in the older binary form.
        const PromptAnswer answer = ShowMessage(
            Translator::Translate(
                "MessageBox",
                "This project is currently stored using Kestrelmonde 1.0 format.\nIt is recommended "
                "to convert this project to Kestrelmonde 2.0 format.\nAfter this conversion all users "
                "working with this project will have to use Kestrelmonde 2.0 or later.\nDo you want "
                "to convert the project to Kestrelmonde 2.0 format?"),
            PromptButtons::YesNo, PromptIcon::Question);
        // Marking every iteration modified makes the serializer write all of them, so the whole
        // project moves to the current form. Answering No keeps the upload in the binary form.
        if (answer == PromptAnswer::Yes) {
            for (auto& iteration : project_->iterations)
                iteration->MarkModified(true);
        } else {
            currentForm = false;
        }
    }
    std::vector<uint8_t> bytes;
    if (currentForm) {
        serializer_->Write();
        if (!serializer_->Compress(bytes)) {
            ShowMessage(Translator::Translate("MessageBox", "Error saving document."), PromptButtons::Ok,
                        PromptIcon::Error);
            return Upload::Failed;
        }
    } else if (!WriteBinaryProject(*project_, bytes, true)) {
        ShowMessage(Translator::Translate("MessageBox", "Error saving document."), PromptButtons::Ok,
                    PromptIcon::Error);
        return Upload::Failed;
    }
    // The revision this save builds on. After a successful call it is the value handed to
    // TakeUploaded as the stored revision.
    int64_t revision = project_->serverTimestamp;
    if (ServerSaveProject(conflictLogin, revision, currentForm, bytes) != ServerResultOk)
        return Upload::Failed;
    // A call that succeeds but names a login is a conflict, not a save: SaveOnServer merges that
    // user's revision and tries again.
    if (!conflictLogin.empty())
        return Upload::Conflict;
    TakeUploaded(revision);
    return Upload::Saved;
}

// Runs only after the server has accepted an upload. It marks everything synchronized, clears the
// modified flag, adds the document to the recent list and registers the watch again with the new
// revision.
void KestrelmondeDoc::TakeUploaded(int64_t revision) {
    project_->isNew = false;
    project_->serverTimestamp = revision;
    project_->MarkAllSynchronized();
    const std::u16string title = ServerTitle(project_->serverDocumentName);
    if (manager_)
        manager_->SetTitle(this, title);
    else
        SetTitle(title);
    SetModifiedFlag(false);
    if (KestrelmondeApp* app = KestrelmondeApp::Instance()) {
        if (RecentFileList* recent = app->GetRecentFileList()) {
            recent->AddServerDocument(Utf8ToWide(project_->serverDocumentName), project_->id);
            app->Documents().NotifyRecentFilesChanged();
        }
    }
    RegisterWatch();
    // The uploaded state becomes the new merge base. Clearing undo and redo means no step taken
    // before the upload can be reverted over the stored revision.
    merger_->SetBase(*project_);
    project_->undoHistory->ClearUndo();
    project_->undoHistory->ClearRedo();
}

void KestrelmondeDoc::ReloadAfterFailedMerge(const std::u16string& otherUser) {
    const PromptAnswer answer =
        ShowMessage(FormatTranslatedMessage(
                        "MessageBox",
                        "Automatic merge of local and server changes made by user '%1%' is impossible.\n\n"
                        "Click 'OK' to reload server changes with lost of recent local modification",
                        otherUser),
                    PromptButtons::OkCancel, PromptIcon::Warning);
    // Cancel keeps the local document as it is, unsaved.
    if (answer != PromptAnswer::Ok)
        return;
    KestrelmondeApp* app = KestrelmondeApp::Instance();
    if (!app)
        return;
    // The document cannot go while its own command runs: it is closed and
    // the server's copy opened once the command has returned.
    const Guid guid = project_->id;
    const std::u16string name = Utf8ToWide(project_->serverDocumentName);
    QMetaObject::invokeMethod(
        app,
        [app, document = static_cast<ShellDocument*>(this), guid, name] {
            const std::vector<ShellDocument*> open = app->Documents().Documents();
            if (std::find(open.begin(), open.end(), document) != open.end())
                app->Documents().DiscardDocument(document);
            app->OpenServerDocument(guid, name);
        },
        Qt::QueuedConnection);
}

bool KestrelmondeDoc::SaveOnServer() {
    // Each pass uploads. On a conflict it loads the server's current project, merges it with the
    // local one and replaces the local project. Once merges equals maxServerMerges a further
    // conflict ends the loop with a warning.
    for (int merges = 0;; ++merges) {
        std::u16string conflictLogin;
        const Upload upload = UploadOnce(conflictLogin);
        if (upload == Upload::Saved)
            return true;
        if (upload == Upload::Failed)
            return false;
        if (merges == maxServerMerges)
            break;

        // Another user stored a newer revision: merge it in and try again.
        auto other = std::make_unique<Project>();
        XMLSerializerPtr otherSerializer;
        // The other user's revision is fetched by the project's own id into a fresh project and
        // serializer.
        if (!LoadProjectFromServer(*other, otherSerializer, project_->id))
            return false;
        merger_->TakeOther(*other);
        otherSerializer.reset();
        other.reset();
        auto merged = std::make_unique<Project>();
        // A failed merge throws away the partial result and offers to reload the server copy. The
        // save reports failure whether or not the user accepts.
        if (!merger_->Merge(*project_, *merged)) {
            merged.reset();
            ReloadAfterFailedMerge(conflictLogin);
            return false;
        }
        ReplaceProject(std::move(merged));
    }
    ShowMessage(
        Translator::Translate("MessageBox",
                              "The server keeps reporting newer changes by other users. The project was not "
                              "saved on the server; please try again later."),
        PromptButtons::Ok, PromptIcon::Warning);
    return false;
}

bool KestrelmondeDoc::OnSaveOnServerAs() {
    if (SavePromptStops(PromptSaveChanges()))
        return false;
    const std::optional<std::u16string> name = chooseServerName ? chooseServerName() : AskServerName();
    if (!name)
        return false;
    // A zero timestamp keeps UploadOnce from asking about the older form. New ids for the project
    // and every iteration, with everything marked new, make the server store a separate document
    // instead of a revision of the old one.
    project_->serverTimestamp = 0;
    project_->MarkAllNew();
    UnregisterWatch();
    project_->serverDocumentName = WideToUtf8(*name);
    project_->id = NewGuid();
    for (auto& iteration : project_->iterations)
        iteration->RegenerateGuids();

    WaitCursor wait;
    storageKind_ = StorageServer;
    // Clears the local path so the document no longer points at a file.
    SetPathNameOnly({});
    if (!SaveOnServer())
        return false;
    ShowMessage(Translator::Translate("MessageBox", "Document has been successfully saved on server."),
                PromptButtons::Ok, PromptIcon::Information);
    return true;
}

}  // namespace km
